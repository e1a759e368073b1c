#include "shell/forward/forward.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "shell/globals/standard_frame.h"
#include "shell/globals/window_globals.h"
#include "window/frameless_window.h"
#include "window/ordered_out.h"
#include "window/toast.h"

namespace vorlamen::shell {

namespace {

// The command window's content height, which its placement centres on.
constexpr double command_window_content_height = 540;

QWidget* toast_of(const framework::AppGlobals& globals) {
    const auto* state = globals.find<window::ToastState>();
    return state != nullptr ? state->window.data() : nullptr;
}

void bring_forward(QWidget& target, framework::AppContext& context, double content_height) {
    const QPointer<QWidget> window(&target);
    window::place_on_cursor_monitor(*window, content_height);
    window::restore_ordered_out(*window, context);
    if (window.isNull()) {
        return;
    }
    if (!window->isVisible()) {
        window->show();
    }
    if (window.isNull()) {
        return;
    }
    window->raise();
    window->activateWindow();
}

}  // namespace

void set_open_first_window(framework::AppContext& context,
                           std::function<void(framework::AppContext&)> open) {
    context.globals().set(OpenFirstWindow{std::move(open)});
}

std::vector<QWidget*> app_windows(const framework::AppGlobals& globals) {
    std::vector<QWidget*> windows = noted_app_windows();
    QWidget* toast = toast_of(globals);
    std::erase_if(windows, [toast](QWidget* w) { return w == toast || !w->isWindow(); });
    return windows;
}

void reveal_command_window(framework::AppContext& context) {
    if (QWidget* command = command_window(context.globals())) {
        const QPointer<QWidget> window(command);
        raise_show_generation(context);
        if (!window.isNull()) {
            bring_forward(*window, context, command_window_content_height);
        }
        return;
    }
    const std::vector<QWidget*> windows = app_windows(context.globals());
    if (windows.empty()) {
        const OpenFirstWindow* opener = context.globals().find<OpenFirstWindow>();
        if (opener != nullptr && opener->open) {
            // A copy: the opener may replace the global while it runs.
            const auto open = opener->open;
            open(context);
        }
        return;
    }
    bring_forward(*windows.front(), context, 0);
}

void show_app(framework::AppContext& context) {
    reveal_command_window(context);
}

QWidget* alert_window(const framework::AppGlobals& globals) {
    const std::vector<QWidget*> windows = app_windows(globals);
    if (QWidget* active = QApplication::activeWindow();
        active != nullptr && std::ranges::find(windows, active) != windows.end()) {
        return active;
    }
    if (QWidget* command = command_window(globals);
        command != nullptr && command != toast_of(globals)) {
        return command;
    }
    return windows.empty() ? nullptr : windows.front();
}

}  // namespace vorlamen::shell
