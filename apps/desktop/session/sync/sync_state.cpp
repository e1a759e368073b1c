/*
 * Keeps the main thread's record of background synchronisation and decides when its observers run.
 * An event goes through the pure step `next_sync_state`; `update_sync_state` writes the result
 * into the bookkeeping and passes a changed copy of the status to `publish_sync_status`, which
 * replaces the whole global only when the status differs. Other fields are changed in place
 * through `syncing_global` and notify nobody. `start_syncing` clears what belonged to the previous
 * account before it opens the new session.
 */
#include "session/sync/sync_state.h"

#include <utility>

#include "platform/log.h"
#include "platform/named_thread.h"
#include "session/session.h"
#include "sync/spaces/space_invites.h"

namespace vorlamen::syncing {

SignalsRun::~SignalsRun() {
    if (!task_) {
        return;
    }
    // Stopping waits for the task's thread, which may be inside a request: that wait happens
    // on a thread of its own.
    auto stopping = std::make_shared<std::optional<sync::SignalsTask>>(std::move(task_));
    // The new thread and this destructor share the pointer, so when the thread can't start, the
    // task is still reachable here and is stopped on the calling thread, which then does wait.
    auto started =
        platform::start_named_thread("signals-stop", [stopping]() mutable { stopping->reset(); });
    if (!started) {
        stopping->reset();
    }
}

void SignalsRun::stop_and_wait() noexcept {
    task_.reset();  // the task's handle stops it and waits for its thread
}

Syncing& syncing_global(framework::AppContext& context) {
    const Syncing* syncing = context.globals().find<Syncing>();
    if (syncing == nullptr) {
        platform::fatal("no global registered of type Syncing", "it was used before start-up");
    }
    // The globals hold their values in non-const allocations; only `status` is published, so
    // the bookkeeping is changed in place on the main thread.
    return const_cast<Syncing&>(*syncing);
}

SyncStatus sync_status_snapshot(const framework::AppGlobals& globals) {
    const Syncing* syncing = globals.find<Syncing>();
    return syncing != nullptr ? syncing->status : SyncStatus{};
}

void publish_sync_status(framework::AppContext& context, const SyncStatus& status) {
    Syncing& current = syncing_global(context);
    if (current.status == status) {
        return;
    }
    // The copy takes the bookkeeping along, since `set` replaces the whole global. Fetch
    // `syncing_global` again after this call instead of relying on an earlier reference.
    Syncing next = current;
    next.status = status;
    context.globals().set(std::move(next));
}

// Outcomes count only in `Busy`. If the vault locks during a round, `Busy` becomes `Idle`, and the
// round's late `Succeeded` then gives none, so it can't mark a locked session as synced.
std::optional<SyncState> next_sync_state(SyncState state, SyncEvent event) noexcept {
    switch (state) {
        case SyncState::Idle:
            if (event == SyncEvent::Started) {
                return SyncState::Busy;
            }
            return std::nullopt;
        case SyncState::Busy:
            switch (event) {
                case SyncEvent::Started:
                    return std::nullopt;
                case SyncEvent::Succeeded:
                    return SyncState::Synced;
                case SyncEvent::WentOffline:
                    return SyncState::Offline;
                case SyncEvent::Failed:
                    return SyncState::Failed;
                case SyncEvent::Revoked:
                    return SyncState::Revoked;
                case SyncEvent::VaultLocked:
                case SyncEvent::Reset:
                    return SyncState::Idle;
            }
            return std::nullopt;
        case SyncState::Synced:
        case SyncState::Offline:
        case SyncState::Failed:
            if (event == SyncEvent::Started) {
                return SyncState::Busy;
            }
            if (event == SyncEvent::VaultLocked || event == SyncEvent::Reset) {
                return SyncState::Idle;
            }
            return std::nullopt;
        case SyncState::Revoked:
            // Only a new round or another account leaves it; locking does not.
            if (event == SyncEvent::Started) {
                return SyncState::Busy;
            }
            if (event == SyncEvent::Reset) {
                return SyncState::Idle;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

bool update_sync_state(framework::AppContext& context, SyncEvent event) {
    if (context.globals().find<Syncing>() == nullptr) {
        return false;
    }
    Syncing& syncing = syncing_global(context);
    const std::optional<SyncState> next = next_sync_state(syncing.state, event);
    if (!next) {
        return false;
    }
    // Written before publishing, because the published global is a copy of this one: observers
    // then read the same state in both places.
    syncing.state = *next;
    SyncStatus status = syncing.status;
    status.state = *next;
    publish_sync_status(context, status);
    return true;
}

// The order matters: `open_session` notifies the session observer, which starts a round only from
// `Idle` and a signals task only when there is none. Both must therefore be cleared first.
void start_syncing(framework::AppContext& context, vault::VaultStore store) {
    if (const BackupHooks* backup = context.globals().find<BackupHooks>();
        backup != nullptr && backup->reset) {
        backup->reset(context);
    }
    if (context.globals().find<sync::Invites>() != nullptr) {
        context.globals().set(sync::Invites{});
    }
    if (context.globals().find<Syncing>() != nullptr) {
        syncing_global(context).signals_task.reset();
        syncing_global(context).signals_since.reset();
        (void)update_sync_state(context, SyncEvent::Reset);
        // Published even when `Reset` moved nothing, so that the old account's figures go in that
        // case too.
        publish_sync_status(context, SyncStatus{});
        syncing_global(context).last_activity.reset();
    }
    open_session(context, std::move(store));
}

}  // namespace vorlamen::syncing
