#pragma once

// How long the desktop has seen no input (mouse or keyboard, in any program).

#include <chrono>
#include <memory>
#include <optional>

namespace vorlamen::platform {

class IdleSource {
  public:
    virtual ~IdleSource() = default;
    // The desktop's idle time, or none when this session cannot tell.
    [[nodiscard]] virtual std::optional<std::chrono::milliseconds> idle_time() = 0;
};

// The X11 screen-saver extension's idle time, in an X11 session only: `XDG_SESSION_TYPE` is
// "x11" or unset, `DISPLAY` opens and the server has MIT-SCREEN-SAVER. Anywhere else (Wayland,
// no display, a malformed `DISPLAY`) its answer is none. The display is opened once, on first
// use; call it from one thread.
[[nodiscard]] std::unique_ptr<IdleSource> system_idle_time();

}  // namespace vorlamen::platform
