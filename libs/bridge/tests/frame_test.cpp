/*
 * Sends length-prefixed frames over a connected pair of sockets, so what one end writes the other
 * end reads. A frame is a four-byte little-endian length followed by that many body bytes. Reading
 * has three outcomes, which the tests keep apart: a body, an empty optional when the stream ended
 * between frames, and a FrameError. Raw bytes sent past write_frame give headers and cuts that a
 * whole frame wouldn't have.
 */
#include "bridge/frame.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>
#include <vector>

#include "bridge/testing/socket_pair.h"

namespace vorlamen::bridge {
namespace {

using testing::socket_pair;

void send_raw(platform::LocalConnection& socket, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(socket.send_all(bytes).has_value());
}

TEST(Frame, RoundTripsEverySize) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, max_frame_bytes}) {
        SCOPED_TRACE(size);
        auto [a, b] = socket_pair();
        std::vector<std::uint8_t> body(size);
        for (std::size_t i = 0; i < size; ++i) {
            // 7 has no factor in common with 256, so the bytes take all 256 values before they
            // repeat, and a lost or shifted piece shows in the comparison. The first wrap is at i
            // = 37, where 259 becomes 3.
            body[i] = static_cast<std::uint8_t>(i * 7);
        }
        // A body larger than the socket buffers blocks its writer until the other end reads, so
        // writing needs a thread of its own. The jthread is declared after a, b and body and
        // therefore joins before they go away.
        std::jthread writer([&] { ASSERT_TRUE(write_frame(a, body).has_value()); });
        const auto read = read_frame(b);
        ASSERT_TRUE(read.has_value());
        // For size 0 this has to hold an empty body; an empty optional would mean the end of the
        // stream.
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ(**read, body);
    }
}

TEST(Frame, HeaderIsLittleEndian) {
    EXPECT_EQ(frame_header(0x00100000), (std::array<std::uint8_t, 4>{0, 0, 0x10, 0}));
    EXPECT_EQ(frame_header(0x01020304), (std::array<std::uint8_t, 4>{4, 3, 2, 1}));
}

TEST(Frame, RefusesALengthOverTheLimitBeforeItsBody) {
    auto [a, b] = socket_pair();
    auto header = frame_header(static_cast<std::uint32_t>(max_frame_bytes + 1));
    send_raw(a, {header.begin(), header.end()});
    // These two bytes are there to be found again: they must still be in the socket after the
    // refusal.
    send_raw(a, {0xaa, 0xbb});
    const auto read = read_frame(b);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, FrameError::Kind::TooLarge);
    EXPECT_EQ(describe(read.error()), "message is too large");
    std::array<std::uint8_t, 2> rest{};
    ASSERT_EQ(b.receive_some(rest).value(), 2u) << "no body byte was read";
    EXPECT_EQ(rest[0], 0xaa);
}

TEST(Frame, EndsOfStream) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool clean_end;
    };
    const Row rows[] = {
        {"nothing", {}, true},
        {"two header bytes", {5, 0}, false},
        {"three header bytes", {5, 0, 0}, false},
        {"a cut body", {5, 0, 0, 0, '{', '}'}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto [a, b] = socket_pair();
        if (!row.bytes.empty()) {
            send_raw(a, row.bytes);
        }
        // Bytes already sent stay readable; after them the reader meets the end of the stream
        // instead of waiting.
        a.shutdown_both();
        const auto read = read_frame(b);
        if (row.clean_end) {
            ASSERT_TRUE(read.has_value());
            EXPECT_FALSE(read->has_value());
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().kind, FrameError::Kind::UnexpectedEnd);
            EXPECT_EQ(describe(read.error()), "unexpected end of file");
        }
    }
}

TEST(Frame, WritesNothingTooLarge) {
    auto [a, b] = socket_pair();
    const std::vector<std::uint8_t> body(max_frame_bytes + 1, 'x');
    const auto written = write_frame(a, body);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, FrameError::Kind::TooLarge);
    // Without the shutdown the receive below would wait for bytes that don't come.
    a.shutdown_both();
    std::array<std::uint8_t, 4> got{};
    EXPECT_EQ(b.receive_some(got).value(), 0u) << "not a byte was sent";
}

TEST(Frame, ErrorsOfTheSocket) {
    auto [a, b] = socket_pair();
    ASSERT_TRUE(b.set_receive_timeout(std::chrono::milliseconds(1)).has_value());
    const auto read = read_frame(b);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, FrameError::Kind::Io);
    EXPECT_EQ(read.error().io, std::errc::resource_unavailable_try_again);

    b.shutdown_both();
    const std::vector<std::uint8_t> body = {'{', '}'};
    const auto written = write_frame(a, body);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, FrameError::Kind::Io);
    EXPECT_FALSE(describe(written.error()).empty());
}

}  // namespace
}  // namespace vorlamen::bridge
