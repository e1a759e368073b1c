#pragma once

#include <QSize>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.h"
#include "shared/requests/app_requests.h"
#include "shell/browser_kind.h"

// The first window of a run and the windows that lead to the command window: the
// authentication window and the onboarding window. Main thread.
namespace vorlamen::shell {

// The onboarding's pages after its welcome page, by their fixed numbers: never renumber.
enum class OnboardingStep : std::uint8_t {
    Import = 1,
    Extension = 2,
    MacAutoFill = 3,
    TouchId = 4,
    Shortcut = 5,
    SecretKey = 6,
    Recovery = 7,
};

// What the onboarding window starts from: its pages in order and the browsers already paired.
struct OnboardingStart {
    std::vector<OnboardingStep> steps;
    std::vector<BrowserKind> paired_browsers;
    friend bool operator==(const OnboardingStart&, const OnboardingStart&) = default;
};

// The sizes of the two windows, in logical pixels, before they are fitted to the work area.
inline constexpr QSize auth_window_size{848, 672};
inline constexpr QSize onboarding_window_size{600, 644};

// The onboarding's pages: import and extension; the shortcut unless global shortcuts are known to
// be unsupported (`shortcuts_supported` none: nothing is known, the page stays); secret key and
// recovery.
[[nodiscard]] std::vector<OnboardingStep> onboarding_steps(std::optional<bool> shortcuts_supported);

// The browser of an extension's client name (any bytes), compared in ASCII lower case: "brave",
// else "edge", else "arc" within it; any other name is Chrome.
[[nodiscard]] BrowserKind browser_kind(std::string_view client_name) noexcept;

// The kinds of `client_names` in order, each run of equal neighbours kept once.
[[nodiscard]] std::vector<BrowserKind> browser_kinds(std::span<const std::string> client_names);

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
