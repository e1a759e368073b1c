#pragma once

// The page the browser extension asks about, as the bridge hands it to the command window's
// list: the bridge sets the `PageRequest` global, the list reads it.

#include <optional>
#include <string>

#include "vault/web/url.h"

namespace vorlamen::framework {
class AppContext;
class AppGlobals;
}  // namespace vorlamen::framework

namespace vorlamen::command {

// What the browser extension asked about: the page, a passkey's relying party, a one-time code.
struct PageContext {
    std::optional<vault::Url> page;
    std::optional<std::string> rp_id;
    bool code = false;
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

}  // namespace vorlamen::command
