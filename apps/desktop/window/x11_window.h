#pragma once

#include <QRect>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "window/window_system.h"

namespace vorlamen::window {

// Every X11 call of the window area, over Qt's xcb connection. Each call does nothing when the
// application does not run on the xcb platform or a needed atom cannot be made.

// The most atoms read from the root window's `_NET_SUPPORTED`.
inline constexpr std::size_t max_supported_atoms = 4096;

// Whether the X server has a compositing manager: the selection `_NET_WM_CM_S<screen>` has an
// owner.
[[nodiscard]] bool x11_compositing_manager_running();

// Whether the root window's `_NET_SUPPORTED` lists `atom_name` (read up to
// `max_supported_atoms`); false when the property or the atom is missing.
[[nodiscard]] bool x11_supported(std::string_view atom_name);

// Adds `_NET_WM_STATE_SKIP_TASKBAR` and `_NET_WM_STATE_SKIP_PAGER` to the window's state
// (`skip`) or removes them. A window manager that handles the state owns it while the window is
// mapped, so the change is asked of it; otherwise the property itself changes, and a window
// manager reads it when it next maps the window.
void x11_set_skip_taskbar(QWidget& window, bool skip);

// Sets `_GTK_FRAME_EXTENTS` to `margin` on every side; 0 or less removes it.
void x11_set_frame_extents(QWidget& window, int margin);

// Sets the XShape input region of the window to `rects`.
void x11_set_input_region(QWidget& window, const std::vector<QRect>& rects);

// Sets `_KDE_NET_WM_BLUR_BEHIND_REGION` to `rects` (x, y, width, height each); none deletes it.
void x11_set_blur_region(QWidget& window, const std::vector<QRect>& rects);

// Restacks `window` directly beneath `above`: through the window manager's
// `_NET_RESTACK_WINDOW` when it announces one, else by configuring the window itself.
void x11_place_below(QWidget& window, QWidget& above);

// Adds `_NET_WM_STATE_ABOVE` to the window's state (`above`) or removes it, as
// `x11_set_skip_taskbar` does.
void x11_keep_above(QWidget& window, bool above);

// Asks for `window` to become the active window, at X server time `user_time` (0: the current
// time) of the input that asked for it. Where the window manager announces `_NET_ACTIVE_WINDOW`,
// the request goes to it as a direct request of the user; without one the input focus is set
// with that time once the window is on screen. Qt's own request, which may be refused for its
// stale time, comes first; outside xcb it is the only one. A shown window that Qt still holds as
// its focus window from before it was hidden becomes the active widget window at once, since
// the focus coming back to it tells Qt nothing new.
void x11_activate(QWidget& window, std::uint32_t user_time);

// The window system of the X server Qt is connected to, asked once when made.
[[nodiscard]] std::unique_ptr<WindowSystem> make_x11_window_system();

}  // namespace vorlamen::window
