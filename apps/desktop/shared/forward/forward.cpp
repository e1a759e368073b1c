#include "shared/forward/forward.h"

#include <unistd.h>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>

#include "shared/forward/hide_app.h"

#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "window/frameless_window.h"
#include "window/ordered_out.h"
#include "window/toast.h"
#include "window/x11_window.h"

namespace vorlamen::shell {

namespace {

// The command window's content height, which its placement centres on.
constexpr double command_window_content_height = 540;

QWidget* toast_of(const framework::AppGlobals& globals) {
    const auto* state = globals.find<window::ToastState>();
    return state != nullptr ? state->window.data() : nullptr;
}

void bring_forward(QWidget& target, framework::AppContext& context, double content_height,
                   std::uint32_t user_time) {
    const QPointer<QWidget> window(&target);
    window::place_on_cursor_monitor(*window, content_height);
    if (window.isNull()) {
        return;
    }
    bring_window_forward(*window, context, user_time);
}

std::optional<pid_t> process_in_front(const framework::AppGlobals& globals) {
    const auto* foreground = globals.find<ForegroundWindowGlobal>();
    if (foreground == nullptr || !foreground->window) {
        return std::nullopt;
    }
    return foreground->window->foreground_process();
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

void bring_window_forward(QWidget& target, framework::AppContext& context,
                          std::uint32_t user_time) {
    const QPointer<QWidget> window(&target);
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
    // The window manager gives the focus only to a request it can tie to the user's input.
    window::x11_activate(*window, user_time);
}

void reveal_command_window(framework::AppContext& context, std::uint32_t user_time) {
    if (QWidget* command = command_window(context.globals())) {
        const QPointer<QWidget> window(command);
        raise_show_generation(context);
        if (!window.isNull()) {
            bring_forward(*window, context, command_window_content_height, user_time);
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
    bring_forward(*windows.front(), context, 0, user_time);
}

void show_app(framework::AppContext& context) {
    reveal_command_window(context);
}

void toggle_app(framework::AppContext& context, std::uint32_t user_time) {
    const std::optional<pid_t> front = process_in_front(context.globals());
    // Qt keeps a window it hid as the active one until the server's focus change reaches it,
    // which a press can overtake: a hidden window is not in front.
    const QWidget* active = QApplication::activeWindow();
    const bool ours_active = QGuiApplication::applicationState() == Qt::ApplicationActive &&
                             active != nullptr && active->isVisible();
    // A desktop that does not say which process is in front (Wayland) still has us in front
    // when one of our windows is active.
    if (ours_active && (!front || *front == ::getpid())) {
        command::details::hide_app(context);
        return;
    }
    if (front && *front != ::getpid()) {
        const auto* popups = context.globals().find<PopupRequesterGlobal>();
        if (popups != nullptr && popups->requester) {
            // Held: the request may replace the global.
            const std::shared_ptr<PopupRequester> requester = popups->requester;
            if (requester->request_popup(*front)) {
                return;
            }
        }
    }
    if (command::details::foreground_context(context.globals())) {
        command::details::set_foreground_context(context, std::nullopt);
    }
    reveal_command_window(context, user_time);
}

void answer_instance_request(framework::AppContext& context, InstanceRequest request) {
    switch (request) {
        case InstanceRequest::Show:
            show_app(context);
            return;
        case InstanceRequest::Toggle:
            toggle_app(context, no_user_time);
            return;
        case InstanceRequest::Hidden:
            // The running copy keeps its windows as they are.
            return;
        case InstanceRequest::OpenLinks:
            // Links come with their own message, and their own reader.
            return;
    }
}

framework::ForegroundTask watch_instance_requests(framework::AppContext& context,
                                                  framework::Receiver<InstanceRequest> requests,
                                                  QObject* owner) {
    return framework::receive(std::move(requests), owner, [&context](InstanceRequest request) {
        answer_instance_request(context, request);
    });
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
