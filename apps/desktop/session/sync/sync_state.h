#pragma once

// The main thread's record of background synchronisation: whether a round runs or is queued,
// what the last one came to, the figures views show, and the bookkeeping of the signals channel.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "framework/app_context.h"
#include "sync/engine/signal_channel.h"
#include "sync/engine/signals_task.h"
#include "sync/engine/sync_report.h"
#include "sync/records/sync_records.h"
#include "sync/spaces/sync_task.h"
#include "vault/store/vault_store.h"

namespace vorlamen::syncing {

// Never renumber: views and logs read the numbers.
enum class SyncState : std::uint8_t {
    Idle = 0,  // nothing known yet, or the vault is locked
    Busy = 1,
    Synced = 2,
    Offline = 3,
    Failed = 4,
    Revoked = 5,
};

enum class SyncEvent : std::uint8_t {
    Started = 0,
    Succeeded = 1,
    WentOffline = 2,
    Failed = 3,
    Revoked = 4,
    VaultLocked = 5,
    Reset = 6,
};

enum class RunState : std::uint8_t {
    Idle = 0,
    Running = 1,
    Again = 2,  // asked for again during the running round: exactly one more follows
};

// What observers of `Syncing` see; compared field by field before it is replaced.
struct SyncStatus {
    // The pending account recovery the last successful round reported.
    std::optional<sync::PendingRecovery> recovery;
    std::uint64_t pending_count = 0;
    // Milliseconds since 1970 (`platform::Clock`) of the last successful round.
    std::optional<std::int64_t> last_synced;
    // The running round is the first of a store that never pulled.
    bool first_sync = false;
    SyncState state = SyncState::Idle;

    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

// The signals task of the open session. Letting go of it asks the task to stop; its thread is
// waited for on a thread of its own, never by the caller.
class SignalsRun {
  public:
    explicit SignalsRun(sync::SignalsTask task) : task_(std::move(task)) {}
    SignalsRun(const SignalsRun&) = delete;
    SignalsRun& operator=(const SignalsRun&) = delete;
    ~SignalsRun();

    // Stops the task and waits for its thread here, for the end of the program, when nothing
    // may be left running; letting go of it afterwards waits for nothing.
    void stop_and_wait() noexcept;

  private:
    std::optional<sync::SignalsTask> task_;
};

// Installed once at start-up; main thread only. Only a change of `status` notifies: the other
// fields are bookkeeping, changed in place (`syncing_global`).
struct Syncing {
    SyncStatus status;
    std::optional<std::chrono::steady_clock::time_point> last_activity;
    std::optional<std::chrono::steady_clock::time_point> signals_since;
    std::optional<sync::SignalSender> signals_sender;
    std::shared_ptr<SignalsRun> signals_task;
    bool announced = false;
    bool signals_warned = false;
    bool unannounced_warned = false;
    RunState run = RunState::Idle;
    SyncState state = SyncState::Idle;
};

// The installed `Syncing`, for an in-place change of its bookkeeping (no observer runs). Stops
// the program with "no global registered of type Syncing" when it is not installed.
[[nodiscard]] Syncing& syncing_global(framework::AppContext& context);

// A copy of the status; the empty status when `Syncing` is not installed.
[[nodiscard]] SyncStatus sync_status_snapshot(const framework::AppGlobals& globals);

// Replaces the status and notifies the observers, unless it equals the current one.
void publish_sync_status(framework::AppContext& context, const SyncStatus& status);

// The state machine's step: the state after `event` in `state`, or none when `event` does not
// move it (`Started` in `Busy` included).
[[nodiscard]] std::optional<SyncState> next_sync_state(SyncState state, SyncEvent event) noexcept;

// Applies `event`; true when the state changed, and then the status carries the new state
// (published when it differs). False, with nothing changed, without `Syncing`.
bool update_sync_state(framework::AppContext& context, SyncEvent event);

// What the backup state hands the sync state, installed once at start-up: its refresh after a
// successful round, with the round's backup lists, and its reset when another account starts
// syncing. An empty callable, or no global, does nothing.
struct BackupHooks {
    std::function<void(framework::AppContext&, const std::optional<sync::Backup>&)> refresh;
    std::function<void(framework::AppContext&)> reset;
};

// What the settings window hands the sync state, installed once at start-up: the refresh of
// its stores at the end of every round, with the round's change flags. An empty callable, or no
// global, does nothing.
struct SettingsStoreHooks {
    std::function<void(framework::AppContext&, const sync::SettingsRefresh&)> refresh;
};

// For an account just signed in, created or recovered: the backup state reset, the invitations
// emptied, the signals task stopped, `signals_since` cleared, `Reset`, an empty status,
// `last_activity` cleared, then `open_session` with `store`. The session observer starts the first
// round.
void start_syncing(framework::AppContext& context, vault::VaultStore store);

}  // namespace vorlamen::syncing
