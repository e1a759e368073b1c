/*
 * Checks what was typed, runs one sign-in away from the main thread and brings its outcome back
 * into the screen's state. A submit raises `busy` and calls the runner, whose work fulfils a
 * promise; the continuation hands that result to `finish_sign_in`, which lowers `busy` again.
 * State is altered first and the `changed` hook called after, so a redraw sees the new values.
 */
#include "auth/sign_in/sign_in.h"

#include <memory>
#include <utility>

#include "account/joining/email.h"
#include "account/joining/sign_in.h"
#include "account/unlock/auth_error_text.h"
#include "vault/base/unicode.h"
#include "vault/store/vault_store.h"

namespace vorlamen::auth::sign_in {

SignInRunner run_sign_in_on(sync::Accounts accounts) {
    return [accounts = std::move(accounts)](std::string email, vault::SecretString password,
                                            vault::SecretBytes account_key) {
        auto [promise, future] = framework::make_promise<SignInResult>();
        // The promise rides in the work: set on the run time, or dropped unrun, which the
        // future reads as abandoned.
        auto work =
            [service = accounts, promise = std::make_shared<decltype(promise)>(std::move(promise)),
             email = std::move(email), password = std::move(password),
             account_key =
                 std::move(account_key)]() mutable -> std::expected<void, sync::AccountErrorKind> {
            promise->set_value(account::joining::sign_in(*service, email, std::move(password),
                                                         std::move(account_key)));
            // A failed sign-in has already travelled through the promise as its value, so the work
            // itself reports success either way.
            return {};
        };
        // Dropping the handle cancels nothing: the work runs to its end.
        (void)sync::run_on_api_runtime(accounts, std::move(work));
        // A structured binding is not moved implicitly on return, so the move has to be spelled
        // out.
        return std::move(future);
    };
}

SignIn::SignIn(AuthInput& email, AuthInput& account_key, AuthInput& password, SignInRunner runner,
               SignInHooks hooks, QObject* owner)
    : email_input(email),
      account_key_input(account_key),
      password_input(password),
      runner_(std::move(runner)),
      hooks_(std::move(hooks)),
      owner_(owner) {}

// A password of spaces alone passes, since only emptiness is tested; an account key of spaces does
// not.
bool SignIn::can_submit() const {
    return !busy && account::joining::looks_like_email(email_input.text()) &&
           !vault::is_blank(account_key_input.text()) && !password_input.secret_text().empty();
}

void SignIn::submit() {
    if (!can_submit()) {
        return;
    }
    // Parsed before `busy` is raised, so an unreadable key leaves the form ready for another try.
    auto key = vault::account_code_key(vault::trim(account_key_input.secret_text().view()));
    if (!key) {
        invalid_account_key = true;
        account_key_input.focus();
        changed();
        return;
    }
    // Raised before the runner starts: a second Enter then stops at `can_submit`.
    busy = true;
    error.reset();
    changed();
    auto future = runner_(email_input.text(), password_input.secret_text(), std::move(*key));
    task_ = std::move(future).then(owner_, [this](framework::TaskResult<SignInResult> result) {
        // Failure has two layers: a task that ended without a result becomes `Internal`, while the
        // sign-in's own error passes through unchanged.
        finish_sign_in(*this, result ? std::move(*result)
                                     : SignInResult(std::unexpected(sync::AccountErrorKind(
                                           sync::AccountErrorKind::Internal{}))));
    });
}

void SignIn::handle_input(SignInInput input, InputEvent event) {
    switch (event) {
        case InputEvent::Enter:
            submit();
            return;
        case InputEvent::Change:
            error.reset();
            if (input == SignInInput::AccountKey) {
                invalid_account_key = false;
            }
            changed();
            return;
        case InputEvent::Focus:
        case InputEvent::Blur:
            return;
    }
}

void SignIn::changed() {
    if (hooks_.changed) {
        hooks_.changed();
    }
}

void finish_sign_in(SignIn& view, SignInResult result) {
    view.busy = false;
    if (!result) {
        view.error = auth_error_text(result.error());
        view.password_input.focus();
        // With the text selected, the next typing replaces the rejected password.
        view.password_input.select_all();
        if (view.hooks().changed) {
            view.hooks().changed();
        }
        return;
    }
    // Without this hook the store is simply destroyed with `result` on return.
    if (view.hooks().start_syncing) {
        view.hooks().start_syncing(std::move(*result));
    }
    if (view.hooks().changed) {
        view.hooks().changed();
    }
    // Last: the window may replace the screen, and the controller with it, on this event.
    if (view.hooks().emit_event) {
        view.hooks().emit_event(SignedIn{});
    }
}

}  // namespace vorlamen::auth::sign_in
