/*
 * Keeps a list, held as an application global, of the windows moved out of view. Both writers copy
 * the list, change the copy and set it back whole, which is what tells observers; the query only
 * reads.
 */
#include "window/ordered_out.h"

#include <algorithm>

namespace vorlamen::window {

void order_out_window(QWidget& window, framework::AppContext& context, bool minimise) {
    framework::AppGlobals& globals = context.globals();
    OrderedOut next;
    if (const OrderedOut* current = globals.find<OrderedOut>()) {
        next = *current;
    }
    std::erase_if(next.windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    // The window is compared by address, so ordering it out twice keeps its first place in the
    // list.
    if (std::find(next.windows.begin(), next.windows.end(), &window) == next.windows.end()) {
        next.windows.emplace_back(&window);
    }
    if (minimise) {
        window.showMinimized();
    } else {
        window.hide();
    }
    // Set after the window has left the screen, so observers find it already out of view.
    globals.set(std::move(next));
}

bool ordered_out_contains(const QWidget& window, const framework::AppContext& context) {
    const OrderedOut* current = context.globals().find<OrderedOut>();
    if (current == nullptr) {
        return false;
    }
    return std::any_of(current->windows.begin(), current->windows.end(),
                       [&window](const QPointer<QWidget>& w) { return w.data() == &window; });
}

bool restore_ordered_out(const QWidget& window, framework::AppContext& context) {
    if (!ordered_out_contains(window, context)) {
        return false;
    }
    framework::AppGlobals& globals = context.globals();
    // The dereference relies on the check above, which is true only with the global installed.
    OrderedOut next = *globals.find<OrderedOut>();
    std::erase_if(next.windows,
                  [&window](const QPointer<QWidget>& w) { return w.data() == &window; });
    globals.set(std::move(next));
    return true;
}

}  // namespace vorlamen::window
