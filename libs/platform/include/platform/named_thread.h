#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace vorlamen::platform {

// Linux keeps at most 15 bytes of a thread's name (16 with the terminating zero).
inline constexpr std::size_t max_thread_name_bytes = 15;

// Starts a detached thread named `name` that runs `body` to its end; the name is set before
// `body` starts, so `body` always runs under it, and is in place when this returns. A name longer
// than `max_thread_name_bytes` or holding a zero byte gives std::errc::invalid_argument and starts
// nothing; a thread the system cannot create gives its error
// (std::errc::resource_unavailable_try_again when out of threads) and `body` is destroyed unrun.
[[nodiscard]] std::expected<void, std::error_code> start_named_thread(
    std::string name, std::move_only_function<void()> body) noexcept;
// The same, but the thread is handed back to be joined: the caller must join or detach it
// before the returned object goes.
[[nodiscard]] std::expected<std::thread, std::error_code> start_joinable_named_thread(
    std::string name, std::move_only_function<void()> body) noexcept;

}  // namespace vorlamen::platform
