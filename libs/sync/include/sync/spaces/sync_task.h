#pragma once

// One sync round of the account with its key upkeep, and the application of its outcome.
//
// `sync_task` runs on the API run time inside `authorized`: a sync round, then the upkeep the
// round's circle records ask for (space and group key rotations that are due, everyone groups
// set up and filled). `handle_sync_result` starts it and turns its outcome into the program's
// sync state through `SyncHooks`, on the thread the account service delivers results to.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/sync_report.h"
#include "sync/keys/circle_entries.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "sync/spaces/space_invites.h"

namespace vorlamen::sync {

// The outcome a round hands to the sync state. Never renumber.
enum class SyncOutcome : std::uint8_t {
    Started = 0,  // given by whoever starts the round
    Synced = 1,
    Offline = 2,
    Failed = 3,
    DeviceRevoked = 4,
};

// The figures shown beside the sync state.
struct SyncFigures {
    std::uint64_t pending = 0;                // rows of the pending table
    std::optional<std::int64_t> last_synced;  // ms since 1970 of the last successful round
    std::optional<PendingRecovery> recovery;  // the account recovery the server reported
    friend bool operator==(const SyncFigures&, const SyncFigures&) = default;
};

// The five flags the settings stores are refreshed with, in this order.
struct SettingsRefresh {
    bool items_applied = false;  // the round applied at least one server change
    bool devices_changed = false;
    bool account_changed = false;
    bool circles_changed = false;
    bool people_changed = false;
    friend bool operator==(const SettingsRefresh&, const SettingsRefresh&) = default;
};

// What the starter of a round captured when it started it.
struct SyncRoundStart {
    std::chrono::steady_clock::time_point started{};
    // When the signals channel last connected; none while it is down.
    std::optional<std::chrono::steady_clock::time_point> signals_live_since;
    // A signal, the channel's (re)connection or the periodic retry of a failed state asked for it.
    bool asked_by_signal = false;
};

// The message reported once when a round applied changes no signal announced.
inline constexpr std::string_view unsignalled_changes_message =
    "sync: changes arrived without a signal";
// How long the signals channel must have been live before such a round is reported.
inline constexpr std::chrono::seconds unsignalled_changes_grace{10};

// How a round's outcome and the invitations reach the program. Every call is made on the thread
// results are delivered to (the account service's `execute` hook), one after the other.
class SyncHooks {
  public:
    virtual ~SyncHooks() = default;

    // Moves the sync status with `outcome`; true when the status changed.
    virtual bool update_sync_state(SyncOutcome outcome) = 0;
    // The figures shown now, and their replacement (called only with figures that differ).
    [[nodiscard]] virtual SyncFigures figures() = 0;
    virtual void set_figures(SyncFigures figures) = 0;

    // Whether a round without a signal was reported while the program's sync state lives, and
    // the mark that it was (never cleared).
    [[nodiscard]] virtual bool unsignalled_round_reported() = 0;
    virtual void mark_unsignalled_round_reported() = 0;
    // Sends `message` with the extra value "detail" to the error-reporting service (which drops
    // it unless crash reports are on).
    virtual void report_message(std::string_view message, std::string_view detail) = 0;

    // The program's invitation list, or nullptr while there is none.
    [[nodiscard]] virtual Invites* invites() = 0;
    // The list in `invites()` changed; its observers are told.
    virtual void invites_changed() = 0;
    // Asks for a new read of the invitations (the program runs `refresh_invites`).
    virtual void refresh_invites() = 0;
    // The vault the session holds open, or nullptr while it is locked.
    [[nodiscard]] virtual std::shared_ptr<SharedVault> open_vault() = 0;

    // After a failed round: when the backup state exists, was not filled by a round yet and
    // lists one of the account's own items marked as matching its current code, marks it filled
    // and tells its observers.
    virtual void mark_backup_state_filled() = 0;
    // After a successful round: the backup state from the round's `backup`.
    virtual void refresh_backup_state(const std::optional<Backup>& backup) = 0;
    // After a successful round: the settings stores with the five flags.
    virtual void refresh_settings_stores(const SettingsRefresh& flags) = 0;

    // The round ended at `ended`: stores it and sets the run state idle. True when another round
    // was asked for during this one; `handle_sync_result` then calls `sync_now` once.
    [[nodiscard]] virtual bool end_round(std::chrono::steady_clock::time_point ended) = 0;
    virtual void sync_now() = 0;
};

// The clocks `handle_sync_result` reads: the round's end, and the time of a successful round.
struct SyncClocks {
    const MonotonicClock* monotonic = &steady_monotonic_clock();
    const platform::Clock* clock = &platform::system_clock();
};

// One round, on the API run time: the sync round with `client`, `session` and `vault`, whose
// error is the result; then the key upkeep, whose failures never change the result: the circle
// entries loaded under the vault's lock (a failure, `Closed` for a vault no longer unlocked, is
// logged as "vorlamen: rotating keys: <error text>" and ends the upkeep), then `run_key_upkeep`
// over them, whose error is logged the same way. Gives the round's report. `service` is the account
// service the task runs for.
[[nodiscard]] std::expected<SyncReport, ClientError> sync_task(const ApiClient& client,
                                                               const ServerSession& session,
                                                               SharedVault& vault,
                                                               AccountService& service);

// The key upkeep over `entries` (the circle entries after a round), one call after the other:
// - the rotations: every space entry due for rotation whose key the account keeps
//   (`can_manage_keys`) is read and rotated for its admins and owners (`prepare_space_rotation`,
//   then POST "v1/spaces/<id>/rotate"); then every group due for rotation is rotated
//   (`rotate_group_keys`) when the account manages the keys of its space, or, for a group other
//   than an everyone group, when the account is its manager; other groups are left alone;
// - the everyone groups: for each space entry whose everyone group is pending, the space is read;
//   a space without one gets it (`create_everyone_group`); when it exists and is not itself due
//   for rotation, every member it lacks is added as a member (the account itself always; a member
//   whose identity changed never; with the space's confirm-members rule on, only confirmed
//   members).
// The first failure of a rotation ends the upkeep and is returned, except an everyone group's,
// which is dropped like every failure of the everyone groups' walk (it goes on with the next).
[[nodiscard]] std::expected<void, ClientError> run_key_upkeep(const ApiClient& client,
                                                              const ServerSession& session,
                                                              SharedVault& vault,
                                                              const CircleEntries& entries);

// Rows of the pending table under the vault's lock: none when `vault` is null or closed, 0 when
// the count fails (its error dropped).
[[nodiscard]] std::optional<std::uint64_t> pending_change_count(
    const std::shared_ptr<SharedVault>& vault);

// Applies a round's outcome through `hooks`, on their thread. A failure: none pending (the vault
// was locked) skips to the end; Offline gives Offline, Server("device_revoked") DeviceRevoked,
// any other error is logged as "vorlamen: sync failed: <debug form>" and gives Failed; then the
// backup state's mark, the outcome, and the pending count in the figures when the status
// changed. A success: the report of a round without a signal (once, when it applied changes,
// was not asked for by a signal and the channel had been live 10 s at its start); none pending
// skips to the end; the invitations refreshed while not loaded or when circles or invitations
// changed; a report with failed items logged as "vorlamen: sync: <to_text>"; Synced with the
// figures (pending, now, recovery) when the status changed; the backup state; the settings
// stores. Always last: the end of the round, and one `sync_now` when another was asked for.
void apply_sync_result(const std::expected<SyncReport, AccountErrorKind>& result,
                       const std::shared_ptr<SharedVault>& vault, const SyncRoundStart& start,
                       SyncHooks& hooks, const SyncClocks& clocks = {});

// Runs `sync_task` inside `authorized` on the API run time for the open `vault` and applies its
// outcome with `apply_sync_result` where results are delivered; work that fails abnormally
// counts as `Internal`. Returns at once.
void handle_sync_result(const Accounts& accounts, std::shared_ptr<SharedVault> vault,
                        SyncRoundStart start, std::shared_ptr<SyncHooks> hooks,
                        SyncClocks clocks = {});

// Asks for a new read of the invitations into `hooks.invites()`: nothing without a list, an
// account service or an open vault; during a read only `refresh_again` is set. Otherwise marks
// the list refreshing and runs `list_invitations` inside `authorized` on the run time; where
// results are delivered, a list gone or no longer refreshing drops the result, else refreshing is
// cleared, a success replaces the invitations and sets `loaded` (a failure keeps both), and a
// set `refresh_again` is cleared and gives one more refresh.
void refresh_invites(const Accounts& accounts, const std::shared_ptr<SyncHooks>& hooks);

}  // namespace vorlamen::sync
