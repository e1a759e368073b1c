#include "locked/lock_screen.h"

#include <algorithm>

#include "account/accounts.h"
#include "account/usage_events.h"
#include "base/globals/window_globals.h"
#include "session/session.h"
#include "window/ordered_out.h"
#include "window/window_animation.h"

namespace vorlamen::locked {
namespace {

using command::LockView;

// Holds the window's locked state for the moment between taking the lock view out and leaving.
class ReleasedLockView final : public LockView {
  public:
    QWidget* widget() override { return nullptr; }
    std::uint64_t wave_generation() const override { return 0; }
    void set_wave_generation(std::uint64_t) override {}
    bool help_shown() const override { return false; }
    bool keeps_window_open() const override { return false; }
};

}  // namespace

void AccountUnlocker::unlock_with_password(
    vault::SecretString password, std::move_only_function<void(PasswordUnlockResult)> deliver) {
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

bool AppLockedSession::vault_open() const {
    const Session* session = context_.globals().find<Session>();
    return session != nullptr && session->vault != nullptr;
}

void LockScreen::update_lock_screen(bool prompt_hello) {
    auto* window =
        dynamic_cast<command::CommandWindowView*>(shell::command_window(context_.globals()));
    if (window == nullptr) {
        return;
    }
    command::CommandWindow& record = window->record();
    if (!session_.vault_open()) {
        if (record.lock_view != nullptr) {
            return;  // the typed text and the open help stay
        }
        auto view =
            std::make_unique<LockedView>(context_, *window, unlocker_, session_, open_recovery_);
        LockedView* shown = view.get();
        window->set_lock_view(std::move(view));
        if (prompt_hello) {
            shown->controller().offer_hello_prompt();
            shown->set_wave_generation(window::client_area_animations_on(context_) ? 1 : 0);
            window->refresh();
        }
        shown->focus_input();
        return;
    }
    const bool dropped = record.lock_view != nullptr;
    if (dropped) {
        // The widget goes after the event that opened the session has returned: the unlock that
        // opened it may still be on the stack. A stand-in keeps the window's locked state until
        // the window has left it.
        LockView* shown = record.lock_view.release();
        record.lock_view = std::make_unique<ReleasedLockView>();
        if (QWidget* widget = shown->widget()) {
            widget->hide();
            widget->deleteLater();
        } else {
            delete shown;
        }
        window->set_lock_view(nullptr);  // grows the window back and drops the pending task
    }
    // The item shown in details may have gone from the reopened vault; the views over it go too.
    const auto details = std::find_if(
        record.child_views.begin(), record.child_views.end(),
        [](const auto& child) { return child->kind() == command::ChildViewKind::Details; });
    if (details != record.child_views.end() && !(*details)->reload_after_unlock()) {
        for (const auto kind :
             {command::ChildViewKind::Details, command::ChildViewKind::MoveToSpace,
              command::ChildViewKind::ItemHistory}) {
            (void)command::remove_child_view(record, kind);
        }
    }
    if (dropped && !window->isActiveWindow()) {
        (void)window::restore_ordered_out(*window, context_);
        if (!window->isVisible()) {
            window->show();
        }
        window->raise();
        window->activateWindow();
    }
    window->refresh();
    window->focus_current_view();
}

}  // namespace vorlamen::locked
