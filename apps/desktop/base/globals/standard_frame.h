#pragma once

#include <vector>

class QWidget;

namespace vorlamen {

// The windows drawn with the system's standard frame (square corners, no frame border) instead
// of the application's own rounded frameless one. Kept per thread; main thread in practice.

// Adds `window` to the list, first dropping windows that no longer exist. Adding one twice
// keeps one entry.
void register_standard_frame_window(QWidget* window);

// Whether `window` was registered and still exists.
[[nodiscard]] bool is_standard_frame_window(const QWidget* window);

// The application's own windows, whichever frame they have: each window opener notes its
// window (the chrome and the standard frame registration do). Noting one twice keeps its
// first place; windows that no longer exist are dropped.
void note_app_window(QWidget* window);

// The noted windows that still exist, oldest first, hidden ones included.
[[nodiscard]] std::vector<QWidget*> noted_app_windows();

// Whether taking the application off the screen takes the top-level `window` with it: false for
// a window no window manager manages, such as the tray icon Qt docks in an XEmbed tray, which
// stays for the click that brings the application back.
[[nodiscard]] bool hides_with_app(const QWidget& window);

}  // namespace vorlamen
