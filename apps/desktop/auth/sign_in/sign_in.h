#pragma once

// The sign-in screen's controller: its state, its input events and its submit, without a
// display. The view draws the state and forwards its inputs' events; the work runs on the
// account service's run time and comes back through a foreground task the controller holds.

#include <QObject>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "auth/auth_input.h"
#include "framework/foreground_task.h"
#include "framework/future.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::auth::sign_in {

// What the screen tells the authentication window.
struct SignedIn {
    friend bool operator==(const SignedIn&, const SignedIn&) = default;
};
struct SignUp {
    friend bool operator==(const SignUp&, const SignUp&) = default;
};
// Carries the e-mail input's text as typed.
struct Forgot {
    std::string text;
    friend bool operator==(const Forgot&, const Forgot&) = default;
};
using SignInEvent = std::variant<SignedIn, SignUp, Forgot>;

using SignInResult = std::expected<vault::VaultStore, sync::AccountErrorKind>;

// Starts one sign-in with the typed e-mail, the password and the 16-byte account key, all moved
// in; the future gives its result on the main thread.
using SignInRunner = std::move_only_function<framework::Future<SignInResult>(
    std::string email, vault::SecretString password, vault::SecretBytes account_key)>;

// The sign-in of the joining flows on `accounts`' run time; work the run time drops unrun gives
// `Abandoned`, which the controller reads as `Internal`.
[[nodiscard]] SignInRunner run_sign_in_on(sync::Accounts accounts);

// The three inputs of the screen, for its one input-event handler.
enum class SignInInput { Email, AccountKey, Password };

// What the controller asks of the program around it; each hook may be empty.
struct SignInHooks {
    std::move_only_function<void()> focus_view;  // the window's keyboard focus to the screen
    std::move_only_function<void()> changed;     // re-render
    std::move_only_function<void(SignInEvent)> emit_event;  // "emit" is a Qt keyword
    // Takes the installed, unlocked store (the program starts syncing with it).
    std::move_only_function<void(vault::VaultStore)> start_syncing;
};

class SignIn {
  public:
    // The inputs belong to the view and outlive the controller; `owner` (the view) owns the
    // foreground task.
    SignIn(AuthInput& email_input, AuthInput& account_key_input, AuthInput& password_input,
           SignInRunner runner, SignInHooks hooks, QObject* owner);
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;

    // Not busy, the e-mail looks like one (untrimmed), the account key is not blank and the
    // password not empty.
    [[nodiscard]] bool can_submit() const;
    // Parses the account key ("V1" and 26 characters, separators and case ignored): an
    // unreadable one sets `invalid_account_key` and focuses its input, sending nothing.
    // Otherwise turns busy and starts the runner; `finish_sign_in` applies its result.
    void submit();
    // Enter submits; a change clears `error`, and `invalid_account_key` for the account-key
    // input, then re-renders; focus and blur do nothing.
    void handle_input(SignInInput input, InputEvent event);

    // The hooks, for `finish_sign_in`.
    SignInHooks& hooks() noexcept { return hooks_; }

    std::optional<std::string> error;
    AuthInput& email_input;
    AuthInput& account_key_input;
    AuthInput& password_input;
    bool busy = false;
    bool invalid_account_key = false;

  private:
    void changed();

    SignInRunner runner_;
    SignInHooks hooks_;
    QObject* owner_;
    framework::ForegroundTask task_;
};

// Applies a sign-in's result on the main thread: clears `busy`; success hands the store to
// `start_syncing` and emits `SignedIn`; a failure shows `auth_error_text`, focuses the password
// input and selects its text. Re-renders.
void finish_sign_in(SignIn& view, SignInResult result);

}  // namespace vorlamen::auth::sign_in
