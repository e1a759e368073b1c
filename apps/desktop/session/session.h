#pragma once

// The session: the one app-wide place that holds the open vault, and the path by which a write
// to the vault, made by any thread, becomes one notification of the `Session` global's observers.

#include <cstdint>
#include <memory>

#include "framework/app_context.h"
#include "framework/channel.h"
#include "framework/foreground_task.h"
#include "sync/records/shared_vault.h"
#include "vault/store/vault_store.h"

namespace vorlamen {

// The unit signal of the vault-change channel (capacity one).
struct VaultChanged {};

// Installed once at start-up and kept for the whole run. `vault` is null while the vault is
// locked; callers test it before every use. Observers run after `open_session`, `lock_vault` and
// every noticed change.
struct Session {
    // Signalled by the store's change listener, from whichever thread writes.
    framework::Sender<VaultChanged> changes;
    // The open vault, shared with the work it starts; null while locked.
    std::shared_ptr<sync::SharedVault> vault;
    // The store's change count when a change was last noticed.
    std::uint64_t seen_changes = 0;
};

// While `count` is above 0 (an import runs), `notice_vault_change` notifies nothing; the holder
// calls it once when it ends. Absent counts as 0.
struct VaultNoticeHold {
    std::uint32_t count = 0;
};

// What `lock_and_show` asks of the window that shows the lock screen.
class LockScreenHost {
  public:
    virtual ~LockScreenHost() = default;
    // Closes the window's open menu, if any.
    virtual void close_menu() = 0;
    // Replaces the window's contents by the lock screen (or back), as the session now stands.
    virtual void update_lock_screen(bool prompt_hello) = 0;
};

// Installs `Session` with no vault, `seen_changes` 0 and the sending end of a new capacity-one
// channel, and starts `watch_store_changes` with its receiving end (owned by the context's root).
void install_session(framework::AppContext& context);

// Puts the unlocked `store` into the session. The account's own key items of kind api_key turn
// into account items first (a failure is logged and the session opens all the same); then the
// store's change listener is set, `seen_changes` becomes its change count, an open vault is
// locked under its mutex and released, and `LastActivity` becomes now. Observers are notified
// once. Needs `Session` installed.
void open_session(framework::AppContext& context, vault::VaultStore store);

// Takes the vault out of the session, locking it under its mutex (its keys and cached items are
// wiped; work still holding it finds it closed), wipes the account service's remembered unlock
// key when `Accounts` is installed, and notifies the observers, also when nothing was open.
void lock_vault(framework::AppContext& context);

// Closes `host`'s menu, locks the vault and lets `host` show the lock screen.
void lock_and_show(framework::AppContext& context, LockScreenHost& host);

// Notifies the session's observers when the open store's change count moved since it was last
// noticed; does nothing while locked or while `VaultNoticeHold` is above 0. Views call it right
// after they wrote to the vault.
void notice_vault_change(framework::AppContext& context);

// Reads the vault-change channel on the main thread, running `notice_vault_change` for each
// signal, until the channel closes.
[[nodiscard]] framework::ForegroundTask watch_store_changes(
    framework::AppContext& context, framework::Receiver<VaultChanged> changes);

}  // namespace vorlamen
