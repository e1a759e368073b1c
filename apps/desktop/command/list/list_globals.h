#pragma once

// The app-wide globals the command window's list reads and writes besides the session: the
// security review's reuse maps the reload publishes, the page the browser extension asks about,
// and the first code link waiting for a login.

#include <memory>
#include <optional>

#include "command/entries/sections.h"
#include "framework/app_context.h"
#include "shared/requests/page_request.h"
#include "vault/security/security_review.h"

namespace vorlamen::command {

// The reuse maps of the last reload's security pass; absent (null) while locked and after a
// failed first pass. The item details pass it to their findings.
struct ReviewContextGlobal {
    std::shared_ptr<const vault::ReviewContext> context;
};

// The issuer and account of the first waiting code link, never its secret; none when the
// global is missing or its queue is empty.
[[nodiscard]] std::optional<CodeLinkWaiting> code_link_waiting(
    const framework::AppGlobals& globals);

}  // namespace vorlamen::command
