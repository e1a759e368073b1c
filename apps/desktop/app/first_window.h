#pragma once

#include <QSize>

#include <vector>

#include "framework/app_context.h"
#include "onboarding/core/onboarding_start.h"
#include "shared/requests/app_requests.h"

// The first window of a run and the windows that lead to the command window: the
// authentication window and the onboarding window. Main thread.
namespace vorlamen::shell {

// The sizes of the two windows, in logical pixels, before they are fitted to the work area.
inline constexpr QSize auth_window_size{848, 672};
inline constexpr QSize onboarding_window_size{600, 644};

// `browser_kinds` of the paired extensions' client names (`ShellHooks::paired_client_names`);
// empty without that hook.
[[nodiscard]] std::vector<BrowserKind> paired_browser_kinds(framework::AppContext& context);

// `wanted` with each side cut to `work_area`'s (an empty work area leaves it as it is).
[[nodiscard]] QSize fitted_window_size(QSize wanted, QSize work_area) noexcept;

// Opens the window a run starts with: the command window when the account service's vault and
// device secrets files both exist; otherwise the authentication window, on the recovery screen
// when a pending recovery reads beside the vault, else on the sign-up screen.
void open_first_window(framework::AppContext& context);

// Opens the command window with the lock screen behind it, or keeps the one that exists, and
// brings the application forward.
void open_command_window(framework::AppContext& context);

// Opens the authentication window on `screen`, framed, titled "Vorlamen", in the task bar and
// deleted on close, fitted to the work area under the pointer and activated. When the account
// is on the device it opens the command window and closes; for a new account it saves
// "onboardingPending" true, opens the onboarding window and closes. A window that cannot be made
// stops the program ("the window opens").
void open_auth_window(framework::AppContext& context, auth::AuthScreen screen);

// Opens the onboarding window with the view `ShellHooks::onboarding_view` makes for this
// device's `OnboardingStart`, made like the authentication window. When the view reports it
// finished: counts the finished onboarding, saves "onboardingPending" false, brings the command
// window forward (opening it when none exists) and closes. Without that hook, or when it makes
// no view, the command window is opened or kept instead and the setting is left as it is.
void open_onboarding_window(framework::AppContext& context);

// Whether an onboarding window is open.
[[nodiscard]] bool onboarding_window_open(const framework::AppGlobals& globals);

// From now on, each time a vault becomes open while "onboardingPending" is set, an onboarding
// view can be made and no onboarding window is open: closes the command window and opens the
// onboarding window.
void install_onboarding_observer(framework::AppContext& context);

}  // namespace vorlamen::shell
