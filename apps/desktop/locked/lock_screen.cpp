/*
 * Carries out the lock screen's unlock requests on the account service found in the app's globals,
 * opens the session from the vault store an unlock yields, and swaps the locked view in and out of
 * the command window. The service and the session are looked up again on each call, so nothing
 * here holds on to one that has since been replaced. Whether a vault is open decides which way the
 * swap goes.
 */
#include "locked/lock_screen.h"

#include "account/accounts.h"
#include "account/usage_events.h"
#include "base/globals/window_globals.h"
#include "session/session.h"
#include "window/window_animation.h"

namespace vorlamen::locked {

void AccountUnlocker::unlock_with_password(
    vault::SecretString password, std::move_only_function<void(PasswordUnlockResult)> deliver) {
    // Without a service the failure is delivered before this call returns, so a caller must have
    // its own state ready first.
    const auto service = account_service(context_.globals());
    if (!service) {
        deliver(std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{})));
        return;
    }
    vorlamen::unlock_with_password(service, std::move(password), std::move(deliver));
}

void AccountUnlocker::quick_unlock(std::string prompt,
                                   std::move_only_function<void(QuickUnlockResult)> deliver) {
    const auto service = account_service(context_.globals());
    if (!service) {
        deliver(std::unexpected(QuickUnlockFailure{quick_unlock_not_possible}));
        return;
    }
    vorlamen::quick_unlock(service, std::move(prompt), clock_, std::move(deliver));
}

bool AccountUnlocker::quick_unlock_allowed() {
    const auto service = account_service(context_.globals());
    return service && vorlamen::quick_unlock_allowed(service->quick_unlock(), unix_seconds(clock_));
}

void AccountUnlocker::forget_unlock_key() {
    if (const auto service = account_service(context_.globals())) {
        service->forget_unlock_key();
    }
}

void AppLockedSession::open(vault::VaultStore store, UnlockMethod method) {
    record_usage(UsageEvent{UsageEventKind::Unlocked, static_cast<std::uint8_t>(method), 0});
    open_session(context_, std::move(store));
}

// A session whose vault pointer is null counts as locked, just like no session.
bool AppLockedSession::vault_open() const {
    const Session* session = context_.globals().find<Session>();
    return session != nullptr && session->vault != nullptr;
}

void LockScreen::update_lock_screen(bool prompt_hello) {
    // The cast gives null both for no command window and for a window that cannot host a lock
    // view.
    auto* host = dynamic_cast<command::LockViewHost*>(shell::command_window(context_.globals()));
    if (host == nullptr) {
        return;
    }
    if (session_.vault_open()) {
        host->leave_locked_state();
        return;
    }
    if (host->lock_view_shown()) {
        return;  // the typed text and the open help stay
    }
    auto view = std::make_unique<LockedView>(context_, host->host_widget(), unlocker_, session_,
                                             open_recovery_);
    // The host takes ownership of the view below, so this plain pointer is what reaches it
    // afterwards.
    LockedView* shown = view.get();
    host->show_lock_view(std::move(view));
    if (prompt_hello) {
        shown->controller().offer_hello_prompt();
        shown->set_wave_generation(window::client_area_animations_on(context_) ? 1 : 0);
        host->refresh();
    }
    shown->focus_input();
}

}  // namespace vorlamen::locked
