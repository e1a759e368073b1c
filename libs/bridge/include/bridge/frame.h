#pragma once

// The frames of the bridge socket, the same in both directions and in both programs: a 4-byte
// little-endian body length, then that many bytes of UTF-8 JSON. The length is checked before a
// byte of the body is read or allocated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

#include "platform/local_socket.h"
#include "vault/base/bytes.h"

namespace vorlamen::bridge {

// Largest body, inclusive: 1 MiB. A longer one is never read and never written.
inline constexpr std::size_t max_frame_bytes = 1048576;
inline constexpr std::size_t frame_header_bytes = 4;

struct FrameError {
    enum class Kind : std::uint8_t {
        TooLarge,       // "message is too large"
        UnexpectedEnd,  // "unexpected end of file": the stream ended inside a frame
        WriteZero,      // "write zero": a send took no byte
        Io,             // the socket's error (a time-out included)
    };
    Kind kind = Kind::Io;
    std::error_code io;  // Io only

    friend bool operator==(const FrameError&, const FrameError&) = default;
};

// The error's display text; names no byte of a frame.
[[nodiscard]] std::string describe(const FrameError& error);

// The header of a body of `size` bytes (`size` at most `max_frame_bytes`).
[[nodiscard]] std::array<std::uint8_t, frame_header_bytes> frame_header(
    std::uint32_t size) noexcept;

// One frame's body; none when the stream ended cleanly before its first byte. A header that
// announces more than `max_frame_bytes` gives TooLarge with no body byte read; a stream that ends
// inside the header or the body gives UnexpectedEnd; a receive error (the receive time-out
// included) gives Io. The body buffer is allocated once, at its exact size. A zero-length body
// comes back empty.
[[nodiscard]] std::expected<std::optional<vault::Bytes>, FrameError> read_frame(
    platform::LocalConnection& socket);

// The same reading rule over any readable descriptor (a pipe, a file, a socket), with read(2);
// interrupted reads are retried. The native host reads the browser's standard input with it.
[[nodiscard]] std::expected<std::optional<vault::Bytes>, FrameError> read_descriptor_frame(int fd);

// Writes one frame: the header, then the body, each whole. A body over `max_frame_bytes` gives
// TooLarge and writes nothing. The caller holds the connection's writer lock, so that nothing
// else is written between the two.
[[nodiscard]] std::expected<void, FrameError> write_frame(platform::LocalConnection& socket,
                                                          vault::ByteView body);

}  // namespace vorlamen::bridge
