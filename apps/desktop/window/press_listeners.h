#pragma once

#include <QWidget>

#include "framework/app_context.h"

namespace vorlamen::window {

// Listeners for left presses on an area of a window that no child of the area took.

// A left press on `area` moves its window the window manager's way
// (`QWindow::startSystemMove`); without a window manager that can, nothing happens. Also notes
// the press as activity, as `note_press_activity` does.
void start_window_drag(QWidget& area, framework::AppContext& context);

// A left press on `area` sets `LastActivity` to now, so clicks count against the idle lock.
void note_press_activity(QWidget& area, framework::AppContext& context);

}  // namespace vorlamen::window
