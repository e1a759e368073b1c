#pragma once

// Opening a window that stands on its own beside the command window (the import, export and
// feedback windows): its size centred on the primary screen, then moved to the pointer's
// monitor, counted among the standalone windows, and `return_to` brought back when it goes.

#include <QSize>
#include <QWidget>

#include "framework/app_context.h"
#include "window/title_bar.h"

namespace vorlamen::window {

struct StandaloneWindowOptions {
    QSize size{480, 420};
    QSize minimum{400, 240};
    const char* title = window_title;
};

// Decorates `window` as every new window (`decorate_new_window`, in the task bar), gives it the
// options' title and minimum, the size centred in the primary screen's available area, places it
// on the pointer's monitor, adds it to `Standalone`, and shows and activates it. The window is
// deleted when closed; then `update_standalone` runs and `return_to`, when it still exists, is
// taken back from `OrderedOut`, shown and activated.
void open_standalone_window(QWidget& window, const StandaloneWindowOptions& options,
                            framework::AppContext& context, QWidget* return_to);

// Brings nothing back when `window` goes (it closes because the vault locked, say).
void drop_return_window(QWidget& window);

}  // namespace vorlamen::window
