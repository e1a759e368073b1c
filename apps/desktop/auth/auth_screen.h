#pragma once

// What the authentication window's root and its screens' views say to each other: the screens,
// the root's events for its opener, and what a screen's view reports to the root. Every screen's
// view is built the same way, from a `ScreenSetup`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "account/joining/pending_recovery.h"
#include "framework/app_context.h"
#include "platform/clock.h"
#include "shared/requests/app_requests.h"

namespace vorlamen::auth {

// What the root tells the window's opener: an account is on the device (a recovery finished, or
// the person left the recovery screen of a device that holds one), a new account was created
// here, or the sign-in joined an existing account from this device.
enum class AuthEvent : std::uint8_t { Finished = 0, AccountCreated = 1, AccountJoined = 2 };

// What a screen's view reports to the root.
struct ScreenEvent {
    enum class Kind : std::uint8_t {
        SignedIn,        // the sign-in put the account on the device
        AccountCreated,  // the sign-up created one
        Recovered,       // the recovery finished
        RecoveryBack,    // the recovery screen was left (Back, or a given-up wait)
        ShowSignIn,      // the sign-up screen's "sign-in" link
        ShowSignUp,      // the sign-in screen's "sign-up" link
        Forgot,          // the sign-in screen's "forgot" link, with the e-mail as typed
    };
    Kind kind = Kind::SignedIn;
    std::string email;  // with `Forgot`

    friend bool operator==(const ScreenEvent&, const ScreenEvent&) = default;
};

// Set as a global when no Secret Service answered on the session bus: no screen could then keep
// a new device's keys, so the sign-in and sign-up screens say so before anything is typed.
struct KeyringMissing {};

// The sentence those screens show then, or none while a Secret Service answers.
[[nodiscard]] std::optional<std::string> keyring_missing_text(const framework::AppGlobals& globals);

// What the root hands the view of the screen it builds. The view calls `report` on the main
// thread; the root may drop the view from inside that call (it is then deleted later).
struct ScreenSetup {
    framework::AppContext& context;
    const platform::Clock& clock;
    // The recovery screen's e-mail, its origin and the pending recovery; others ignore them.
    std::optional<std::string> email;
    bool email_from_account = false;
    std::optional<account::joining::StoredRecovery> pending;
    std::move_only_function<void(ScreenEvent)> report;
};

}  // namespace vorlamen::auth
