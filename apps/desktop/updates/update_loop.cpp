/*
 * Carries an update from a timed check to an installed package by moving the phase in the global
 * Updates. A repeating tick starts a check when one is due, or restarts the program when an update
 * is ready and the program is locked with no window showing. Reading the feed, downloading and
 * installing are separate jobs on the account service's blocking pool, and each outcome returns to
 * the main thread, where the globals are read and changed. update_loop must run first, since it
 * stores the settings the other steps look up.
 */
#include "updates/update_loop.h"

#include <QWidget>

#include <optional>
#include <string>
#include <utility>

#include "account/accounts.h"
#include "account/usage_events.h"
#include "base/prefs/prefs.h"
#include "base/update_phase.h"
#include "framework/future.h"
#include "platform/log.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "updates/package/build_settings.h"
#include "updates/package/install_update.h"
#include "updates/restart.h"
#include "window/ordered_out.h"

namespace vorlamen {

namespace {

using updates::FeedOutcome;

// Applies `event` to a copy of `Updates`, lets `then` fill in the new state's data, and installs
// the copy (which notifies); nothing happens on an impossible pair. True when it moved.
template <class Then>
bool advance(framework::AppContext& context, UpdateEvent event, Then then) {
    const Updates* now = context.globals().find<Updates>();
    if (now == nullptr) {
        return false;
    }
    Updates next = *now;
    if (!advance_phase(next, event)) {
        return false;
    }
    // Runs after the phase has moved and before the copy is stored, so the new phase and its data
    // become visible together.
    then(next);
    context.globals().set(std::move(next));
    return true;
}

bool advance(framework::AppContext& context, UpdateEvent event) {
    return advance(context, event, [](Updates&) {});
}

// Runs `work` on the service's blocking pool and `done` with its outcome on the main thread.
// Work the run time drops unrun, or that throws, arrives as a failure.
template <class Result, class Work, class Done>
void on_blocking_pool(framework::AppContext& context, sync::AccountService& service, Work work,
                      Done done) {
    auto [promise, future] = framework::make_promise<Result>();
    // The continuation is attached before the work is queued, so the outcome has a receiver
    // however soon the work ends.
    std::move(future)
        .then(context.root(),
              [done = std::move(done)](framework::TaskResult<Result> result) mutable {
                  done(std::move(result));
              })
        .detach();
    (void)service.runtime().run_blocking(
        [promise = std::move(promise), work = std::move(work)]() mutable {
            // An exception becomes a plain failure without its text, which is why callers can fail
            // the update on an outer failure but have no reason to log. Errors the work itself
            // returns arrive as a value inside the result.
            try {
                promise.set_value(work());
            } catch (...) {
                promise.set_failure(framework::TaskFailure::Failed);
            }
        });
}

// Null until update_loop has stored the settings. Jobs take copies of what they need from them,
// because they run on another thread.
const UpdateSettings* settings_of(const framework::AppContext& context) {
    return context.globals().find<UpdateSettings>();
}

// The common end of an install, on the main thread. install_release also sends download errors
// here, so both kinds are logged and fail the update in the same way.
void installed(framework::AppContext& context, std::expected<void, std::string> outcome) {
    if (!outcome) {
        platform::log_failure("update failed", outcome.error());
        fail_update(context);
        return;
    }
    // Counted before the phase is looked at, so a finished install is recorded even if Updates has
    // left Installing by then.
    record_usage(UsageEvent{UsageEventKind::UpdateInstalled});
    const Updates* now = context.globals().find<Updates>();
    if (now == nullptr || now->phase != UpdatePhase::Installing || !now->version) {
        return;
    }
    const std::string version = *now->version;
    // Writes the version again into the new state, so the one found by the check stays with it.
    advance(context, UpdateEvent::Install, [&](Updates& next) { next.version = version; });
}

void install_release(framework::AppContext& context, std::shared_ptr<sync::AccountService> service,
                     std::filesystem::path app_folder, updates::Release release) {
    const UpdateSettings* settings = settings_of(context);
    if (settings == nullptr) {
        fail_update(context);
        return;
    }
    // Taken before the call below, whose arguments are evaluated in no fixed order: reading
    // *service there could come after the pointer was moved into the continuation. The
    // continuation owns the service from then on and keeps it alive during the download.
    sync::AccountService& pool = *service;
    on_blocking_pool<std::expected<std::vector<std::uint8_t>, std::string>>(
        context, pool,
        [release = std::move(release), source = settings->source, limits = settings->limits] {
            return updates::fetch_verified_package(release, source, limits);
        },
        [&context, service = std::move(service),
         app_folder = std::move(app_folder)](auto fetched) mutable {
            // The outer failure means the job threw or was dropped; the inner one below carries
            // the error text of fetch_verified_package.
            if (!fetched) {
                fail_update(context);
                return;
            }
            if (!*fetched) {
                installed(context, std::unexpected(std::move(fetched->error())));
                return;
            }
            // The file work on a blocking thread of its own, so that the download's is free.
            sync::AccountService& pool = *service;
            on_blocking_pool<std::expected<void, std::string>>(
                context, pool,
                [app_folder = std::move(app_folder), bytes = std::move(**fetched)]() mutable {
                    return updates::install_update(app_folder, std::move(bytes));
                },
                [&context, service](auto outcome) {
                    if (!outcome) {
                        fail_update(context);
                        return;
                    }
                    installed(context, std::move(*outcome));
                });
        });
}

// Whether one of the program's windows shows: listed nowhere as moved out, visible and not
// minimised.
bool window_showing(framework::AppContext& context) {
    for (QWidget* window : shell::app_windows(context.globals())) {
        if (window->isVisible() && !window->isMinimized() &&
            !window::ordered_out_contains(*window, context)) {
            return true;
        }
    }
    return false;
}

void tick(framework::AppContext& context, framework::Scheduler::Clock::time_point started) {
    const Updates* updates = context.globals().find<Updates>();
    if (updates == nullptr) {
        return;
    }
    const auto now = context.scheduler().now();
    switch (updates->phase) {
        case UpdatePhase::Idle:
        case UpdatePhase::UpToDate:
        // An update that failed is checked for again like one that found nothing, after the same
        // interval.
        case UpdatePhase::Failed: {
            // Whole seconds, as the interval is counted.
            const auto since = [&](auto point) {
                return std::chrono::duration_cast<std::chrono::seconds>(now - point);
            };
            // Fractions are dropped and the test is strict: with a limit of 60 s, say, 60.9 s
            // counts as 60 and is not due, while 61 s is. Before the first check, the time since
            // update_loop started counts instead.
            const bool due = updates->last_check ? since(*updates->last_check) > check_interval
                                                 : since(started) > first_check_after;
            const std::shared_ptr<sync::AccountService> service =
                account_service(context.globals());
            // The order matters: the preferences are loaded only when a check is due and there is
            // a service to give their path. Loading them here lets a changed setting count without
            // a restart. The setting governs only this timed check, not a direct call to
            // check_for_updates.
            if (due && service && load_prefs(service->settings_path()).automatic_updates) {
                check_for_updates(context);
            }
            return;
        }
        case UpdatePhase::Ready: {
            const Session* session = context.globals().find<Session>();
            // No session at all counts as locked.
            const bool locked = session == nullptr || !session->vault;
            const UpdateSettings* settings = settings_of(context);
            // If a vault is open or a window shows, the update stays ready and the next tick looks
            // again. The same happens after a restart that failed to start the new copy, since
            // restart_into leaves the phase alone.
            if (locked && !window_showing(context) && settings != nullptr && settings->restart) {
                const auto restart = settings->restart;
                // The new copy is asked to start hidden, as no window was showing here.
                restart(context, true);
            }
            return;
        }
        case UpdatePhase::Checking:
        case UpdatePhase::Installing:
        case UpdatePhase::Unsupported:
            return;
    }
}

}  // namespace

void update_loop(framework::AppContext& context, UpdateSettings settings) {
    // Stored before the timer is set up, because both the tick and the checks it starts need the
    // settings.
    context.globals().set(std::move(settings));
    const auto started = context.scheduler().now();
    context.scheduler()
        .every(update_tick, context.root(), [&context, started] { tick(context, started); })
        .detach();
}

void check_for_updates(framework::AppContext& context) {
    const Updates* updates = context.globals().find<Updates>();
    if (updates == nullptr || !updates->app_folder || settings_of(context) == nullptr) {
        return;
    }
    // Lets one update run at a time: a request while checking or installing, or with an update
    // ready, does nothing.
    const UpdatePhase phase = updates->phase;
    if (phase != UpdatePhase::Idle && phase != UpdatePhase::UpToDate &&
        phase != UpdatePhase::Failed) {
        return;
    }
    // No update starts before the account service, whose run time carries the work.
    std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (!service) {
        return;
    }
    // Copied before advance, which stores a new Updates and so may leave `updates` pointing at
    // replaced data.
    const std::filesystem::path app_folder = *updates->app_folder;
    const auto now = context.scheduler().now();
    // The time is noted at the start of the check, so a failing feed is not asked again on the
    // next tick but after the full interval.
    advance(context, UpdateEvent::Check, [now](Updates& next) { next.last_check = now; });
    const bool beta = load_prefs(service->settings_path()).beta_updates;
    update_check_task(context, std::move(service), app_folder, beta);
}

void update_check_task(framework::AppContext& context,
                       std::shared_ptr<sync::AccountService> service,
                       std::filesystem::path app_folder, bool beta) {
    const UpdateSettings* settings = settings_of(context);
    if (settings == nullptr) {
        fail_update(context);
        return;
    }
    // Taken before `service` is moved, for the same reason as in install_release.
    sync::AccountService& pool = *service;
    on_blocking_pool<FeedOutcome>(
        context, pool,
        [source = settings->source, beta] { return updates::fetch_release(source, beta); },
        [&context, service = std::move(service),
         app_folder = std::move(app_folder)](framework::TaskResult<FeedOutcome> outcome) mutable {
            if (!outcome) {
                fail_update(context);
                return;
            }
            if (!*outcome) {
                platform::log_failure("update check failed", outcome->error());
                fail_update(context);
                return;
            }
            // Three layers are opened in turn: `*outcome` is the feed's result, `**outcome` the
            // optional release and `***outcome` the release itself. An empty optional is a normal
            // answer, not an error.
            if (!**outcome) {
                advance(context, UpdateEvent::FindNothing);
                return;
            }
            updates::Release release = std::move(***outcome);
            const std::string version = release.version;
            // Comes before the download starts, so that Updates already holds the version when
            // installed reads it.
            advance(context, UpdateEvent::Find, [&](Updates& next) { next.version = version; });
            install_release(context, std::move(service), std::move(app_folder), std::move(release));
        });
}

// Where the current phase does not allow a failure, advance refuses the event and nothing changes.
void fail_update(framework::AppContext& context) {
    advance(context, UpdateEvent::Fail);
}

UpdateHooks update_hooks() {
    UpdateHooks hooks;
    hooks.update_loop = [](framework::AppContext& context) {
        // The middle member keeps its default limits, and the last is the function tick calls to
        // restart when an update is ready.
        update_loop(context,
                    UpdateSettings{updates::built_in_update_source(), {}, &restart_into_update});
    };
    hooks.check_for_updates = &check_for_updates;
    hooks.restart_into_update = &restart_into_update;
    return hooks;
}

}  // namespace vorlamen
