#pragma once

#include <expected>
#include <system_error>

namespace vorlamen::platform {

// SIGTERM and SIGINT, the way a Linux desktop and a terminal ask a program to end, turned into
// bytes on a pipe that an event loop can watch (the self-pipe: a signal handler may only write).
//
// The first call installs handlers for both signals that write one byte per signal into a
// non-blocking pipe and returns the pipe's reading end, non-blocking and close-on-exec; later
// calls return the same descriptor. A signal that arrives after the first call and before anyone
// reads stays in the pipe, so a loop that starts watching late still sees it. Fails with the
// system's error when the pipe or a handler cannot be set up; then the default actions stay.
[[nodiscard]] std::expected<int, std::error_code> termination_signal_fd() noexcept;

// Reads every byte waiting on `fd` without blocking. True when at least one signal was waiting.
bool drain_termination_signals(int fd) noexcept;

}  // namespace vorlamen::platform
