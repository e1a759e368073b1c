#pragma once

// The lock screen behind the command window's port: the unlock work on the installed account
// service, the session it opens, and the swap between lock screen and list as the session
// changes.

#include <memory>

#include "framework/app_context.h"
#include "locked/locked_controller.h"
#include "locked/locked_view.h"
#include "shared/requests/lock_view.h"

namespace vorlamen::locked {

// `Unlocker` over the `Accounts` global; with no service installed every unlock fails
// (`Internal`, code 2) and nothing is allowed. `clock` outlives the unlocker and its work.
class AccountUnlocker final : public Unlocker {
  public:
    AccountUnlocker(framework::AppContext& context, const platform::Clock& clock)
        : context_(context), clock_(clock) {}
    void unlock_with_password(vault::SecretString password,
                              std::move_only_function<void(PasswordUnlockResult)> deliver) override;
    void quick_unlock(std::string prompt,
                      std::move_only_function<void(QuickUnlockResult)> deliver) override;
    bool quick_unlock_allowed() override;
    void forget_unlock_key() override;

  private:
    framework::AppContext& context_;
    const platform::Clock& clock_;
};

// `LockedSession` over the `Session` global: counts the unlock (kind 5, detail the method) and
// opens the session.
class AppLockedSession final : public LockedSession {
  public:
    explicit AppLockedSession(framework::AppContext& context) : context_(context) {}
    void open(vault::VaultStore store, UnlockMethod method) override;
    bool vault_open() const override;

  private:
    framework::AppContext& context_;
};

// The command window's `LockScreenPort`. Outlives the command windows it serves, and every
// result the lock screens it made may still deliver.
class LockScreen final : public command::LockScreenPort {
  public:
    LockScreen(framework::AppContext& context, Unlocker& unlocker, LockedSession& session,
               OpenRecovery open_recovery)
        : context_(context),
          unlocker_(unlocker),
          session_(session),
          open_recovery_(std::move(open_recovery)) {}

    // Serves the command window of the shell's handle (nothing without one). Locked with no
    // lock screen: builds one (its window at 560 × 72) and, when `prompt_hello`,
    // offers the quick unlock at once, starting the lock animations when the desktop allows
    // them. Locked with one: keeps it as it is. Unlocked: drops a lock screen, growing the window
    // back and bringing it forward when it is not the active window; asks the item-details view
    // to read its item again and, when it cannot, removes it with the history and move views
    // over it; gives the focus to the current view.
    void update_lock_screen(bool prompt_hello) override;

  private:
    framework::AppContext& context_;
    Unlocker& unlocker_;
    LockedSession& session_;
    OpenRecovery open_recovery_;
};

}  // namespace vorlamen::locked
