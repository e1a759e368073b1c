/*
 * Steps a sign-up from e-mail to code to password and creates the account at the end. submit()
 * checks the current step, marks the controller busy and starts the matching operation; its result
 * comes back to a finish method, which moves on through go_to() or sets an error. Each visible
 * change ends in changed(), so the view can redraw. run_sign_up_on() supplies the operations that
 * do the work on the account service's run time.
 */
#include "auth/sign_up/sign_up.h"

#include <memory>
#include <utility>

#include "account/joining/email.h"
#include "account/joining/sign_up.h"
#include "account/unlock/auth_error_text.h"
#include "base/i18n/locale.h"
#include "vault/model/password_strength.h"

namespace vorlamen::auth::sign_up {
namespace {

namespace joining = account::joining;

// A result that never came reads as `Internal`.
template <class Result>
Result or_internal(framework::TaskResult<Result> result) {
    if (!result) {
        return Result(std::unexpected(sync::AccountErrorKind::Internal{}));
    }
    return std::move(*result);
}

// Runs `work` on the run time with the promise riding inside it: set there, or dropped with
// work that never ran, which the future reads as abandoned.
template <class Result, class Work>
framework::Future<Result> run_for_view(const sync::Accounts& accounts, Work work) {
    auto [promise, future] = framework::make_promise<Result>();
    // Tested before the work is queued, because the closures from run_sign_up_on() dereference
    // their accounts without a check of their own.
    if (!accounts) {
        promise.set_value(std::unexpected(sync::AccountErrorKind::Internal{}));
        return std::move(future);
    }
    // mutable because `work` may change its captures: the one for create_account moves its
    // password out, so a task is good for one run only.
    auto task = [promise = std::make_shared<framework::Promise<Result>>(std::move(promise)),
                 work = std::move(work)]() mutable -> std::expected<void, sync::AccountErrorKind> {
        promise->set_value(work());
        return {};
    };
    // Dropping the handle cancels nothing: the work runs to its end.
    (void)sync::run_on_api_runtime(accounts, std::move(task));
    return std::move(future);
}

// The size counts bytes, so three two-byte digits also make six; the range check then turns them
// away. "012345" passes, as the code is text and keeps its leading zero.
bool is_six_digits(std::string_view code) {
    if (code.size() != 6) {
        return false;
    }
    for (const char c : code) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool is_invalid_code(const sync::AccountErrorKind& failure) {
    const std::string* code = failure.server_code();
    return code != nullptr && *code == "invalid_code";
}

bool english_locale() {
    return !i18n::current_locale_is_portuguese();
}

}  // namespace

// Each operation owns its strings and secrets inside the closure, so the views passed to the
// joining calls stay valid while the work runs on another thread.
SignUpOperations run_sign_up_on(sync::Accounts accounts) {
    SignUpOperations operations;
    operations.request_email_code = [accounts](std::string email, bool english) {
        return run_for_view<CodeResult>(
            accounts, [service = accounts, email = std::move(email), english] {
                return joining::request_email_code(*service, email, english);
            });
    };
    operations.check_email_code = [accounts](std::string email, vault::SecretString code) {
        return run_for_view<CodeResult>(
            accounts, [service = accounts, email = std::move(email), code = std::move(code)] {
                return joining::check_email_code(*service, email, code.view());
            });
    };
    operations.create_account = [accounts](std::string email, vault::SecretString code,
                                           vault::SecretString password, bool english) {
        return run_for_view<CreateResult>(
            accounts, [service = accounts, email = std::move(email), code = std::move(code),
                       password = std::move(password), english]() mutable {
                return joining::create_account(*service, email, code.view(), std::move(password),
                                               english);
            });
    };
    return operations;
}

SignUp::SignUp(SignUpInputs inputs, SignUpOperations operations, SignUpHooks hooks, QObject* owner)
    : email_input(inputs.email),
      code_input(inputs.code),
      password_input(inputs.password),
      confirmation_input(inputs.confirmation),
      operations_(std::move(operations)),
      hooks_(std::move(hooks)),
      owner_(owner) {}

// The one gate for submit(), whether it comes from Enter, a button or a completed code. While busy
// or after finishing it refuses, so a second press cannot start the same request twice.
bool SignUp::can_submit() const {
    if (busy || finished_) {
        return false;
    }
    switch (step) {
        case SignUpStep::Email:
            return joining::looks_like_email(email_input.text());
        case SignUpStep::Code:
            return is_six_digits(code_input.secret_text().view());
        case SignUpStep::Password: {
            // The tick is tested first, which spares reading the secrets and estimating the
            // strength while the answer would be no anyway.
            if (!acknowledged) {
                return false;
            }
            const vault::SecretString password = password_input.secret_text();
            const vault::SecretString confirmation = confirmation_input.secret_text();
            return vault::estimate_password_strength(password.view()).is_acceptable() &&
                   password.view() == confirmation.view();
        }
    }
    return false;
}

void SignUp::submit() {
    if (!can_submit()) {
        return;
    }
    // Set before changed(), so the redraw already sees the busy state and the old error gone.
    busy = true;
    error.reset();
    changed();
    std::string email = email_input.text();
    const bool english = english_locale();
    switch (step) {
        case SignUpStep::Email:
            send_task_ = operations_.request_email_code(std::move(email), english)
                             .then(owner_, [this](framework::TaskResult<CodeResult> result) {
                                 finish_send(or_internal(std::move(result)));
                             });
            return;
        case SignUpStep::Code:
            check_task_ = operations_.check_email_code(std::move(email), code_input.secret_text())
                              .then(owner_, [this](framework::TaskResult<CodeResult> result) {
                                  finish_check(or_internal(std::move(result)));
                              });
            return;
        case SignUpStep::Password:
            // The code goes to the server again along with the password, so the code input must
            // keep its text after finish_check() succeeds.
            create_task_ = operations_
                               .create_account(std::move(email), code_input.secret_text(),
                                               password_input.secret_text(), english)
                               .then(owner_, [this](framework::TaskResult<CreateResult> result) {
                                   finish_create(or_internal(std::move(result)));
                               });
            return;
    }
}

// Clears the error and code_wrong, so a caller that wants to show an error on the new step must
// set it after this call.
void SignUp::go_to(SignUpStep next) {
    step = next;
    error.reset();
    code_wrong = false;
    switch (next) {
        case SignUpStep::Email:
            email_input.focus();
            break;
        case SignUpStep::Code:
            code_input.focus();
            break;
        case SignUpStep::Password:
            password_input.focus();
            break;
    }
    changed();
}

// Goes back one step at a time; the first step has nowhere to go, and a running account creation
// cannot be left.
void SignUp::back() {
    if (creating()) {
        return;
    }
    switch (step) {
        case SignUpStep::Email:
            return;
        case SignUpStep::Code:
            busy = false;
            go_to(SignUpStep::Email);
            return;
        case SignUpStep::Password:
            busy = false;
            go_to(SignUpStep::Code);
            return;
    }
}

// Asks for a code with the same operation as the first step, but the result goes to
// finish_resend(), which stays on the current step.
void SignUp::resend_code() {
    error.reset();
    changed();
    resend_task_ = operations_.request_email_code(email_input.text(), english_locale())
                       .then(owner_, [this](framework::TaskResult<CodeResult> result) {
                           finish_resend(or_internal(std::move(result)));
                       });
}

// Used where a code was part of the request. A wrong code is wiped so that it can be typed afresh;
// after other failures, such as `Internal`, it stays for another try.
void SignUp::show_error(const sync::AccountErrorKind& failure) {
    error = auth_error_text(failure);
    code_wrong = is_invalid_code(failure);
    if (code_wrong) {
        code_input.clear();
    }
}

void SignUp::follow_sign_in() {
    if (creating() || finished_) {
        return;
    }
    if (hooks_.emit_event) {
        hooks_.emit_event(SignUpEvent::SignIn);
    }
}

void SignUp::set_acknowledged(bool ticked) {
    acknowledged = ticked;
    changed();
}

void SignUp::handle_input(SignUpInput input, InputEvent event) {
    switch (event) {
        case InputEvent::Enter:
            submit();
            return;
        case InputEvent::Change:
            // On the code step a plain Change leaves the error standing; there
            // handle_code_change() clears it, together with code_wrong.
            if (step != SignUpStep::Code) {
                error.reset();
            }
            changed();
            return;
        case InputEvent::Focus:
            return;
        case InputEvent::Blur:
            // Updated only when the password field loses focus, so it tells whether the field was
            // last left with text in it, not whether it has text now.
            if (input == SignUpInput::Password) {
                password_left_filled = !password_input.secret_text().empty();
            }
            changed();
            return;
    }
}

void SignUp::handle_code_change() {
    error.reset();
    code_wrong = false;
    changed();
}

// Goes through can_submit() like any other submit, so a completion that comes while busy is
// ignored.
void SignUp::handle_code_complete() {
    submit();
}

void SignUp::finish_send(CodeResult result) {
    busy = false;
    if (result) {
        // A first code has just been sent, so a mark left by an earlier resend no longer applies.
        code_resent = false;
        go_to(SignUpStep::Code);
        return;
    }
    error = auth_error_text(result.error());
    changed();
}

void SignUp::finish_check(CodeResult result) {
    busy = false;
    if (result) {
        go_to(SignUpStep::Password);
        return;
    }
    show_error(result.error());
    changed();
}

void SignUp::finish_create(CreateResult result) {
    busy = false;
    if (!result) {
        if (is_invalid_code(result.error())) {
            // The code expired after it was accepted: it is asked for again.
            go_to(SignUpStep::Code);
            // Must follow go_to(), which would otherwise clear the message and the mark just set.
            // The person lands on the code step with the input emptied and the reason shown.
            show_error(result.error());
        } else {
            error = auth_error_text(result.error());
        }
        changed();
        return;
    }
    // Set before the hooks run, so from here on can_submit() and follow_sign_in() refuse, whatever
    // the hooks call back into.
    finished_ = true;
    if (hooks_.start_syncing) {
        hooks_.start_syncing(std::move(*result));
    }
    changed();
    // Last: the window may replace the screen, and the controller with it, on this event.
    if (hooks_.emit_event) {
        hooks_.emit_event(SignUpEvent::SignUpFinished);
    }
}

// Leaves busy and the step alone: a resend runs beside the step's own request and does not decide
// its outcome.
void SignUp::finish_resend(CodeResult result) {
    if (result) {
        code_resent = true;
    } else {
        error = auth_error_text(result.error());
    }
    changed();
}

void SignUp::changed() {
    if (hooks_.changed) {
        hooks_.changed();
    }
}

// An empty confirmation is not a mismatch yet, so no complaint is due before it is typed.
// can_submit() is stricter: with a strong password and an empty confirmation this gives false, and
// submitting is still refused.
bool confirmation_mismatches(const SignUp& view) {
    const vault::SecretString confirmation = view.confirmation_input.secret_text();
    if (confirmation.empty()) {
        return false;
    }
    const vault::SecretString password = view.password_input.secret_text();
    return password.view() != confirmation.view();
}

}  // namespace vorlamen::auth::sign_up
