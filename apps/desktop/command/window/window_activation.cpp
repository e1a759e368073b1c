#include "command/window/window_activation.h"

#include <QApplication>
#include <QLineEdit>

#include "base/globals/globals.h"
#include "command/window/command_window_view.h"
#include "shared/requests/pairing_prompt.h"
#include "window/ordered_out.h"
#include "window/window_system.h"

namespace vorlamen::command {

namespace {

// The top-level widget `focus` belongs to; null for a window that is not a widget's.
QWidget* widget_of(const QWindow* focus) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == focus) {
            return widget;
        }
    }
    return nullptr;
}

// Whether the window manager stacks `window`: a popup (a menu such as the tray's), a tooltip and
// a window that bypasses the manager lie over the others by themselves, and a request to stack
// beneath one names a window the manager does not know, which some managers end on.
bool stacked_by_window_manager(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return type != Qt::Popup && type != Qt::ToolTip &&
           !window.windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

bool owned_by(const QWindow* focus, const QWidget& command_window) {
    const QWindow* own = command_window.windowHandle();
    for (const QWindow* w = focus; w != nullptr; w = w->transientParent()) {
        if (w == own) {
            return true;
        }
    }
    for (const QWidget* w = widget_of(focus); w != nullptr; w = w->parentWidget()) {
        if (w == &command_window) {
            return true;
        }
    }
    return false;
}

void gain(CommandWindowView& window, framework::AppContext& context) {
    (void)window.reset_after_absence();
    (void)window::restore_ordered_out(window, context);
    const bool pinned = is_pinned(context.globals());
    if (!pinned) {
        window::window_system(context)->keep_above(window, true);
    }
    if (window.search_field()->text().isEmpty()) {
        window.refresh_entries();
    }
    if (window.record().lock_view == nullptr && !pending_pairing_text(context.globals())) {
        window.close_menu();
        // Item details, forms and new items open in this window alone, so no other window of
        // theirs needs closing here.
        window.focus_current_view();
        window.refresh();
    }
}

void lose(CommandWindowView& window, framework::AppContext& context, QWindow* focus) {
    switch (front_window(focus, window)) {
        case FrontWindow::Command:
            return;
        case FrontWindow::OtherOfOurs:
            // Above ordinary windows it could not sink beneath one; the next activation puts it
            // back above. Under a menu of ours it stays as it is.
            if (QWidget* front = widget_of(focus);
                front != nullptr && stacked_by_window_manager(*front)) {
                const auto system = window::window_system(context);
                system->keep_above(window, false);
                system->place_below(window, *front);
            }
            return;
        case FrontWindow::None:
            break;
    }
    CommandWindow& record = window.record();
    record.hidden_at = context.scheduler().now();
    if (is_pinned(context.globals())) {
        return;
    }
    // The quick-unlock dialog, or the request about to show it, takes the foreground briefly.
    if (record.lock_view != nullptr && record.lock_view->keeps_window_open()) {
        return;
    }
    if (pending_pairing_text(context.globals())) {
        return;
    }
    window.hide_command_window();
}

}  // namespace

FrontWindow front_window(const QWindow* focus, const QWidget& command_window) {
    if (focus == nullptr) {
        return FrontWindow::None;
    }
    return owned_by(focus, command_window) ? FrontWindow::Command : FrontWindow::OtherOfOurs;
}

void on_command_window_activation(CommandWindowView& window, framework::AppContext& context,
                                  bool active, QWindow* focus) {
    if (active) {
        gain(window, context);
    } else {
        lose(window, context, focus);
    }
}

}  // namespace vorlamen::command
