/*
 * Forgets the held page at once, then takes the windows off the screen in a task queued with no
 * delay. Whether the command window is pinned is settled at the call, while the toast and the
 * windows to hide are looked up when the task runs.
 */
#include "shared/forward/hide_app.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <vector>

#include "base/globals/globals.h"
#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "window/ordered_out.h"
#include "window/toast.h"

namespace vorlamen::command::details {

std::optional<vault::Url> foreground_context(const framework::AppGlobals& globals) {
    const ForegroundContext* found = globals.find<ForegroundContext>();
    return found != nullptr ? found->url : std::nullopt;
}

void set_foreground_context(framework::AppContext& context, std::optional<vault::Url> url) {
    context.globals().set(ForegroundContext{std::move(url)});
}

void hide_app(framework::AppContext& context) {
    framework::AppGlobals& globals = context.globals();
    if (foreground_context(globals)) {
        set_foreground_context(context, std::nullopt);
    }
    const bool pinned = is_pinned(globals);
    context.scheduler()
        .after(std::chrono::nanoseconds(0), context.root(),
               [&context, pinned] {
                   // Stays null when there is no toast state, and then no window is exempted,
                   // since a listed widget is never null.
                   QWidget* toast = nullptr;
                   if (const auto* state = context.globals().find<window::ToastState>()) {
                       toast = state->window.data();
                   }
                   // Gathered before any is touched, as guarded pointers: minimising or hiding one
                   // window can run handlers that destroy another, whose entry then reads as null
                   // where a plain pointer would dangle.
                   std::vector<QPointer<QWidget>> shown;
                   for (QWidget* w : QApplication::topLevelWidgets()) {
                       if (w != toast && w->isVisible() && hides_with_app(*w)) {
                           shown.emplace_back(w);
                       }
                   }
                   for (const QPointer<QWidget>& w : shown) {
                       if (w.isNull()) {
                           continue;
                       }
                       if (pinned) {
                           w->showMinimized();
                       } else {
                           window::order_out_window(*w, context);
                       }
                   }
               })
        .detach();
    shell::update_standalone(context);
}

}  // namespace vorlamen::command::details
