// The native host's relay after the start, both ways, over a socket pair and pipes fed with the
// input: the application's bytes relayed to the browser's output, and the browser's bytes pumped
// to the application's socket. What comes out each way is the input's leading complete frames
// (a four-byte little-endian length up to 1 MiB, then that many bytes), unchanged and in order,
// as a plain reading of the format written here finds them; the relay to the browser ends with 0
// exactly when its input ends between frames, and the pump shuts the socket down when it stops.
//
// Input: the application's part's length (two bytes, little-endian) and that part, then the
// browser's part to the end.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "native_host/host.h"
#include "platform/local_socket.h"

namespace {

using namespace vorlamen;
using fuzz::require;

// Parts stay small enough for the application's bytes to fit the socket before the host reads.
constexpr std::size_t max_part = 16 * 1024;

struct Frames {
    std::string whole;   // the leading complete frames, headers included
    bool clean = false;  // the input ends right after them
};

Frames frames_of(std::string_view bytes) {
    Frames frames;
    std::size_t at = 0;
    while (true) {
        if (at == bytes.size()) {
            frames.clean = true;
            return frames;
        }
        if (bytes.size() - at < 4) {
            return frames;
        }
        const auto byte = [&](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + i]));
        };
        const std::size_t length = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
        if (length > 1048576 || bytes.size() - at - 4 < length) {
            return frames;
        }
        frames.whole.append(bytes.substr(at, 4 + length));
        at += 4 + length;
    }
}

std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::signal(SIGPIPE, SIG_IGN);
    fuzz::FuzzInput input(data, size);
    const std::size_t length = input.byte() | (std::size_t{input.byte()} << 8);
    const std::string app_part(fuzz::FuzzInput::as_text(input.bytes(length)));
    const std::string browser_part(input.rest_text());
    if (app_part.size() > max_part || browser_part.size() > max_part) {
        return 0;
    }

    // Application to browser.
    {
        int pair[2];
        int out[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return 0;
        }
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(pair[0]);
            ::close(pair[1]);
            return 0;
        }
        platform::LocalConnection app{platform::UniqueFd(pair[0])};
        platform::LocalConnection host{platform::UniqueFd(pair[1])};
        require(
            app.send_all({reinterpret_cast<const std::uint8_t*>(app_part.data()), app_part.size()})
                .has_value());
        app.shutdown_both();
        // The browser reads as the host writes, so no buffer fills up.
        std::string relayed;
        std::thread browser([fd = out[0], &relayed] { relayed = read_all(fd); });
        const int status = native_host::relay_to_browser(host, out[1]);
        ::close(out[1]);
        browser.join();
        ::close(out[0]);
        const Frames expected = frames_of(app_part);
        require(relayed == expected.whole);
        require(status == (expected.clean ? 0 : 1));
    }

    // Browser to application.
    {
        int pair[2];
        int in[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return 0;
        }
        if (::pipe2(in, O_CLOEXEC) != 0) {
            ::close(pair[0]);
            ::close(pair[1]);
            return 0;
        }
        platform::LocalConnection app{platform::UniqueFd(pair[0])};
        platform::LocalConnection host{platform::UniqueFd(pair[1])};
        std::thread writer([fd = in[1], &browser_part] {
            std::size_t at = 0;
            while (at < browser_part.size()) {
                const ssize_t n = ::write(fd, browser_part.data() + at, browser_part.size() - at);
                if (n <= 0) {
                    break;
                }
                at += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        // The application reads as the host sends: many small frames fill a socket's buffer.
        std::string pumped;
        std::thread reader([&app, &pumped] {
            std::uint8_t buffer[4096];
            while (true) {
                const auto n = app.receive_some(buffer);
                if (!n || *n == 0) {
                    break;
                }
                pumped.append(reinterpret_cast<const char*>(buffer), *n);
            }
        });
        native_host::pump_to_app(in[0], host);
        ::close(in[0]);
        writer.join();
        reader.join();
        require(pumped == frames_of(browser_part).whole);
    }
    return 0;
}
