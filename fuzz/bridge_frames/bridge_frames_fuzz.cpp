// The bridge's frame reader over a socket fed with the input, then the handshake reader on
// every body it gives, and on the input itself: a body, the end or an error, never a crash; no
// body is longer than the limit, and a frame read is read again from its own bytes. The frames,
// the clean end and each kind of error are the ones a plain reading of the format finds.

#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>

#include "bridge/frame.h"
#include "bridge/handshake_frames.h"
#include "fuzz_check.h"

namespace {

using vorlamen::fuzz::require;
namespace bridge = vorlamen::bridge;
namespace platform = vorlamen::platform;

// Larger inputs would not fit the socket's buffer before the reader starts.
constexpr std::size_t max_input = 64 * 1024;

void read_body(std::string_view body) {
    const auto frame = bridge::read_extension_frame(body);
    if (!frame) {
        return;
    }
    // What was read stays what it was when read again in the keys' own order.
    std::string again;
    if (const auto* sealed = std::get_if<bridge::Sealed>(&*frame)) {
        again = bridge::write_app_frame(bridge::SealedReply{sealed->data});
        const auto reread = bridge::read_extension_frame(again);
        require(reread.has_value() && std::get<bridge::Sealed>(*reread) == *sealed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_body({reinterpret_cast<const char*>(data), size});
    if (size > max_input) {
        return 0;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return 0;
    }
    platform::LocalConnection writer{platform::UniqueFd(fds[0])};
    platform::LocalConnection reader{platform::UniqueFd(fds[1])};
    if (!writer.send_all({data, size})) {
        return 0;
    }
    writer.shutdown_both();
    // The frames as the format alone says: a four-byte little-endian length, then that many
    // bytes; the stream ends cleanly only between frames.
    std::size_t at = 0;
    while (true) {
        const auto frame = bridge::read_frame(reader);
        const std::size_t left = size - at;
        if (left == 0) {
            require(frame.has_value() && !frame->has_value());
            break;
        }
        if (left < 4) {
            require(!frame.has_value() &&
                    frame.error().kind == bridge::FrameError::Kind::UnexpectedEnd);
            break;
        }
        const std::size_t length = std::size_t{data[at]} | (std::size_t{data[at + 1]} << 8) |
                                   (std::size_t{data[at + 2]} << 16) |
                                   (std::size_t{data[at + 3]} << 24);
        if (length > bridge::max_frame_bytes) {
            require(!frame.has_value() && frame.error().kind == bridge::FrameError::Kind::TooLarge);
            break;
        }
        if (left - 4 < length) {
            require(!frame.has_value() &&
                    frame.error().kind == bridge::FrameError::Kind::UnexpectedEnd);
            break;
        }
        require(frame.has_value() && frame->has_value() && (*frame)->size() == length &&
                std::equal((*frame)->begin(), (*frame)->end(), data + at + 4));
        at += 4 + length;
        read_body({reinterpret_cast<const char*>((*frame)->data()), (*frame)->size()});
    }
    return 0;
}
