#pragma once

// Opening a window that stands on its own beside the command window (the import, export and
// feedback windows): its size centred on the primary screen, then moved to the pointer's
// monitor, counted among the standalone windows, and `return_to` brought back when it goes.

#include <QPoint>
#include <QRect>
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

// Registers `window` as one that keeps the system frame, decorates it as every new window
// (`decorate_new_window`, in the task bar), gives it the
// options' title and minimum, the size centred in the primary screen's available area, places it
// on the pointer's monitor, adds it to `Standalone`, and shows and activates it. Whenever it
// grows past its screen's available area it moves up and left (`position_inside`). The window is
// deleted when closed; then `update_standalone` runs and `return_to`, when it still exists, is
// taken back from `OrderedOut`, shown and activated.
void open_standalone_window(QWidget& window, const StandaloneWindowOptions& options,
                            framework::AppContext& context, QWidget* return_to);

// The top left that keeps `frame` inside `area`, moving it up and left only as far as needed and
// never above or left of the area's top left (a frame larger than the area starts there).
[[nodiscard]] QPoint position_inside(const QRect& frame, const QRect& area);

// Brings nothing back when `window` goes (it closes because the vault locked, say).
void drop_return_window(QWidget& window);

}  // namespace vorlamen::window
