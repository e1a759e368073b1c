#pragma once

class QWidget;

namespace vorlamen {

// The windows drawn with the system's standard frame (square corners, no frame border) instead
// of the application's own rounded frameless one. Kept per thread; main thread in practice.

// Adds `window` to the list, first dropping windows that no longer exist. Adding one twice
// keeps one entry.
void register_standard_frame_window(QWidget* window);

// Whether `window` was registered and still exists.
[[nodiscard]] bool is_standard_frame_window(const QWidget* window);

}  // namespace vorlamen
