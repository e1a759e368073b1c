#pragma once

#include <sys/types.h>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/entry/command_line.h"
#include "framework/app_context.h"
#include "framework/channel.h"
#include "framework/foreground_task.h"
#include "platform/foreground_window.h"

// Bringing the application forward: the command window when it exists, else another of its
// windows, else the window it starts with. Main thread.
namespace vorlamen::shell {

// An X server time in milliseconds of the user's input that asks for a window, or
// `no_user_time` when the request came from elsewhere (another copy of the program).
inline constexpr std::uint32_t no_user_time = 0;

// Hands the user's call to a browser whose window is in front, so that its extension opens its
// own popup instead. Filled by the browser bridge; while it is absent nothing is handed over.
class PopupRequester {
  public:
    virtual ~PopupRequester() = default;
    // Asks the extensions connected from process `browser_process` to open their popup: true
    // when at least one took the request.
    [[nodiscard]] virtual bool request_popup(pid_t browser_process) = 0;
};

// The global holding the popup hand-off (null: none).
struct PopupRequesterGlobal {
    std::shared_ptr<PopupRequester> requester;
};

// The global telling which process owns the window in front (null: always unknown).
struct ForegroundWindowGlobal {
    std::shared_ptr<platform::ForegroundWindow> window;
};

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
// `user_time` is the time of the input that asked for it, which the window manager weighs when
// it decides to give the window the focus.
void reveal_command_window(framework::AppContext& context, std::uint32_t user_time = no_user_time);

// Brings `window` forward where it is: takes it back from `OrderedOut`, shows, raises and
// activates it, with `user_time` as above. Does nothing more once the window goes.
void bring_window_forward(QWidget& window, framework::AppContext& context,
                          std::uint32_t user_time = no_user_time);

// Brings the application forward from a request of the user (the tray, the menu, another copy
// of the program): `reveal_command_window`.
void show_app(framework::AppContext& context);

// The common answer to the user calling the application up (the global shortcut, a later copy
// started with "--toggle"): hides the application when it is in front (the process in front is
// this one, or cannot be told while one of its windows is active); else, when another process
// is in front and `PopupRequesterGlobal` takes the request for it, nothing more; else clears
// `ForegroundContext` and runs `reveal_command_window` with `user_time`.
void toggle_app(framework::AppContext& context, std::uint32_t user_time = no_user_time);

// Acts on one request of a later copy: `Show` runs `show_app`, `Toggle` runs `toggle_app`,
// `Hidden` does nothing.
void answer_instance_request(framework::AppContext& context, InstanceRequest request);

// Reads `requests` on the main thread, in order, answering each with `answer_instance_request`,
// until the channel closes or `owner` goes.
[[nodiscard]] framework::ForegroundTask watch_instance_requests(
    framework::AppContext& context, framework::Receiver<InstanceRequest> requests, QObject* owner);

// The window a prompt of the application belongs on: the active window when it is one of
// `app_windows`, else the command window, else the first of `app_windows`; null when there is
// none. Never the toast window.
[[nodiscard]] QWidget* alert_window(const framework::AppGlobals& globals);

}  // namespace vorlamen::shell
