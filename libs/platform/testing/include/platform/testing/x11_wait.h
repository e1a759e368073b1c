#pragma once

#include <chrono>

namespace vorlamen::platform::testing {

// The bound of every wait in the X11 checks for what the X server, a window manager or a program
// they drive reports: a window mapped or active, a press delivered, a thread started. A wait ends
// as soon as its condition holds, so the bound is reached only by a failing check; it is set for
// a machine busy on every core running sanitised builds.
inline constexpr std::chrono::seconds x11_wait_bound{90};
inline constexpr int x11_wait_bound_ms =
    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(x11_wait_bound).count());

}  // namespace vorlamen::platform::testing
