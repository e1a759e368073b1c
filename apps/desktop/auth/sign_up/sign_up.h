#pragma once

// The sign-up screen's controller: its three steps (the e-mail, the mailed code, the master
// password), when each may be submitted, the request each runs and how the results change the
// state, without a display. The requests run on the account service's run time and come back in
// foreground tasks the controller holds, so results that arrive after it is gone are dropped.

#include <QObject>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "auth/auth_input.h"
#include "framework/foreground_task.h"
#include "framework/future.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::auth::sign_up {

// Never renumber: the step header counts the value + 1 of 3.
enum class SignUpStep : std::uint8_t { Email = 0, Code = 1, Password = 2 };

// What the screen tells the authentication window.
enum class SignUpEvent : std::uint8_t {
    SignUpFinished = 0,  // the account was created and handed to `start_syncing`
    SignIn = 1,          // the "sign-in" link
};

using CodeResult = std::expected<void, sync::AccountErrorKind>;
using CreateResult = std::expected<vault::VaultStore, sync::AccountErrorKind>;

// The work behind the steps; each future gives its result on the main thread, and a result that
// never came (`TaskFailure`) reads as `Internal`. Texts are handed over as copies.
struct SignUpOperations {
    // Mails a sign-up code to the e-mail as typed, written in English when `english`.
    std::move_only_function<framework::Future<CodeResult>(std::string email, bool english)>
        request_email_code;
    // Whether the code is the one mailed to the e-mail.
    std::move_only_function<framework::Future<CodeResult>(std::string email,
                                                          vault::SecretString code)>
        check_email_code;
    // Creates and installs the account; gives its open, unlocked store.
    std::move_only_function<framework::Future<CreateResult>(
        std::string email, vault::SecretString code, vault::SecretString password, bool english)>
        create_account;
};

// The joining flows on `accounts`' run time; work the run time drops unrun gives `Abandoned`.
[[nodiscard]] SignUpOperations run_sign_up_on(sync::Accounts accounts);

// What the controller asks of the program around it; each hook may be empty.
struct SignUpHooks {
    std::move_only_function<void()> changed;                // re-render
    std::move_only_function<void(SignUpEvent)> emit_event;  // "emit" is a Qt keyword
    // Takes the installed, unlocked store of the new account.
    std::move_only_function<void(vault::VaultStore)> start_syncing;
};

// The screen's inputs; they belong to the view and outlive the controller.
struct SignUpInputs {
    AuthInput& email;
    AuthInput& code;
    AuthInput& password;
    AuthInput& confirmation;
};

// The three text inputs, for their one input-event handler.
enum class SignUpInput : std::uint8_t { Email, Password, Confirmation };

class SignUp {
  public:
    // Starts at `Email` with nothing shown; `owner` (the view) owns the foreground tasks.
    SignUp(SignUpInputs inputs, SignUpOperations operations, SignUpHooks hooks, QObject* owner);
    SignUp(const SignUp&) = delete;
    SignUp& operator=(const SignUp&) = delete;

    // Never while busy. `Email`: the e-mail, untrimmed, looks like one. `Code`: the code is
    // exactly six ASCII digits. `Password`: the password's strength names no weakness, the
    // confirmation equals it byte for byte and `acknowledged` is set.
    [[nodiscard]] bool can_submit() const;
    // Does nothing unless `can_submit`. Turns busy, clears `error` and starts the step's request:
    // `Email` mails a code, `Code` checks it, `Password` creates the account.
    void submit();
    // Shows `step`: clears `error` and `code_wrong` and focuses the step's input; the inputs keep
    // their text.
    void go_to(SignUpStep step);
    // `Code` and `Password` clear `busy` and go to the step before; a request in flight still
    // applies its result. Does nothing at `Email`, nor while the account is being created: that
    // result must reach the window, or the installed account would never be used.
    void back();
    // Mails another code for the e-mail; leaves `busy` alone. Clears `error`; success sets
    // `code_resent`, a failure shows as `error`.
    void resend_code();
    // Shows a failed code check or creation; "invalid_code" also marks and empties the code.
    void show_error(const sync::AccountErrorKind& failure);
    // The "sign-in" link: emits `SignIn`, unless the account is being created.
    void follow_sign_in();
    // Ticks or unticks the acknowledgement.
    void set_acknowledged(bool ticked);

    // Enter submits; a change clears `error` (not at `Code`); the password losing the focus
    // records whether it holds text. Each re-renders but focus gained.
    void handle_input(SignUpInput input, InputEvent event);
    // A change of the code clears `error` and `code_wrong`.
    void handle_code_change();
    // The code's six cells are filled: submits when `can_submit`.
    void handle_code_complete();

    // Whether the account creation's answer is awaited.
    [[nodiscard]] bool creating() const noexcept { return create_task_.active(); }

    // The results of the requests, applied on the main thread.
    void finish_send(CodeResult result);
    void finish_check(CodeResult result);
    void finish_create(CreateResult result);
    void finish_resend(CodeResult result);

    std::optional<std::string> error;
    AuthInput& email_input;
    AuthInput& code_input;
    AuthInput& password_input;
    AuthInput& confirmation_input;
    bool acknowledged = false;
    bool password_left_filled = false;
    bool busy = false;
    bool code_wrong = false;
    bool code_resent = false;
    SignUpStep step = SignUpStep::Email;

  private:
    void changed();

    SignUpOperations operations_;
    SignUpHooks hooks_;
    QObject* owner_;
    // One task per request kind, so that a check left behind by Back still lands while a new
    // code is being sent.
    framework::ForegroundTask send_task_;
    framework::ForegroundTask check_task_;
    framework::ForegroundTask create_task_;
    framework::ForegroundTask resend_task_;
    bool finished_ = false;
};

// Whether the confirmation is shown as not matching: it holds text that differs from the
// password byte for byte.
[[nodiscard]] bool confirmation_mismatches(const SignUp& view);

}  // namespace vorlamen::auth::sign_up
