#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "framework/app_context.h"

// Bringing the application forward: the command window when it exists, else another of its
// windows, else the window it starts with. Main thread.
namespace vorlamen::shell {

// Opens the window the application starts with (the command window for an account on this
// device, else the authentication window). Installed by start-up; while it is absent or empty,
// bringing the application forward with no window to show does nothing.
struct OpenFirstWindow {
    std::function<void(framework::AppContext&)> open;
};

// Replaces `OpenFirstWindow` and notifies.
void set_open_first_window(framework::AppContext& context,
                           std::function<void(framework::AppContext&)> open);

// The application's windows that still exist, oldest first, hidden ones included: every window
// that took the application's chrome (`window::decorate_new_window`) or the standard frame
// (`register_standard_frame_window`). Never the toast window, menus or tooltips.
[[nodiscard]] std::vector<QWidget*> app_windows(const framework::AppGlobals& globals);

// Brings the application forward. With a command window: raises `ShowGeneration`, places it on
// the pointer's monitor for its 540-pixel content, takes it back from `OrderedOut`, shows and
// activates it. Without one: the first of `app_windows` the same way (placed on its own height,
// the counter untouched), or, when there is none, runs `OpenFirstWindow`.
void reveal_command_window(framework::AppContext& context);

// Brings the application forward from a request of the user (the tray, the menu, another copy
// of the program): `reveal_command_window`.
void show_app(framework::AppContext& context);

// The window a prompt of the application belongs on: the active window when it is one of
// `app_windows`, else the command window, else the first of `app_windows`; null when there is
// none. Never the toast window.
[[nodiscard]] QWidget* alert_window(const framework::AppGlobals& globals);

}  // namespace vorlamen::shell
