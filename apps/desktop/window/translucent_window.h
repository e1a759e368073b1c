#pragma once

#include <QWidget>

#include "framework/app_context.h"

namespace vorlamen::window {

// Whether transparency effects are off: true unless a compositing manager runs and announces
// that it blurs behind a window's named region. With effects off, backgrounds stay opaque: an
// 80 % background over an unblurred desktop would be hard to read.
[[nodiscard]] bool transparency_off(framework::AppContext& context);

// Gives the frameless `window` a translucent background over a blurred backdrop when
// transparency effects are on; nothing otherwise or for a window without chrome.
void register_translucent_window(QWidget& window, framework::AppContext& context);

// Whether `window` keeps the system's standard frame (so its corners are square and rings
// around its content follow those).
[[nodiscard]] bool window_state_flag(const QWidget& window);

}  // namespace vorlamen::window
