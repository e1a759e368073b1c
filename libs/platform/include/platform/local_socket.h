#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace vorlamen::platform {

// Longest path an AF_UNIX socket address holds, without its terminating zero.
inline constexpr std::size_t max_local_socket_path_bytes = 107;

// A file descriptor closed when this object goes. Every descriptor made here is close-on-exec.
class UniqueFd {
  public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// One connected AF_UNIX stream socket.
class LocalConnection {
  public:
    explicit LocalConnection(UniqueFd fd) noexcept : fd_(std::move(fd)) {}

    // The user id of the process at the other end (SO_PEERCRED).
    [[nodiscard]] std::expected<uid_t, std::error_code> peer_uid() const noexcept;
    // A second descriptor of the same connection (close-on-exec), for a reader on another
    // thread than the writer.
    [[nodiscard]] std::expected<LocalConnection, std::error_code> duplicate() const noexcept;
    // Makes a later send give std::errc::resource_unavailable_try_again after `timeout` without
    // room; 0 waits for ever.
    [[nodiscard]] std::expected<void, std::error_code> set_send_timeout(
        std::chrono::milliseconds timeout) noexcept;
    // Makes a later read give std::errc::resource_unavailable_try_again after `timeout` without
    // data; 0 waits for ever.
    [[nodiscard]] std::expected<void, std::error_code> set_receive_timeout(
        std::chrono::milliseconds timeout) noexcept;
    // One byte, or none when the peer closed without sending one. Interrupted reads are retried.
    [[nodiscard]] std::expected<std::optional<std::uint8_t>, std::error_code> read_byte() noexcept;
    // Up to `out.size()` bytes as they arrive: how many were read, 0 when the peer has closed.
    // Interrupted reads are retried; an empty `out` reads nothing and gives 0.
    [[nodiscard]] std::expected<std::size_t, std::error_code> receive_some(
        std::span<std::uint8_t> out) noexcept;
    // Sends all of `bytes` (interrupted sends are retried; never raises SIGPIPE). A send that
    // takes no byte gives std::errc::io_error.
    [[nodiscard]] std::expected<void, std::error_code> send_all(
        std::span<const std::uint8_t> bytes) noexcept;
    // Ends both directions for every descriptor of this connection: a reader on a duplicate
    // wakes with the end of the stream. Errors (a peer already gone) are ignored.
    void shutdown_both() noexcept;

    [[nodiscard]] int fd() const noexcept { return fd_.get(); }

  private:
    UniqueFd fd_;
};

// Wakes a thread that waits in `LocalListener::wait` from any other thread (an eventfd).
class WakeSignal {
  public:
    // Gives the error when the system has no descriptor left.
    [[nodiscard]] static std::expected<WakeSignal, std::error_code> create() noexcept;
    // Wakes every current and later wait. Safe from any thread.
    void wake() const noexcept;
    [[nodiscard]] int fd() const noexcept { return fd_.get(); }

  private:
    explicit WakeSignal(UniqueFd fd) noexcept : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// A listening AF_UNIX stream socket bound at a path. The socket file stays when this goes.
class LocalListener {
  public:
    enum class Ready { Connection, Woken };

    explicit LocalListener(UniqueFd fd) noexcept : fd_(std::move(fd)) {}

    // Waits until a connection can be accepted or `wake` fires (then Woken, also when both are
    // ready). Interrupted waits are retried.
    [[nodiscard]] std::expected<Ready, std::error_code> wait(const WakeSignal& wake) const noexcept;
    // Accepts one connection without waiting for one.
    [[nodiscard]] std::expected<LocalConnection, std::error_code> accept() const noexcept;

  private:
    UniqueFd fd_;
};

// Binds and listens at `path`, with room for `backlog` connections not yet accepted (none: the
// system's largest). A path over `max_local_socket_path_bytes` gives
// std::errc::filename_too_long; something already at the path gives the bind error.
[[nodiscard]] std::expected<LocalListener, std::error_code> listen_local(
    const std::filesystem::path& path, std::optional<int> backlog = std::nullopt) noexcept;

// Connects to the socket at `path`.
[[nodiscard]] std::expected<LocalConnection, std::error_code> connect_local(
    const std::filesystem::path& path) noexcept;

// Removes the file at `path`; nothing there is fine.
[[nodiscard]] std::expected<void, std::error_code> remove_socket_file(
    const std::filesystem::path& path) noexcept;

}  // namespace vorlamen::platform
