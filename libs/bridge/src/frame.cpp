/*
 * Reads and writes frames made of a 32-bit little-endian byte count and a body of that length. One
 * reader serves sockets and file descriptors through a Receive callback. It yields a body, nothing
 * when the stream ends between two frames, or a FrameError. Both directions refuse a body larger
 * than max_frame_bytes.
 */
#include "bridge/frame.h"

#include <unistd.h>

#include <cerrno>
#include <functional>

namespace vorlamen::bridge {
namespace {

FrameError io_error(std::error_code error) {
    // The socket layer reports a send that took nothing as an I/O error of its own.
    if (error == std::errc::io_error) {
        return {FrameError::Kind::WriteZero, {}};
    }
    return {FrameError::Kind::Io, error};
}

// Takes up to `out.size()` bytes as they arrive: how many, 0 at the end of the stream.
using Receive = std::function<std::expected<std::size_t, std::error_code>(std::span<std::uint8_t>)>;

// Fills `out` whole. False when the stream ended first (`got` says after how many bytes).
std::expected<bool, FrameError> receive_exactly(const Receive& receive, std::span<std::uint8_t> out,
                                                std::size_t& got) {
    got = 0;
    // One receive may bring fewer bytes than asked for, so the rest is asked for again. An empty
    // `out` never calls `receive`, so a body of size 0 is complete at once and isn't taken for the
    // end of the stream.
    while (got < out.size()) {
        const auto n = receive(out.subspan(got));
        if (!n) {
            return std::unexpected(FrameError{FrameError::Kind::Io, n.error()});
        }
        if (*n == 0) {
            return false;
        }
        got += *n;
    }
    return true;
}

std::expected<std::optional<vault::Bytes>, FrameError> read_frame_from(const Receive& receive) {
    std::array<std::uint8_t, frame_header_bytes> header{};
    std::size_t got = 0;
    const auto whole = receive_exactly(receive, header, got);
    if (!whole) {
        return std::unexpected(whole.error());
    }
    if (!*whole) {
        // An end before the first header byte is an orderly close; an end after one to three
        // bytes, or inside the body, is an error.
        if (got == 0) {
            return std::nullopt;
        }
        return std::unexpected(FrameError{FrameError::Kind::UnexpectedEnd, {}});
    }
    // The lowest byte comes first: 2C 01 00 00 gives 0x2C + (1 << 8) = 300. Each byte is widened
    // to unsigned before its shift, so a high top byte doesn't reach the sign bit of an int.
    const std::uint32_t size = static_cast<std::uint32_t>(header[0]) |
                               (static_cast<std::uint32_t>(header[1]) << 8) |
                               (static_cast<std::uint32_t>(header[2]) << 16) |
                               (static_cast<std::uint32_t>(header[3]) << 24);
    // Checked before the allocation, or four bytes from the peer could ask for almost 4 GiB.
    if (size > max_frame_bytes) {
        return std::unexpected(FrameError{FrameError::Kind::TooLarge, {}});
    }
    vault::Bytes body(size);
    const auto full = receive_exactly(receive, body, got);
    if (!full) {
        return std::unexpected(full.error());
    }
    if (!*full) {
        return std::unexpected(FrameError{FrameError::Kind::UnexpectedEnd, {}});
    }
    return body;
}

}  // namespace

std::string describe(const FrameError& error) {
    switch (error.kind) {
        case FrameError::Kind::TooLarge:
            return "message is too large";
        case FrameError::Kind::UnexpectedEnd:
            return "unexpected end of file";
        case FrameError::Kind::WriteZero:
            return "write zero";
        case FrameError::Kind::Io:
            break;
    }
    return error.io.message();
}

// The reverse of the reader's sum: 300 becomes 44, 1, 0, 0, as each cast keeps the low eight bits.
std::array<std::uint8_t, frame_header_bytes> frame_header(std::uint32_t size) noexcept {
    return {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
}

std::expected<std::optional<vault::Bytes>, FrameError> read_frame(
    platform::LocalConnection& socket) {
    return read_frame_from(
        [&socket](std::span<std::uint8_t> out) { return socket.receive_some(out); });
}

std::expected<std::optional<vault::Bytes>, FrameError> read_descriptor_frame(int fd) {
    return read_frame_from(
        [fd](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::error_code> {
            while (true) {
                const ssize_t n = ::read(fd, out.data(), out.size());
                if (n >= 0) {
                    return static_cast<std::size_t>(n);
                }
                // EINTR means that a signal came before any data, so the read is repeated instead
                // of failing the frame.
                if (errno != EINTR) {
                    return std::unexpected(std::error_code(errno, std::generic_category()));
                }
            }
        });
}

std::expected<void, FrameError> write_frame(platform::LocalConnection& socket,
                                            vault::ByteView body) {
    // Checked before the size is narrowed to 32 bits and before anything is sent, so a refused
    // body leaves the stream usable.
    if (body.size() > max_frame_bytes) {
        return std::unexpected(FrameError{FrameError::Kind::TooLarge, {}});
    }
    const auto header = frame_header(static_cast<std::uint32_t>(body.size()));
    if (auto sent = socket.send_all(header); !sent) {
        return std::unexpected(io_error(sent.error()));
    }
    // The second of two separate sends: if it fails, the peer has a header without its whole body,
    // and the stream can't carry another frame.
    if (auto sent = socket.send_all(body); !sent) {
        return std::unexpected(io_error(sent.error()));
    }
    return {};
}

}  // namespace vorlamen::bridge
