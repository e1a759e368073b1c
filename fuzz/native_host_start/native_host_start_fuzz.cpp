// The native host's wait for a start request over a pipe fed with the input as a stream of
// frames, with a launcher double: it launches exactly once when, and only when, some frame before
// the stream stops being readable is the start request once white space is removed, and ends with
// 1 otherwise; what it writes is app_unavailable, then app_starting only after a launch.
//
// An input that begins with "\xffPAD" and a four-byte little-endian count stands for the rest of
// it followed by that many spaces (at most a frame's bound and a header), so that a seed of a few
// bytes holds a frame at the 1 MiB bound, or one byte past it.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz_check.h"
#include "native_host/host.h"

namespace {

using vorlamen::fuzz::require;
namespace native_host = vorlamen::native_host;

constexpr std::size_t max_body = 1048576;

std::string frame_of(std::string_view body) {
    std::string frame(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        frame[i] = static_cast<char>((body.size() >> (8 * i)) & 0xff);
    }
    return frame + std::string(body);
}

// The property, written from the frame format alone.
bool holds_start_request(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::size_t length = static_cast<std::size_t>(data[at]) |
                                   (static_cast<std::size_t>(data[at + 1]) << 8) |
                                   (static_cast<std::size_t>(data[at + 2]) << 16) |
                                   (static_cast<std::size_t>(data[at + 3]) << 24);
        at += 4;
        if (length > max_body || size - at < length) {
            return false;
        }
        std::string kept;
        for (std::size_t i = at; i < at + length; ++i) {
            const char c = static_cast<char>(data[i]);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') {
                kept.push_back(c);
            }
        }
        if (kept == native_host::start_app_body) {
            return true;
        }
        at += length;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string padded;
    if (size >= 8 && std::string_view(reinterpret_cast<const char*>(data), 4) == "\xffPAD") {
        std::size_t count = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            count |= static_cast<std::size_t>(data[4 + i]) << (8 * i);
        }
        padded.assign(reinterpret_cast<const char*>(data) + 8, size - 8);
        padded.append(std::min(count, max_body + 4), ' ');
        data = reinterpret_cast<const std::uint8_t*>(padded.data());
        size = padded.size();
    }
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        return 0;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return 0;
    }
    // The writer stops early when the reader is done and closes its end.
    std::thread writer([fd = in[1], data, size] {
        std::size_t at = 0;
        while (at < size) {
            const ssize_t n = ::write(fd, data + at, size - at);
            if (n <= 0) {
                break;
            }
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    int launches = 0;
    const int status = native_host::wait_for_start(in[0], out[1], [&launches] {
        ++launches;
        return std::expected<void, std::error_code>();
    });
    ::close(in[0]);
    writer.join();
    ::close(out[1]);
    std::string written;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);

    const bool start = holds_start_request(data, size);
    require(launches == (start ? 1 : 0));
    require(status == (start ? 0 : 1));
    require(written == frame_of(native_host::app_unavailable_body) +
                           (start ? frame_of(native_host::app_starting_body) : ""));
    return 0;
}
