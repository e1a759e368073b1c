/*
 * Runs both ends of a local socket inside one test process: a listener on a path in a temporary
 * folder, a client that connects to it, and the accepted server side. Most tests do this in one
 * thread, which works because a connection waits in the listener's queue until it is accepted.
 * Threads appear only where one call has to be ended by another. The tests cover data transfer,
 * end of stream, timeouts, waking and the errors for bad paths.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

class LocalSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-sock-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(LocalSocketTest, OneByteAcrossWithThePeersUser) {
    const fs::path path = dir_ / "instance.sock";
    auto listener = listen_local(path);
    ASSERT_TRUE(listener.has_value());
    auto wake = WakeSignal::create();
    ASSERT_TRUE(wake.has_value());

    auto client = connect_local(path);
    ASSERT_TRUE(client.has_value());
    const std::array<std::uint8_t, 2> bytes = {'t', 's'};
    // Nobody has accepted yet; the bytes wait in the socket's buffer until the server side reads
    // them.
    ASSERT_TRUE(client->send_all(bytes).has_value());

    // The connection is already pending, so the wait returns at once and reports it, not the wake
    // signal, which was never raised.
    EXPECT_EQ(listener->wait(*wake).value(), LocalListener::Ready::Connection);
    auto server = listener->accept();
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server->peer_uid().value(), ::getuid());
    EXPECT_EQ(server->read_byte().value(), std::optional<std::uint8_t>('t'));
    EXPECT_EQ(server->read_byte().value(), std::optional<std::uint8_t>('s'));
    *client = LocalConnection(UniqueFd());
    // Replacing the client above closed its end. An end of stream is a success without a byte,
    // which keeps it apart from an error such as a timeout.
    EXPECT_EQ(server->read_byte().value(), std::nullopt);
}

TEST_F(LocalSocketTest, SilentPeerTimesOut) {
    const fs::path path = dir_ / "s";
    auto listener = listen_local(path);
    ASSERT_TRUE(listener.has_value());
    auto client = connect_local(path);
    ASSERT_TRUE(client.has_value());
    auto server = listener->accept();
    ASSERT_TRUE(server.has_value());
    ASSERT_TRUE(server->set_receive_timeout(std::chrono::milliseconds(1)).has_value());
    // The client stays open and sends nothing, so the read can end only by the timeout, which
    // arrives as "try again" and not as an end of stream.
    const auto read = server->read_byte();
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), std::errc::resource_unavailable_try_again);
}

TEST_F(LocalSocketTest, DuplicateReadsWhatTheOtherEndSends) {
    const fs::path path = dir_ / "s";
    auto listener = listen_local(path, 128);
    ASSERT_TRUE(listener.has_value());
    auto client = connect_local(path);
    ASSERT_TRUE(client.has_value());
    auto server = listener->accept();
    ASSERT_TRUE(server.has_value());
    auto reader = server->duplicate();
    ASSERT_TRUE(reader.has_value());
    EXPECT_NE(reader->fd(), server->fd());
    // The flag that closes a descriptor on exec belongs to the single descriptor, and a plain dup
    // clears it, so the duplicate has to set it anew or started programs would inherit the
    // connection.
    EXPECT_NE(::fcntl(reader->fd(), F_GETFD) & FD_CLOEXEC, 0);

    const std::array<std::uint8_t, 3> bytes = {1, 2, 3};
    ASSERT_TRUE(client->send_all(bytes).has_value());
    std::array<std::uint8_t, 8> got{};
    std::size_t total = 0;
    while (total < 3) {
        // A stream may hand over the three bytes in pieces. Each round writes behind what has
        // already arrived, and the check for more than 0 stops the loop from spinning at an end of
        // stream.
        const auto n = reader->receive_some(std::span(got).subspan(total));
        ASSERT_TRUE(n.has_value());
        ASSERT_GT(*n, 0u);
        total += *n;
    }
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[2], 3);
    EXPECT_EQ(reader->receive_some({}).value(), 0u) << "an empty buffer reads nothing";
}

TEST_F(LocalSocketTest, ShutdownWakesAReaderOnTheDuplicate) {
    const fs::path path = dir_ / "s";
    auto listener = listen_local(path);
    ASSERT_TRUE(listener.has_value());
    auto client = connect_local(path);
    ASSERT_TRUE(client.has_value());
    auto server = listener->accept();
    ASSERT_TRUE(server.has_value());
    auto reader = server->duplicate();
    ASSERT_TRUE(reader.has_value());
    std::optional<std::size_t> read;
    // The thread may start its read before or after the shutdown. Both orders give 0, since a
    // shut-down socket also ends reads that begin later.
    std::jthread waiting([&] {
        std::array<std::uint8_t, 4> buffer{};
        // 99 can't be a count for a 4-byte buffer, so an error can't be mistaken for the end of
        // the stream.
        read = reader->receive_some(buffer).value_or(99);
    });
    // Shutdown acts on the connection that both descriptors share. Closing only the server's
    // descriptor would leave the duplicate open and its reader waiting.
    server->shutdown_both();
    // The join has to come before the check, as it orders the thread's write to `read` before the
    // test's own access.
    waiting.join();
    EXPECT_EQ(read, 0u) << "the end of the stream";
    server->shutdown_both();  // twice is harmless
    const std::array<std::uint8_t, 1> byte = {7};
    EXPECT_FALSE(server->send_all(byte).has_value()) << "no SIGPIPE, an error";
}

TEST_F(LocalSocketTest, FullPeerMakesASendTimeOut) {
    const fs::path path = dir_ / "s";
    auto listener = listen_local(path);
    ASSERT_TRUE(listener.has_value());
    auto client = connect_local(path);
    ASSERT_TRUE(client.has_value());
    auto server = listener->accept();
    ASSERT_TRUE(server.has_value());
    ASSERT_TRUE(server->set_send_timeout(std::chrono::milliseconds(1)).has_value());
    // 64 MiB is far more than the socket buffers take by default, and the client never reads, so
    // the send stalls partway and runs into its timeout.
    const std::vector<std::uint8_t> big(64 * 1024 * 1024, 0);
    const auto sent = server->send_all(big);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), std::errc::resource_unavailable_try_again);
}

TEST_F(LocalSocketTest, WakeEndsAWaitFromAnotherThread) {
    auto listener = listen_local(dir_ / "s");
    ASSERT_TRUE(listener.has_value());
    auto wake = WakeSignal::create();
    ASSERT_TRUE(wake.has_value());
    // The wake may come before the wait has begun, so the signal has to stay raised until a wait
    // sees it; otherwise the wait would hang.
    std::jthread waker([&] { wake->wake(); });
    EXPECT_EQ(listener->wait(*wake).value(), LocalListener::Ready::Woken);
}

TEST_F(LocalSocketTest, PathsAndRefusals) {
    // A socket address on Linux has 108 bytes for the path. The slash and 107 letters fill them
    // all and leave no room for the closing zero, so 107 bytes is the longest path that fits.
    EXPECT_EQ(listen_local(fs::path("/") / std::string(107, 'a')).error(),
              std::errc::filename_too_long)
        << "a 108-byte path";
    EXPECT_EQ(connect_local(dir_ / "nobody").error(), std::errc::no_such_file_or_directory);
    // This listener is gone at the end of the statement, but its socket file stays behind, and
    // that file alone makes the next listen fail with "address in use".
    ASSERT_TRUE(listen_local(dir_ / "taken").has_value());
    EXPECT_EQ(listen_local(dir_ / "taken").error(), std::errc::address_in_use);
    EXPECT_TRUE(remove_socket_file(dir_ / "taken").has_value());
    // Removing a file that is already gone succeeds, so callers can clean up before listening
    // without checking first.
    EXPECT_TRUE(remove_socket_file(dir_ / "taken").has_value());
    EXPECT_TRUE(listen_local(dir_ / "taken").has_value());
}

}  // namespace
}  // namespace vorlamen::platform
