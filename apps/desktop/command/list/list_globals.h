#pragma once

// The app-wide globals the command window's list reads and writes besides the session: the
// security review's reuse maps the reload publishes, the page the browser extension asks about,
// and the first code link waiting for a login.

#include <memory>
#include <optional>

#include "command/entries/sections.h"
#include "framework/app_context.h"
#include "vault/security/security_review.h"

namespace vorlamen::command {

// The reuse maps of the last reload's security pass; absent (null) while locked and after a
// failed first pass. The item details pass it to their findings.
struct ReviewContextGlobal {
    std::shared_ptr<const vault::ReviewContext> context;
};

// The page the browser bridge asks the window to list entries for; installed absent at
// start-up.
struct PageRequest {
    std::optional<PageContext> context;
};

// Installs `PageRequest` absent.
void install_page_request(framework::AppContext& context);

// A copy of the page request; none when the global is missing or unset.
[[nodiscard]] std::optional<PageContext> bridge_page_context(const framework::AppGlobals& globals);

// The issuer and account of the first waiting code link, never its secret; none when the
// global is missing or its queue is empty.
[[nodiscard]] std::optional<CodeLinkWaiting> code_link_waiting(
    const framework::AppGlobals& globals);

}  // namespace vorlamen::command
