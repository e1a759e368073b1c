#pragma once

// What a feature asks of the application as a whole, without including the application: look
// for an update, restart into one, rebuild the menus, open the authentication window, name the
// browsers whose extensions are paired. The
// application's set-up installs the `AppRequests` global; a slot left empty does nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/browser_kind.h"

namespace vorlamen::framework {
class AppContext;
class AppGlobals;
}  // namespace vorlamen::framework

namespace vorlamen::auth {

// The authentication window's screens. Never renumber: openers pass the byte.
enum class AuthScreen : std::uint8_t { SignUp = 0, SignIn = 1, Recover = 2 };

}  // namespace vorlamen::auth

namespace vorlamen::requests {

struct AppRequests {
    // Starts an update check; does nothing unless the update phase allows one.
    std::function<void(framework::AppContext&)> check_for_updates;
    // Restarts into the installed update.
    std::function<void(framework::AppContext&, bool start_hidden)> restart_into_update;
    // Builds the menu bar and the tray menu again, for a changed language or lock state.
    std::function<void(framework::AppContext&)> rebuild_menus;
    // Opens the authentication window on `screen`.
    std::function<void(framework::AppContext&, auth::AuthScreen screen)> open_auth_window;
    // The browsers of the paired extensions, by their client names.
    std::function<std::vector<shell::BrowserKind>(framework::AppContext&)> paired_browser_kinds;
};

// The installed requests; empty ones before the application installs them.
[[nodiscard]] const AppRequests& app_requests(const framework::AppGlobals& globals);

}  // namespace vorlamen::requests
