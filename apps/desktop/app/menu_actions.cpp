/*
 * Carries out the app-wide menu actions and reports the result of an update check. Actions that
 * open a window go through `open_beside_command_window`, which turns to the lock screen while the
 * vault is locked; the windows themselves come from hooks read when the action runs, so hooks set
 * after installation count too. A check started while locked is followed by a timer that polls the
 * shared update phase and ends in a single prompt.
 */
#include "app/menu_actions.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "app/shell.h"
#include "base/actions/actions.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "base/update_phase.h"
#include "framework/foreground_task.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "shared/forward/forward.h"
#include "shared/forward/hide_app.h"
#include "window/alert.h"
#include "window/ordered_out.h"

namespace vorlamen::shell {
namespace {

using namespace std::chrono_literals;

// A phase that settles just after one reading is seen at the next, so the prompt can come about
// this much late.
constexpr auto update_poll_period = 250ms;

// No session at all counts as locked.
bool vault_unlocked(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    return session != nullptr && session->vault != nullptr;
}

// The application's active window, when it is one of its own windows.
QWidget* active_app_window(const framework::AppGlobals& globals) {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) {
        return nullptr;
    }
    const std::vector<QWidget*> windows = app_windows(globals);
    // The command window is accepted whether or not `app_windows` lists it.
    if (active == command_window(globals) ||
        std::find(windows.begin(), windows.end(), active) != windows.end()) {
        return active;
    }
    return nullptr;
}

// Without the hook the opener is empty, which `open_beside_command_window` takes as nothing to
// open. Otherwise the opener holds its own copy of the hook.
WindowOpener about_page(framework::AppContext& context) {
    const auto& open_page = shell_hooks(context.globals()).open_settings_page;
    if (!open_page) {
        return {};
    }
    return [open_page](framework::AppContext& context, QWidget* command_window) {
        open_page(context, command_window, "about");
    };
}

// Registers `run` for action `A`. The action counts as handled even when `run` decides to do
// nothing, and detaching keeps the registration after this function returns.
template <class A>
void handle(framework::AppContext& context, std::move_only_function<void()> run) {
    context.keys()
        .on_app_action<A>([run = std::move(run)](const A&) mutable {
            run();
            return framework::Handling::Handled;
        })
        .detach();
}

// The lock state is read once, so that the window shown first and the later choice to watch agree.
// With the vault open the about page is opened and no watch is started.
void check_for_updates(framework::AppContext& context) {
    const bool unlocked = vault_unlocked(context.globals());
    if (unlocked) {
        open_beside_command_window(context, about_page(context));
    } else {
        show_app(context);
    }
    if (const auto& check = shell_hooks(context.globals()).check_for_updates) {
        check(context);
    }
    // This has to follow the start of the check: the watch reads the phase at once, and before the
    // check it would report the phase left from earlier.
    if (!unlocked) {
        watch_update_status(context);
    }
}

void show_update_status(framework::AppContext& context, const UpdatePhaseReading& reading) {
    QWidget* host = alert_window(context.globals());
    if (host == nullptr) {
        return;
    }
    const auto close = QString::fromStdString(i18n::translate("common.close"));
    const auto message = [&]() -> std::string {
        switch (reading.phase) {
            case UpdatePhase::UpToDate:
                return i18n::translate("settings.updateUpToDate");
            case UpdatePhase::Ready:
                return i18n::translate("settings.updateReady",
                                       {{"version", reading.version.value_or("")}});
            case UpdatePhase::Unsupported:
                return i18n::translate("settings.updateUnsupported");
            // Reached for a phase that is neither running nor one of the three above, as both
            // callers wait until `still_running` is false.
            default:
                return i18n::translate("settings.updateFailed");
        }
    }();
    const bool ready = reading.phase == UpdatePhase::Ready;
    const bool settled_well = ready || reading.phase == UpdatePhase::UpToDate ||
                              reading.phase == UpdatePhase::Unsupported;
    std::vector<QString> answers;
    // The restart answer goes in first, so for `Ready` index 0 is restart and 1 is close; the test
    // on the chosen answer relies on this order. For other phases index 0 is close, which is why
    // they return before that test.
    if (ready) {
        answers.push_back(QString::fromStdString(i18n::translate("settings.restartToUpdate")));
    }
    answers.push_back(close);
    auto answer = window::show_alert(
        *host, settled_well ? window::AlertLevel::Information : window::AlertLevel::Warning,
        QString::fromStdString(message), std::nullopt, answers);
    if (!ready) {
        return;
    }
    std::move(answer)
        .then(context.root(),
              [&context](framework::TaskResult<window::AlertAnswer> chosen) {
                  // A failed prompt, one ended without an answer and "close" (index 1) all stop
                  // here; only an answer holding 0 goes on.
                  if (!chosen || *chosen != std::optional<std::size_t>(0)) {
                      return;
                  }
                  // The prompt can stay open for long, and the phase may have moved on in the
                  // meantime.
                  if (current_update_phase(context.globals()).phase != UpdatePhase::Ready) {
                      return;
                  }
                  if (const auto& restart = shell_hooks(context.globals()).restart_into_update) {
                      restart(context, false);
                  }
              })
        .detach();
}

bool still_running(UpdatePhase phase) {
    return phase == UpdatePhase::Checking || phase == UpdatePhase::Installing;
}

}  // namespace

void open_beside_command_window(framework::AppContext& context, const WindowOpener& open) {
    if (!vault_unlocked(context.globals())) {
        show_app(context);
        return;
    }
    // Tested before the command window is moved away, or an absent hook would leave the user with
    // no window in its place.
    if (!open) {
        return;
    }
    // The pointer turns null should the window be deleted while it is ordered out, so `open` gets
    // null and not a dangling pointer.
    QPointer<QWidget> window = command_window(context.globals());
    if (!window.isNull()) {
        window::order_out_window(*window, context);
    }
    open(context, window.data());
}

void install_app_action_handlers(framework::AppContext& context) {
    handle<About>(context,
                  [&context] { open_beside_command_window(context, about_page(context)); });
    handle<OpenSettings>(context, [&context] {
        open_beside_command_window(context, shell_hooks(context.globals()).open_settings_window);
    });
    handle<CheckForUpdates>(context, [&context] { check_for_updates(context); });
    handle<Import>(context, [&context] {
        open_beside_command_window(context, shell_hooks(context.globals()).open_import_window);
    });
    handle<Export>(context, [&context] {
        open_beside_command_window(context, shell_hooks(context.globals()).open_export_window);
    });
    // With the vault already locked this does nothing, not even bring the program forward.
    // Otherwise the lock comes first, so that what is shown next is the lock screen.
    handle<LockVault>(context, [&context] {
        if (vault_unlocked(context.globals())) {
            lock_vault(context);
            show_app(context);
        }
    });
    handle<SyncNow>(context, [&context] { syncing::sync_now(context); });
    handle<Hide>(context, [&context] { command::details::hide_app(context); });
    // The command window is hidden with the application, not closed, and the same happens when
    // none of the program's own windows is active. Any other own window is really closed.
    handle<CloseWindow>(context, [&context] {
        QWidget* active = active_app_window(context.globals());
        if (active == nullptr || active == command_window(context.globals())) {
            command::details::hide_app(context);
        } else {
            active->close();
        }
    });
    handle<Minimize>(context, [&context] {
        if (QWidget* active = active_app_window(context.globals())) {
            active->showMinimized();
        }
    });
}

void watch_update_status(framework::AppContext& context) {
    const UpdatePhaseReading now = current_update_phase(context.globals());
    // A check that has settled by now is reported at once, without a timer.
    if (!still_running(now.phase)) {
        show_update_status(context, now);
        return;
    }
    // The watch ends with its owner: deleting it stops the timer.
    auto* owner = new QObject(context.root());
    context.scheduler()
        .every(update_poll_period, owner,
               [&context, owner, done = false]() mutable {
                   const UpdatePhaseReading reading = current_update_phase(context.globals());
                   // `deleteLater` takes effect only back in the event loop, so the timer may fire
                   // again before its owner is gone; `done` keeps such a tick from showing a
                   // second prompt.
                   if (done || still_running(reading.phase)) {
                       return;
                   }
                   done = true;
                   // Not deleted on the spot, since this callback belongs to the timer that the
                   // owner's end stops. Both this and `done` come before the prompt, so the watch
                   // is over by the time it shows.
                   owner->deleteLater();
                   show_update_status(context, reading);
               })
        .detach();
}

}  // namespace vorlamen::shell
