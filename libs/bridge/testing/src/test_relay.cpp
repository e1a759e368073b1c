// Copies frames between standard input and output and the bridge socket, as the native host
// will: `bridge_test_relay SOCKET`. Ends when the socket ends (status 0) or cannot be reached
// (status 1); the end of standard input shuts the socket's sending side.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "bridge/frame.h"

namespace {

using vorlamen::bridge::max_frame_bytes;

// Loops because a read may return fewer bytes than asked. `ended` becomes true only when the input
// ends before the first byte: with 2 of 4 header bytes read, the result is false and `ended` stays
// as it was.
bool read_all(int fd, std::uint8_t* data, std::size_t size, bool& ended) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n == 0) {
            ended = got == 0;
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A write may take part of the data: if 4 of 10 bytes go out, the pointer moves by 4 and 6 remain.
// A result of 0 counts as failure, so the loop can't spin.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: bridge_test_relay SOCKET\n", stderr);
        return 2;
    }
    auto socket = vorlamen::platform::connect_local(argv[1]);
    if (!socket) {
        return 1;
    }
    auto reader = socket->duplicate();
    if (!reader) {
        return 1;
    }
    std::thread from_stdin([&socket] {
        std::vector<std::uint8_t> body;
        while (true) {
            std::array<std::uint8_t, 4> header{};
            bool ended = false;
            if (!read_all(STDIN_FILENO, header.data(), header.size(), ended)) {
                break;
            }
            // The length is little-endian: 04 01 00 00 means 260. The top byte is cast before its
            // shift, as 0x80 or more would not fit a signed int.
            const std::uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) |
                                       (static_cast<std::uint32_t>(header[3]) << 24);
            // Checked before the resize, so a header alone can't cause a huge allocation.
            if (size > max_frame_bytes) {
                break;
            }
            body.resize(size);
            if (size > 0 && !read_all(STDIN_FILENO, body.data(), size, ended)) {
                break;
            }
            if (!vorlamen::bridge::write_frame(*socket, body)) {
                break;
            }
        }
        ::shutdown(socket->fd(), SHUT_WR);
    });
    // Detached because it may still be blocked on standard input when the socket ends; joining
    // would hang.
    from_stdin.detach();
    while (true) {
        auto frame = vorlamen::bridge::read_frame(*reader);
        if (!frame || !*frame) {
            break;
        }
        const auto header =
            vorlamen::bridge::frame_header(static_cast<std::uint32_t>((*frame)->size()));
        if (!write_all(STDOUT_FILENO, header.data(), header.size()) ||
            !write_all(STDOUT_FILENO, (*frame)->data(), (*frame)->size())) {
            break;
        }
    }
    // Skips destructors, since the detached thread may still be using `socket`. No output is lost:
    // write_all writes straight to the descriptor, without a stdio buffer.
    std::_Exit(0);
}
