#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vorlamen::platform {
namespace {

int write_end = -1;  // read by the handler; set once before any handler is installed

extern "C" void on_termination_signal(int signal_number) {
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a wake-up; the loop needs no second one.
    (void)::write(write_end, &byte, 1);
    errno = saved_errno;
}

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::expected<int, std::error_code> install() noexcept {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        return std::unexpected(last_error());
    }
    write_end = ends[1];
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT}) {
        if (::sigaction(signal_number, &action, nullptr) != 0) {
            return std::unexpected(last_error());
        }
    }
    return ends[0];
}

}  // namespace

std::expected<int, std::error_code> termination_signal_fd() noexcept {
    static const std::expected<int, std::error_code> result = install();
    return result;
}

bool drain_termination_signals(int fd) noexcept {
    bool any = false;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return any;  // empty (EAGAIN), closed, or failed: nothing more to read now
    }
}

}  // namespace vorlamen::platform
