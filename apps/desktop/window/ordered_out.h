#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "framework/app_context.h"

namespace vorlamen::window {

// The windows the application moved out of view (hidden, or minimised while pinned), in the
// order they went. Entries of windows that no longer exist are dropped when one is added.
struct OrderedOut {
    std::vector<QPointer<QWidget>> windows;
};

// Hides `window` (minimises it when `minimise`) and lists it in `OrderedOut`, notifying the
// global's observers. A window listed already is listed once.
void order_out_window(QWidget& window, framework::AppContext& context, bool minimise = false);

// Whether `OrderedOut` lists `window`; false when the global is not installed.
[[nodiscard]] bool ordered_out_contains(const QWidget& window,
                                        const framework::AppContext& context);

// Removes `window` from `OrderedOut` before it is shown again, notifying the global's
// observers, and answers true; answers false, notifying nobody, when it was not listed.
bool restore_ordered_out(const QWidget& window, framework::AppContext& context);

}  // namespace vorlamen::window
