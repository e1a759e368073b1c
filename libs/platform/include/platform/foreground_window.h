#pragma once

// Which process owns the window the desktop has in front.

#include <sys/types.h>

#include <memory>
#include <optional>

namespace vorlamen::platform {

class ForegroundWindow {
  public:
    virtual ~ForegroundWindow() = default;

    // The process id of the window in front, or none when it cannot be told: no window in
    // front, a window that names no process (or process 0), or one whose process runs on
    // another machine. One thread at a time.
    [[nodiscard]] virtual std::optional<pid_t> foreground_process() = 0;
};

// The active window of the X server of `$DISPLAY` (`_NET_ACTIVE_WINDOW`, else the top-level
// window holding the input focus) and its `_NET_WM_PID`, on a connection of its own opened
// here. Without an X server to connect to, its answer is always none.
[[nodiscard]] std::unique_ptr<ForegroundWindow> open_foreground_window();

}  // namespace vorlamen::platform
