/*
 * Runs the lock screen's state: password entry, the quick unlock prompt and the help panel, drawn
 * through a surface and unlocked through an unlocker. Both unlock paths end by handing the vault
 * store to the session, which destroys this controller, so nothing may touch members after that.
 * Results can also arrive once the controller is gone; a weak pointer detects this and the store
 * is closed instead. The password check and the quick unlock exclude each other, while delayed
 * steps re-read the state when they fire because it may have changed meanwhile.
 */
#include "locked/locked_controller.h"

#include <utility>

#include "account/unlock/auth_error_text.h"

namespace vorlamen::locked {

using Kind = PasswordState::Kind;

LockedController::LockedController(LockedSurface& surface, Unlocker& unlocker,
                                   LockedSession& session, framework::Scheduler& scheduler,
                                   std::string hello_prompt, OpenRecovery open_recovery)
    : surface_(surface),
      unlocker_(unlocker),
      session_(session),
      scheduler_(scheduler),
      hello_prompt_(std::move(hello_prompt)),
      open_recovery_(std::move(open_recovery)),
      alive_(std::make_shared<LockedController*>(this)) {
    record_.hello_offered = unlocker_.quick_unlock_allowed();
    surface_.set_masked(true);
}

LockedController::~LockedController() = default;

// Emptying the field masks it again, so a password typed afterwards does not appear in clear
// because an earlier one was revealed.
void LockedController::on_password_edited() {
    (void)apply(record_.state, PasswordEvent::Edit);
    if (surface_.input_empty() && record_.revealed) {
        record_.revealed = false;
        surface_.set_masked(true);
    }
    surface_.redraw();
}

void LockedController::on_password_entered() {
    vault::SecretString password = surface_.input_text();
    if (record_.hello_state == HelloState::Asking || password.empty()) {
        return;  // the copy wipes itself
    }
    // A refused Submit ends here, before any work is started on the unlocker.
    if (!apply(record_.state, PasswordEvent::Submit)) {
        return;
    }
    ++record_.check_generation;
    surface_.redraw();
    // The callback captures the unlocker and session by reference rather than through the
    // controller, so both must outlive any result still under way.
    std::weak_ptr<LockedController*> alive = alive_;
    Unlocker& unlocker = unlocker_;
    LockedSession& session = session_;
    unlocker_.unlock_with_password(std::move(password),
                                   [alive, &unlocker, &session](PasswordUnlockResult result) {
                                       // Locking keeps only the shared pointer's small holder
                                       // alive, not the controller, which can still be destroyed
                                       // while the call below runs.
                                       const auto self = alive.lock();
                                       if (!self) {
                                           if (result) {
                                               drop_result(std::move(*result), unlocker, session);
                                           }
                                           return;
                                       }
                                       (*self)->finish_password_unlock(std::move(result));
                                   });
}

// Handles a successful unlock whose lock screen has gone. If another unlock has opened the vault
// meanwhile, the remembered key belongs to a live session and stays.
void LockedController::drop_result(vault::VaultStore store, Unlocker& unlocker,
                                   LockedSession& session) {
    // Closing the store wipes its keys; the key the unlock remembered must not outlive it while
    // no session holds the vault.
    { const vault::VaultStore closing = std::move(store); }
    if (!session.vault_open()) {
        unlocker.forget_unlock_key();
    }
}

void LockedController::finish_password_unlock(PasswordUnlockResult result) {
    if (result) {
        (void)apply(record_.state, PasswordEvent::Accept);
        // Last: the session's notice drops the lock screen and this controller with it.
        session_.open(std::move(*result), UnlockMethod::Password);
        return;
    }
    // A wrong password stays in the field, selected, so typing replaces it; any other failure
    // clears the field and shows a message.
    if (result.error().is<sync::AccountErrorKind::WrongPassword>()) {
        (void)apply(record_.state, PasswordEvent::Refuse);
        surface_.select_all_input();
    } else {
        std::string message = auth_error_text(result.error());
        // The message is stored only when the state accepts the failure, so it cannot attach to a
        // state that is not showing one.
        if (apply(record_.state, PasswordEvent::Fail)) {
            record_.state.message = std::move(message);
        }
        surface_.clear_input();
    }
    surface_.redraw();
}

void LockedController::toggle_reveal() {
    record_.revealed = !record_.revealed;
    surface_.set_masked(!record_.revealed);
    surface_.focus_input();
    surface_.redraw();
}

// Asking is set before the unlocker is called, because the result may be delivered inside that
// call and finish_hello_unlock expects to find it.
void LockedController::request_hello_unlock() {
    if (record_.state.is(Kind::Checking) || record_.hello_state == HelloState::Asking) {
        return;
    }
    record_.hello_state = HelloState::Asking;
    (void)apply(record_.state, PasswordEvent::ForgetFailure);
    surface_.redraw();
    std::weak_ptr<LockedController*> alive = alive_;
    Unlocker& unlocker = unlocker_;
    LockedSession& session = session_;
    unlocker_.quick_unlock(hello_prompt_, [alive, &unlocker, &session](QuickUnlockResult result) {
        const auto self = alive.lock();
        if (!self) {
            if (result) {
                drop_result(std::move(*result), unlocker, session);
            }
            return;
        }
        (*self)->finish_hello_unlock(std::move(result));
    });
}

// Asking becomes Asked before the session opens, since this controller may not exist afterwards. A
// failure with a code other than 0 reads again whether quick unlock is still allowed; code 0
// leaves the offer as it was.
void LockedController::finish_hello_unlock(QuickUnlockResult result) {
    if (record_.hello_state == HelloState::Asking) {
        record_.hello_state = HelloState::Asked;
    }
    if (result) {
        session_.open(std::move(*result), UnlockMethod::QuickUnlock);
        return;
    }
    if (result.error().code != 0) {
        record_.hello_offered = unlocker_.quick_unlock_allowed();
    }
    surface_.redraw();
    refocus_lock_screen();
}

// Focus is taken at once and again after a delay, when the window is also brought forward if it is
// not active. The delayed part does nothing if a new prompt is showing or the vault has opened by
// then.
void LockedController::refocus_lock_screen() {
    surface_.focus_input();
    record_.refocus_task = scheduler_.after(refocus_delay, &owner_, [this] {
        if (record_.hello_state == HelloState::Asking || session_.vault_open()) {
            return;
        }
        if (!surface_.window_active()) {
            surface_.bring_forward();
        }
        surface_.focus_input();
    });
}

// Makes at most one automatic offer per activation of the window. The state stays NotAsked while
// the delay runs and turns to Asking only when the prompt really starts.
void LockedController::offer_hello_prompt() {
    if (record_.hello_state != HelloState::NotAsked) {
        return;
    }
    if (record_.hello_offered && !record_.state.is(Kind::Checking)) {
        record_.hello_task =
            scheduler_.after(hello_prompt_delay, &owner_, [this] { hello_prompt_due(); });
        return;
    }
    // When no offer can be made now, it counts as made, so later calls do nothing until the window
    // loses activation and resets the state.
    record_.hello_state = HelloState::Asked;
}

void LockedController::hello_prompt_due() {
    record_.hello_task.detach();
    // If a condition fails after the delay, the state remains NotAsked and the next activation can
    // offer again.
    if (surface_.window_active() && surface_.focus_window() == FocusWindow::Ours &&
        record_.hello_state == HelloState::NotAsked && !session_.vault_open()) {
        request_hello_unlock();
    }
}

void LockedController::on_command_window_active(bool active) {
    if (active) {
        if (session_.vault_open()) {
            return;
        }
        // Permission may have changed while the window was inactive, so it is read before the
        // offer that depends on it.
        record_.hello_offered = unlocker_.quick_unlock_allowed();
        offer_hello_prompt();
        if (record_.hello_state != HelloState::Asking) {
            surface_.focus_input();
        }
        surface_.redraw();
        return;
    }
    // Only Asked is reset. A prompt that takes activation from the window leaves Asking in place,
    // and its result then sets Asked, so a cancelled prompt does not reappear when the window
    // becomes active again.
    if (record_.hello_state == HelloState::Asked) {
        record_.hello_state = HelloState::NotAsked;
    }
    if (record_.revealed) {
        record_.revealed = false;
        surface_.set_masked(true);
        surface_.redraw();
    }
}

// Moves the help panel between Closed, Opening, Open and Closing, and can turn round midway:
// closing during Opening goes straight to Closed, reopening during Closing straight to Open. The
// window size still follows in both cases. Asking for the direction already under way returns
// early, leaving the running timers alone.
void LockedController::set_help(bool open) {
    HelpState& help = record_.help_state;
    if (open) {
        if (help == HelpState::Closed) {
            help = HelpState::Opening;
        } else if (help == HelpState::Closing) {
            help = HelpState::Open;
        } else {
            return;
        }
        ++record_.help_generation;
        // A pending close must not shrink the window under a panel that is open again.
        record_.help_task.cancel();
        auto resize = surface_.animate_window(lock_width, help_height, help_grow_duration);
        // Without an animation from the surface, an empty task replaces the handle of the previous
        // resize.
        record_.resize_task = resize ? std::move(*resize) : framework::ForegroundTask();
        record_.help_task = scheduler_.after(help_grow_duration, &owner_, [this] {
            record_.help_task.detach();
            // Opening is checked again because reopening from Closing has already set Open.
            if (record_.help_state == HelpState::Opening) {
                record_.help_state = HelpState::Open;
            }
            ++record_.help_generation;
            surface_.redraw();
        });
    } else {
        if (help == HelpState::Opening) {
            help = HelpState::Closed;
        } else if (help == HelpState::Open) {
            help = HelpState::Closing;
        } else {
            return;
        }
        ++record_.help_generation;
        // Closing takes two timed steps: the panel fades out at full height, then the window
        // shrinks to the bar. Both use help_task, so reopening cancels whichever is pending.
        record_.help_task = scheduler_.after(help_fade_out, &owner_, [this] {
            record_.help_task.detach();
            auto resize = surface_.animate_window(lock_width, bar_height, help_shrink_duration);
            record_.resize_task = resize ? std::move(*resize) : framework::ForegroundTask();
            record_.help_task = scheduler_.after(help_shrink_duration, &owner_, [this] {
                record_.help_task.detach();
                if (record_.help_state == HelpState::Closing) {
                    record_.help_state = HelpState::Closed;
                }
                surface_.redraw();
            });
        });
    }
    surface_.focus_input();
    surface_.redraw();
}

void LockedController::toggle_help() {
    const HelpState help = record_.help_state;
    set_help(help == HelpState::Closed || help == HelpState::Closing);
}

void LockedController::close_help() {
    set_help(false);
}

// Returns whether there was a panel to close, so the caller can tell if the request was used up; a
// panel already closing gives false.
bool LockedController::on_close_help() {
    const HelpState help = record_.help_state;
    if (help != HelpState::Opening && help != HelpState::Open) {
        return false;
    }
    set_help(false);
    return true;
}

void LockedController::open_recovery() {
    if (open_recovery_) {
        open_recovery_();
    }
}

// Covers the delay before an automatic prompt as well as the prompt itself.
bool LockedController::keeps_window_open() const noexcept {
    return record_.hello_state == HelloState::Asking || record_.hello_task.active();
}

}  // namespace vorlamen::locked
