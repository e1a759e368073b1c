/*
 * Decides when a sync round runs and brings its results back into `Syncing`. An opened session, a
 * periodic look at the pending changes and events from the server's signals can each lead to
 * `sync_now`, which lets one round run at a time and gives it a `DesktopSyncHooks`. The round
 * reports through these hooks, and `end_round` frees the slot for the next. Signal events cross to
 * the main thread through a channel whose wake posts a drain there. `install_sync_triggers`
 * connects all this at start-up, and `stop_account_threads` ends the threads.
 */
#include "session/sync/sync_triggers.h"

#include <optional>
#include <string>
#include <utility>

#include "account/account_start.h"
#include "account/accounts.h"
#include "base/entry/crash_reports.h"
#include "framework/main_thread.h"
#include "platform/log.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "vault/store/pending.h"

namespace vorlamen::syncing {
namespace {

constexpr std::string_view signals_unreachable = "sync: the server's signals can't be reached";

std::shared_ptr<sync::SharedVault> open_vault(const framework::AppGlobals& globals) {
    const Session* session = globals.find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

// The log line and, while reports are allowed, the reporter's message.
void report_background(std::string_view message, std::string_view detail) {
    std::string_view what = message;
    // The log gets the text without its six-character prefix, the reporter gets it whole:
    // `signals_unreachable` is logged as "the server's signals can't be reached".
    if (what.starts_with("sync: ")) {
        what.remove_prefix(6);
    }
    platform::log_sync_failure(what, detail);
    if (crash_reports_allowed.load(std::memory_order_relaxed)) {
        if (CrashReporter* reporter = installed_crash_reporter()) {
            reporter->report_message(message, detail);
        }
    }
}

// First pull: the store never pulled and no round ever succeeded.
bool first_sync_due(const std::shared_ptr<sync::SharedVault>& vault, const SyncStatus& status) {
    if (status.last_synced) {
        return false;
    }
    // `vault` must not be null; `sync_now` has tested it. Without a guard there is no store to
    // read, and the round is not called a first one.
    auto guard = vault->lock();
    if (!guard) {
        return false;
    }
    auto cursor = vault::read_sync_cursor(guard->store());
    // A cursor that can't be read also counts as not first; only a cursor read as 0 does.
    return cursor && *cursor == 0;
}

// Keeps nothing but the context, so one object can serve as well as another. It must be owned by a
// `shared_ptr`, because `refresh_invites` hands itself on with `shared_from_this`, and the context
// must outlive it.
class DesktopSyncHooks final : public sync::SyncHooks,
                               public std::enable_shared_from_this<DesktopSyncHooks> {
  public:
    explicit DesktopSyncHooks(framework::AppContext& context) : context_(context) {}

    // False means the state machine refused the outcome, as when the vault was locked during the
    // round and the state is already `Idle`. The calls are qualified because this member hides the
    // free function of the same name.
    bool update_sync_state(sync::SyncOutcome outcome) override {
        switch (outcome) {
            case sync::SyncOutcome::Started:
                return syncing::update_sync_state(context_, SyncEvent::Started);
            case sync::SyncOutcome::Synced:
                return syncing::update_sync_state(context_, SyncEvent::Succeeded);
            case sync::SyncOutcome::Offline:
                return syncing::update_sync_state(context_, SyncEvent::WentOffline);
            case sync::SyncOutcome::Failed:
                return syncing::update_sync_state(context_, SyncEvent::Failed);
            case sync::SyncOutcome::DeviceRevoked:
                return syncing::update_sync_state(context_, SyncEvent::Revoked);
        }
        return false;
    }

    sync::SyncFigures figures() override {
        const SyncStatus status = sync_status_snapshot(context_.globals());
        return {status.pending_count, status.last_synced, status.recovery};
    }

    void set_figures(sync::SyncFigures figures) override {
        if (context_.globals().find<Syncing>() == nullptr) {
            return;
        }
        // Starting from the current status keeps its `state`. The figures and the cleared
        // `first_sync` go out in one replacement, so observers are notified at most once.
        SyncStatus status = syncing_global(context_).status;
        status.pending_count = figures.pending;
        status.last_synced = figures.last_synced;
        status.recovery = std::move(figures.recovery);
        status.first_sync = false;
        publish_sync_status(context_, status);
    }

    // Without `Syncing` the mark could not be kept, so the answer is that the report was already
    // made.
    bool unsignalled_round_reported() override {
        return context_.globals().find<Syncing>() == nullptr ||
               syncing_global(context_).unannounced_warned;
    }
    void mark_unsignalled_round_reported() override {
        if (context_.globals().find<Syncing>() != nullptr) {
            syncing_global(context_).unannounced_warned = true;
        }
    }
    void report_message(std::string_view message, std::string_view detail) override {
        report_background(message, detail);
    }

    sync::Invites* invites() override {
        // Changed in place while a read runs, like the bookkeeping of `Syncing`.
        return const_cast<sync::Invites*>(context_.globals().find<sync::Invites>());
    }
    void invites_changed() override {
        if (const sync::Invites* invites = context_.globals().find<sync::Invites>()) {
            // Edits made through `invites()` notify nobody. Setting a copy of the global over
            // itself is what tells the observers about them.
            context_.globals().set(sync::Invites(*invites));
        }
    }
    void refresh_invites() override {
        if (auto service = account_service(context_.globals())) {
            sync::refresh_invites(service, shared_from_this());
        }
    }
    std::shared_ptr<sync::SharedVault> open_vault() override {
        return syncing::open_vault(context_.globals());
    }

    void mark_backup_state_filled() override {}
    void refresh_backup_state(const std::optional<sync::Backup>& backup) override {
        if (const BackupHooks* hooks = context_.globals().find<BackupHooks>();
            hooks != nullptr && hooks->refresh) {
            hooks->refresh(context_, backup);
        }
    }
    void refresh_settings_stores(const sync::SettingsRefresh& flags) override {
        if (const SettingsStoreHooks* hooks = context_.globals().find<SettingsStoreHooks>();
            hooks != nullptr && hooks->refresh) {
            hooks->refresh(context_, flags);
        }
    }

    bool end_round(std::chrono::steady_clock::time_point) override {
        if (context_.globals().find<Syncing>() == nullptr) {
            return false;
        }
        Syncing& syncing = syncing_global(context_);
        // The main thread's clock, which the poll compares with.
        syncing.last_activity = context_.scheduler().now();
        // Read before `run` is cleared, as the result says whether one more round is wanted. `run`
        // has to be `Idle` before that round calls `sync_now`, which would otherwise only note
        // `Again` and start nothing.
        const bool again = syncing.run == RunState::Again;
        syncing.run = RunState::Idle;
        if (syncing.status.first_sync) {
            // A first round that ended, whatever its outcome, is no longer the first.
            SyncStatus status = syncing.status;
            status.first_sync = false;
            publish_sync_status(context_, status);
        }
        return again;
    }
    void sync_now() override { syncing::sync_now(context_); }

  private:
    framework::AppContext& context_;
};

// The reader's side of the signals channel: the channel's wake posts one drain to the main
// thread, which finds the reader gone once the context that owned it ended.
struct SignalPump {
    // Not owned; the pump is released together with this context's root.
    framework::AppContext* context;
    sync::SignalReceiver events;
};

// Ties the pump's life to a parent object: Qt deletes children with their parent, which drops this
// strong pointer and lets the weak ones held by the wake and by posted drains expire.
class SignalPumpOwner final : public QObject {
  public:
    SignalPumpOwner(QObject* parent, std::shared_ptr<SignalPump> pump)
        : QObject(parent), pump_(std::move(pump)) {}

  private:
    std::shared_ptr<SignalPump> pump_;
};

void handle_signal(framework::AppContext& context, const sync::SignalEvent& event) {
    if (context.globals().find<Syncing>() == nullptr || !syncing_global(context).signals_task) {
        return;  // the vault closed while the event was on its way
    }
    if (event.is<sync::SignalEvent::Connected>()) {
        // The signals count as connected from this moment until a failure, a lock or a new account
        // clears it; each round is given the value.
        syncing_global(context).signals_since = context.scheduler().now();
        syncing_global(context).announced = true;
        sync_now(context);
    } else if (event.is<sync::SignalEvent::Sync>()) {
        syncing_global(context).announced = true;
        sync_now(context);
    } else if (const auto* failed = event.get_if<sync::SignalEvent::Failed>()) {
        Syncing& syncing = syncing_global(context);
        syncing.signals_since.reset();
        // A count equal to the limit is not reported yet, the next one is. A later `Connected`
        // does not clear the flag, so the report isn't repeated after a reconnect.
        if (failed->failures > signals_failures_reported_after && !syncing.signals_warned) {
            syncing.signals_warned = true;
            report_background(signals_unreachable, failed->text);
        }
    }
}

void drain(const std::weak_ptr<SignalPump>& weak) {
    const std::shared_ptr<SignalPump> pump = weak.lock();
    if (!pump) {
        return;
    }
    // Takes everything queued, so another drain posted for the same events finds the channel empty
    // and simply ends.
    while (std::optional<sync::SignalEvent> event = pump->events.try_receive()) {
        handle_signal(*pump->context, *event);
        if (weak.expired()) {
            return;
        }
    }
}

}  // namespace

void sync_now(framework::AppContext& context) {
    const std::shared_ptr<sync::SharedVault> vault = open_vault(context.globals());
    if (!vault) {
        return;  // nothing is remembered for later
    }
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (context.globals().find<Syncing>() == nullptr || !service) {
        return;
    }
    Syncing& syncing = syncing_global(context);
    // Requests made during a round collapse: three calls while one runs leave `Again` set once,
    // and so ask for one further round.
    if (syncing.run != RunState::Idle) {
        syncing.run = RunState::Again;
        return;
    }
    const auto now = context.scheduler().now();
    // Claimed before any status is published, because an observer may call `sync_now` again from
    // there; that call then becomes `Again` and not a second round beside this one.
    syncing.run = RunState::Running;
    syncing.last_activity = now;
    // Taken and cleared together, so an announcement serves one round. A signal that arrives while
    // this round runs sets the flag afresh for the following one.
    const bool announced = std::exchange(syncing.announced, false);
    const auto signals_since = syncing.signals_since;
    (void)update_sync_state(context, SyncEvent::Started);

    // Fetched anew, since the `Started` step may have replaced the global.
    SyncStatus status = syncing_global(context).status;
    status.first_sync = first_sync_due(vault, status);
    publish_sync_status(context, status);

    // The outcome comes back through the hooks. `run` stays set until their `end_round` is called.
    sync::handle_sync_result(service, vault, sync::SyncRoundStart{now, signals_since, announced},
                             desktop_sync_hooks(context));
}

framework::ForegroundTask poll_pending_changes(framework::AppContext& context) {
    auto remembered = std::make_shared<std::uint64_t>(0);
    return context.scheduler().every(pending_poll_period, context.root(), [&context, remembered] {
        const std::optional<std::uint64_t> pending =
            sync::pending_change_count(open_vault(context.globals()));
        if (!pending || context.globals().find<Syncing>() == nullptr) {
            return;
        }
        Syncing& syncing = syncing_global(context);
        if (syncing.run != RunState::Idle || syncing.state == SyncState::Revoked) {
            return;
        }
        // The reference is the pending count the status shows, so changes that a round left behind
        // don't start another at every tick. With 3 left over, a reading of 3 or 0 does nothing
        // and a reading of 4 starts a round. Only in `Busy` is the figure remembered from an
        // earlier tick used.
        std::uint64_t reference = *remembered;
        if (syncing.state != SyncState::Busy) {
            reference = syncing.status.pending_count;
            *remembered = reference;
        }
        switch (syncing.state) {
            case SyncState::Idle:
            case SyncState::Busy:
            case SyncState::Synced:
                if (*pending != 0 && *pending != reference) {
                    sync_now(context);
                }
                return;
            case SyncState::Offline:
            case SyncState::Failed:
                // A retry depends on time and not on the number of pending changes. The wait is
                // measured from the end of the last round, as `end_round` sets `last_activity`;
                // without one the retry comes at once.
                if (!syncing.last_activity ||
                    context.scheduler().now() - *syncing.last_activity >= failed_retry_after) {
                    syncing.announced = true;
                    sync_now(context);
                }
                return;
            // The test above has already returned for this state; the case keeps the switch
            // complete.
            case SyncState::Revoked:
                return;
        }
    });
}

framework::Subscription watch_session_for_sync(framework::AppContext& context) {
    return context.globals().observe<Session>([&context](const Session& session) {
        if (context.globals().find<Syncing>() == nullptr) {
            return;
        }
        if (session.vault) {
            // The session also notifies for each noticed vault change. Only `Idle` marks a vault
            // that has not been synced since it opened; later writes are left to the poll.
            if (syncing_global(context).state != SyncState::Idle) {
                return;
            }
            syncing_global(context).announced = true;
            sync_now(context);
            Syncing& syncing = syncing_global(context);
            const auto service = account_service(context.globals());
            // The sender is copied from `Syncing` and stays there, so the task started after the
            // next unlock feeds the same channel.
            if (service && !syncing.signals_task && syncing.signals_sender) {
                auto task = sync::SignalsTask::start(service, *syncing.signals_sender);
                if (!task) {
                    platform::log_failure("can't follow the server's signals",
                                          task.error().message());
                    return;
                }
                syncing_global(context).signals_task =
                    std::make_shared<SignalsRun>(std::move(*task));
            }
            return;
        }
        // Dropped first, so that events still queued find no task and `handle_signal` ignores
        // them.
        syncing_global(context).signals_task.reset();
        syncing_global(context).signals_since.reset();
        // False in `Revoked` as well as in `Idle`: a revoked status stays visible while the vault
        // is locked, and the next unlock starts no round by itself.
        if (update_sync_state(context, SyncEvent::VaultLocked)) {
            publish_sync_status(context, SyncStatus{});
            syncing_global(context).last_activity.reset();
        }
    });
}

void receive_signal_events(framework::AppContext& context, sync::SignalReceiver events) {
    auto pump = std::make_shared<SignalPump>(SignalPump{&context, std::move(events)});
    const std::weak_ptr<SignalPump> weak = pump;
    // The wake is stored inside the pump's own receiver, so a strong pointer here would keep the
    // pump alive for ever. It only posts, which leaves the handling of events to the main thread.
    pump->events.set_wake([weak] { framework::post_to_main([weak] { drain(weak); }); });
    new SignalPumpOwner(context.root(), std::move(pump));  // goes with the root
    // Events sent before the reader existed.
    framework::post_to_main([weak] { drain(weak); });
}

std::shared_ptr<sync::SyncHooks> desktop_sync_hooks(framework::AppContext& context) {
    return std::make_shared<DesktopSyncHooks>(context);
}

void install_sync_triggers(framework::AppContext& context) {
    auto [sender, receiver] = sync::SignalChannel::open();
    receive_signal_events(context, std::move(receiver));
    Syncing syncing;
    syncing.signals_sender = std::move(sender);
    // Installed before the observer and the poll are set up, because both do nothing without it.
    context.globals().set(std::move(syncing));
    watch_session_for_sync(context).detach();
    poll_pending_changes(context).detach();
}

void stop_account_threads(framework::AppContext& context) {
    // The service first: its calls are cancelled, so a signals thread inside one ends at once.
    stop_account_service(context);
    if (context.globals().find<Syncing>() == nullptr) {
        return;
    }
    // The copied pointer keeps the run alive during the wait. Afterwards the run is empty, so its
    // destructor starts no stopping thread.
    if (const std::shared_ptr<SignalsRun> run = syncing_global(context).signals_task) {
        run->stop_and_wait();
    }
}

}  // namespace vorlamen::syncing
