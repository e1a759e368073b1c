#pragma once

// When sync rounds run. Every request goes through `sync_now` on the main thread, which never
// runs two rounds at once and never loses a request made during one. Three long-lived pieces ask
// without the user: the 3-second poll of pending changes, the session observer (the first round
// after unlocking) and the receiver of the server's signals.

#include <chrono>
#include <memory>

#include "framework/app_context.h"
#include "framework/foreground_task.h"
#include "framework/subscription.h"
#include "sync/engine/signal_channel.h"
#include "sync/spaces/sync_task.h"

namespace vorlamen::syncing {

inline constexpr std::chrono::seconds pending_poll_period{3};
// A failed or offline state is retried this long after the last round.
inline constexpr std::chrono::seconds failed_retry_after{30};
// More consecutive signals failures than this are reported, once per run.
inline constexpr std::uint32_t signals_failures_reported_after = 4;

// Asks for a round: dropped without an open vault, `Syncing` or `Accounts`; during a round it
// only marks that one more is wanted. Otherwise marks the round running, takes `announced`,
// sends `Started`, refreshes `first_sync` from the store's sync cursor and starts the round on
// the account service's run time.
void sync_now(framework::AppContext& context);

// Every 3 s: with an open vault, no round running and a state other than `Revoked`, starts a
// round when the pending count is not 0 and moved from its reference, or, in `Offline` and
// `Failed`, when 30 s passed since the last round (announced).
[[nodiscard]] framework::ForegroundTask poll_pending_changes(framework::AppContext& context);

// On every change of `Session`: an open vault in `Idle` starts an announced round and, with
// `Accounts`, the signals task; no vault stops the signals task, clears `signals_since` and
// sends `VaultLocked` (a changed state empties the status and clears `last_activity`).
[[nodiscard]] framework::Subscription watch_session_for_sync(framework::AppContext& context);

// Reads the signals channel on the main thread while the context lives: events arriving with no
// signals task are dropped; Connected and Sync start an announced round (Connected also sets
// `signals_since`); Failed clears `signals_since` and, from the fifth failure in a row, reports
// once per run "sync: the server's signals can't be reached" with the failure's text.
void receive_signal_events(framework::AppContext& context, sync::SignalReceiver events);

// The hooks a round reports through, filled for this program: the state machine, the figures,
// the reports, the invitations and the end of the round.
[[nodiscard]] std::shared_ptr<sync::SyncHooks> desktop_sync_hooks(framework::AppContext& context);

// At start-up, after the session: the signals channel and its reader, `Syncing` with the
// channel's sender, the session observer and the poll.
void install_sync_triggers(framework::AppContext& context);

// Before `main` returns, with the loop ended: stops the account service's run time
// (`stop_account_service`, which may end the program) and then the signals task, waiting for
// both here, so that none of their threads outlives `main`.
void stop_account_threads(framework::AppContext& context);

}  // namespace vorlamen::syncing
