/*
 * Stream sockets bound to file system paths: listening, connecting, transferring bytes and waking
 * a blocked listener. A listener is made by binding a path, waits for either a connection or a
 * wake signal, and then accepts a connection. Each descriptor is owned by a UniqueFd from the
 * moment it is created, so early returns close it. Failures come back as error codes taken from
 * errno, and interrupted transfers and waits are restarted. Descriptors are created close-on-exec,
 * so programs started later do not inherit them.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vorlamen::platform {
namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

std::expected<sockaddr_un, std::error_code> address_of(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The spare byte keeps a terminating zero after the longest accepted path, since address
    // starts zeroed.
    static_assert(sizeof(address.sun_path) == max_local_socket_path_bytes + 1);
    if (text.size() > max_local_socket_path_bytes || text.empty() ||
        text.find('\0') != std::string::npos) {
        return std::unexpected(std::make_error_code(std::errc::filename_too_long));
    }
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

std::expected<void, std::error_code> set_timeout(int fd, int option,
                                                 std::chrono::milliseconds timeout) {
    // 1500 ms becomes 1 s and 500000 us. Negative values are raised to 0, which the kernel takes
    // as no timeout at all.
    const auto count = std::max<std::int64_t>(timeout.count(), 0);
    timeval value{};
    value.tv_sec = static_cast<time_t>(count / 1000);
    value.tv_usec = static_cast<suseconds_t>((count % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) != 0) {
        return std::unexpected(last_error());
    }
    return {};
}

std::expected<UniqueFd, std::error_code> new_socket() {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return std::unexpected(last_error());
    }
    return fd;
}

}  // namespace

// -1 marks an empty owner, so the moved-from object's destructor closes nothing.
UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // A self-move would otherwise close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The kernel records these credentials when the connection is set up, so they do not follow a
// later change of the peer's user.
std::expected<uid_t, std::error_code> LocalConnection::peer_uid() const noexcept {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::unexpected(last_error());
    }
    return credentials.uid;
}

// Both descriptors refer to the same socket: timeouts set or a shutdown made through one apply to
// the other, but the connection stays open until both are closed.
std::expected<LocalConnection, std::error_code> LocalConnection::duplicate() const noexcept {
    UniqueFd copy(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy.valid()) {
        return std::unexpected(last_error());
    }
    return LocalConnection(std::move(copy));
}

std::expected<void, std::error_code> LocalConnection::set_receive_timeout(
    std::chrono::milliseconds timeout) noexcept {
    return set_timeout(fd_.get(), SO_RCVTIMEO, timeout);
}

std::expected<void, std::error_code> LocalConnection::set_send_timeout(
    std::chrono::milliseconds timeout) noexcept {
    return set_timeout(fd_.get(), SO_SNDTIMEO, timeout);
}

std::expected<std::size_t, std::error_code> LocalConnection::receive_some(
    std::span<std::uint8_t> out) noexcept {
    // Returning early keeps 0 unambiguous for a non-empty buffer, where it means the peer has
    // finished sending.
    if (out.empty()) {
        return 0;
    }
    while (true) {
        const ssize_t n = ::recv(fd_.get(), out.data(), out.size(), 0);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        // A receive timeout is not retried; it reaches the caller as EAGAIN.
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
}

// Ends both directions but keeps the descriptor open, so a thread blocked in recv on this socket,
// even through a duplicate, returns without the descriptor number being reused under it.
void LocalConnection::shutdown_both() noexcept {
    (void)::shutdown(fd_.get(), SHUT_RDWR);
}

// Has three outcomes: a byte, nullopt when the peer has closed its sending side, or an error.
std::expected<std::optional<std::uint8_t>, std::error_code> LocalConnection::read_byte() noexcept {
    std::uint8_t byte = 0;
    while (true) {
        const ssize_t n = ::recv(fd_.get(), &byte, 1, 0);
        if (n == 1) {
            return byte;
        }
        if (n == 0) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
}

// Loops because send may take only part of the data. After an error some bytes may already have
// gone out, and the count is not reported, so the stream cannot simply be resumed. A send timeout
// limits each send call, not the whole loop.
std::expected<void, std::error_code> LocalConnection::send_all(
    std::span<const std::uint8_t> bytes) noexcept {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end
        // the process; with it the caller gets EPIPE.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        if (n == 0) {
            // No progress and no errno to report; continuing could loop forever.
            return std::unexpected(std::make_error_code(std::errc::io_error));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<WakeSignal, std::error_code> WakeSignal::create() noexcept {
    // Nonblocking, so that wake gets EAGAIN from a full counter instead of hanging.
    UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd.valid()) {
        return std::unexpected(last_error());
    }
    return WakeSignal(std::move(fd));
}

void WakeSignal::wake() const noexcept {
    const std::uint64_t one = 1;
    // The counter only grows; a full counter already wakes every wait.
    while (::write(fd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Leaves the signal's counter unread, so once woken, later waits on the same signal also return
// Woken at once.
std::expected<LocalListener::Ready, std::error_code> LocalListener::wait(
    const WakeSignal& wake) const noexcept {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
    while (true) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        // Tested first, so a wake wins over connections that are already pending.
        if (fds[1].revents != 0) {
            return Ready::Woken;
        }
        // Error flags count as well as POLLIN; the accept that follows then reports the error.
        if (fds[0].revents != 0) {
            return Ready::Connection;
        }
    }
}

std::expected<LocalConnection, std::error_code> LocalListener::accept() const noexcept {
    while (true) {
        UniqueFd fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (fd.valid()) {
            return LocalConnection(std::move(fd));
        }
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
}

// bind creates the socket file and fails with EADDRINUSE if the path exists, so a leftover file
// has to be removed first, as remove_socket_file does.
std::expected<LocalListener, std::error_code> listen_local(const std::filesystem::path& path,
                                                           std::optional<int> backlog) noexcept {
    const auto address = address_of(path);
    if (!address) {
        return std::unexpected(address.error());
    }
    auto fd = new_socket();
    if (!fd) {
        return std::unexpected(fd.error());
    }
    if (::bind(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd->get(), backlog.value_or(SOMAXCONN)) != 0) {
        // The error is read before fd's destructor runs, as close could change errno.
        return std::unexpected(last_error());
    }
    return LocalListener(std::move(*fd));
}

std::expected<LocalConnection, std::error_code> connect_local(
    const std::filesystem::path& path) noexcept {
    const auto address = address_of(path);
    if (!address) {
        return std::unexpected(address.error());
    }
    auto fd = new_socket();
    if (!fd) {
        return std::unexpected(fd.error());
    }
    while (::connect(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
           0) {
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
    return LocalConnection(std::move(*fd));
}

// A file that is already gone counts as success, so this can be called before the first listen.
std::expected<void, std::error_code> remove_socket_file(
    const std::filesystem::path& path) noexcept {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace vorlamen::platform
