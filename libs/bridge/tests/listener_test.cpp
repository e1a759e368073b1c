/*
 * Runs the whole bridge inside the test program: start_bridge listens on a socket in a fresh
 * folder, test peers connect to it, and an echoing handler answers in place of the application. A
 * test starts the bridge, opens peers and, where it needs a session, pairs one before sending
 * sealed requests. The bridge works on its own threads, so their effects are awaited through
 * replies, prompts or bounded polling. An empty string from a peer's receive means that the
 * connection was closed.
 */
#include "bridge/listener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "bridge/connection.h"
#include "bridge/frame.h"
#include "bridge/testing/echo_handler.h"
#include "bridge/testing/test_extension.h"
#include "bridge/testing/test_peer.h"
#include "sync/testing/memory_sealer.h"

namespace vorlamen::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::EchoHandler;
using testing::TestExtension;

// A peer whose every send must go through.
class Peer : public testing::Peer {
  public:
    using testing::Peer::Peer;
    // ASSERT needs a function returning void, so the check is wrapped here; where a send may fail,
    // the test calls try_send itself.
    void send(std::string_view body) { ASSERT_TRUE(try_send(body)); }
};

class ListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vorlamen-listen-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        fs::create_directories(dir_ / "bin");
        // The peers run in this very program, so a link to its executable under the host's name
        // makes the listener take them for the native host. NoHostTrustsNobody removes the link
        // and is refused.
        fs::create_symlink(fs::canonical("/proc/self/exe"), dir_ / "bin" / "vorlamen-native-host");
        sealer_ = std::make_shared<sync::testing::MemorySealer>();
    }
    void TearDown() override {
        // Connections end with their sockets; then only the listener and this test hold the
        // bridge, so no thread of it is left inside a call when the test program exits.
        peers_.clear();
        // Waits at least 20 seconds in all before giving up. If the start failed, shared_ is null
        // and its count is 0, so the check after the loop still passes.
        for (int i = 0; i < 20000 && shared_ && shared_.use_count() > 2; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_LE(shared_.use_count(), 2) << "a bridge thread is still running";
        fs::remove_all(dir_);
    }

    BridgeStart start_options(BridgeOptions options = {}) {
        BridgeStart start;
        start.app_data_folder = dir_ / "data";
        start.executable_folder = dir_ / "bin";
        start.local_folder = dir_ / "run";
        start.sealer = sealer_;
        start.options = options;
        start.make_handler = [this](std::optional<fs::path> host) {
            auto handler = std::make_unique<EchoHandler>(std::move(host));
            // The bridge owns the handler. This plain pointer lets the tests look at its prompts
            // and requests, and is valid for as long as the bridge keeps the handler.
            handler_ = handler.get();
            return handler;
        };
        return start;
    }

    void start(BridgeOptions options = {}) {
        auto started = start_bridge(start_options(options));
        ASSERT_TRUE(started.has_value()) << started.error().error.message();
        shared_ = *started;
        socket_ = bridge_socket_path_in(dir_ / "run");
    }

    // Peers are held through unique_ptr so that references to earlier ones stay good when the
    // vector grows, which tests with two peers at once rely on.
    Peer& connect() { return *peers_.emplace_back(std::make_unique<Peer>(socket_)); }

    // Pairs a new connection and says hello on it.
    std::pair<Peer*, TestExtension> paired_session(bool notices = false) {
        Peer& peer = connect();
        auto extension = testing::pair_and_hello(peer, *handler_, *shared_, notices);
        EXPECT_TRUE(extension.has_value());
        return {&peer, extension ? std::move(*extension) : TestExtension()};
    }

    fs::path dir_;
    fs::path socket_;
    std::shared_ptr<sync::testing::MemorySealer> sealer_;
    std::shared_ptr<BridgeShared> shared_;
    EchoHandler* handler_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
};

TEST_F(ListenerTest, PairsHelloAndEchoesOnOneConnection) {
    start();
    auto [peer, extension] = paired_session();
    for (const char* request : {R"({"id":1,"method":"status"})", R"({"id":2})"}) {
        peer->send(extension.sealed(request));
        EXPECT_EQ(extension.open(peer->receive()).value_or("not opened"), request);
    }
    EXPECT_EQ(handler_->handled().size(), 2u);
    EXPECT_EQ(list_pairings(*shared_->pairings).size(), 1u);
    EXPECT_EQ(handler_->prompts().back(), std::nullopt) << "the prompt is withdrawn";
}

TEST_F(ListenerTest, TheSummaryFollowsTheSession) {
    start();
    auto [peer, extension] = paired_session(true);
    auto connections = snapshot_bridge_connections(*shared_);
    ASSERT_EQ(connections.size(), 1u);
    // The summary is taken once the reply has gone: the peer may read the reply first.
    const auto settled = [&](const SessionSummary& want) {
        for (int i = 0; i < 20000 && connections[0]->session_summary() != want; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        return connections[0]->session_summary();
    };
    // Between hello_reply and the first request the session is not ready.
    const SessionSummary paired{false, true, extension.pairing_id()};
    EXPECT_EQ(settled(paired), paired);
    // Before the first request nothing can be pushed: send_sealed returns false and no frame goes
    // out, so the next frame the peer reads is the echo of its own request.
    EXPECT_FALSE(connections[0]->send_sealed(vault::as_bytes("{}")));
    peer->send(extension.sealed(R"({"id":1})"));
    EXPECT_EQ(extension.open(peer->receive()).value_or("not opened"), R"({"id":1})");
    const SessionSummary ready{true, true, extension.pairing_id()};
    EXPECT_EQ(settled(ready), ready);
    EXPECT_TRUE(connections[0]->send_sealed(vault::as_bytes(R"({"type":"items_changed"})")));
    EXPECT_EQ(extension.open(peer->receive()).value_or("not opened"),
              R"({"type":"items_changed"})");
    // A broken frame closes the connection; the summary says so.
    peer->send("{}");
    EXPECT_EQ(peer->receive(), "");
    for (int i = 0; i < 20000 && connections[0]->session_summary().ready; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(connections[0]->session_summary(), SessionSummary{});
}

TEST_F(ListenerTest, AReplayCloses) {
    start();
    auto [peer, extension] = paired_session();
    // The sealed bytes are kept so that exactly the same frame can go out twice. The first copy is
    // answered, the second ends the connection.
    const std::string frame = extension.sealed(R"({"id":1})");
    peer->send(frame);
    EXPECT_TRUE(extension.open(peer->receive()).has_value());
    peer->send(frame);
    EXPECT_EQ(peer->receive(), "") << "closed without a frame";
}

TEST_F(ListenerTest, OnePromptAtATime) {
    // Long enough that the first request is still open while the second extension is turned away.
    start(BridgeOptions{.pairing_timeout = 60s});
    Peer& first = connect();
    TestExtension one;
    first.send(one.pair_start());
    ASSERT_TRUE(one.take_pair_reply(first.receive()));
    first.send(one.pair_reveal());
    ASSERT_TRUE(handler_->wait_for_prompts(1, 20s));

    Peer& second = connect();
    TestExtension two;
    second.send(two.pair_start());
    ASSERT_TRUE(two.take_pair_reply(second.receive()));
    second.send(two.pair_reveal());
    EXPECT_EQ(second.receive(), R"({"type":"pair_rejected"})");
    second.send(two.pair_start());
    EXPECT_EQ(second.receive(), "") << "any frame after a refusal closes";

    const auto prompt = handler_->prompts().front().value();
    EXPECT_EQ(decide_pairing(*shared_, prompt.request_id, true, {1, 0}), PairingDecision::Paired);
    EXPECT_TRUE(one.take_pair_done(first.receive()));
    // The first decision used up the request id, so the same call again finds nothing pending.
    EXPECT_EQ(decide_pairing(*shared_, prompt.request_id, true, {1, 0}),
              PairingDecision::NotPending);
}

TEST_F(ListenerTest, RequestsExpireAndClosedConnectionsWithdraw) {
    start(BridgeOptions{.pairing_timeout = 300ms});
    Peer& waiting = connect();
    TestExtension one;
    waiting.send(one.pair_start());
    ASSERT_TRUE(one.take_pair_reply(waiting.receive()));
    waiting.send(one.pair_reveal());
    EXPECT_EQ(waiting.receive(), R"({"type":"pair_rejected"})") << "after the time-out";
    // The handler records a prompt and its withdrawal as two entries, the second one empty. The
    // withdrawal may be recorded after the refusal frame has been read, so it is waited for before
    // the list is looked at.
    ASSERT_TRUE(handler_->wait_for_prompts(2, 20s));
    const auto prompts = handler_->prompts();
    EXPECT_EQ(prompts[1], std::nullopt);
    EXPECT_EQ(decide_pairing(*shared_, prompts[0]->request_id, true, {1, 0}),
              PairingDecision::NotPending);

    Peer& leaving = connect();
    TestExtension two;
    leaving.send(two.pair_start());
    ASSERT_TRUE(two.take_pair_reply(leaving.receive()));
    leaving.send(two.pair_reveal());
    ASSERT_TRUE(handler_->wait_for_prompts(3, 20s));
    leaving.socket().shutdown_both();
    ASSERT_TRUE(handler_->wait_for_prompts(4, 20s));
    EXPECT_EQ(handler_->prompts()[3], std::nullopt) << "withdrawn when the extension leaves";
}

TEST_F(ListenerTest, AcceptingWithoutAKeyStoreIsRefused) {
    start(BridgeOptions{.pairing_timeout = 60s});
    // From here on the sealer fails, so accepting can't store the pairing. The decision reports
    // NotStored, and the extension gets pair_rejected although the answer was yes.
    sealer_->fail_with(sync::DeviceKeyError::Unavailable);
    Peer& peer = connect();
    TestExtension extension;
    peer.send(extension.pair_start());
    ASSERT_TRUE(extension.take_pair_reply(peer.receive()));
    peer.send(extension.pair_reveal());
    ASSERT_TRUE(handler_->wait_for_prompts(1, 20s));
    EXPECT_EQ(decide_pairing(*shared_, handler_->prompts()[0]->request_id, true, {1, 0}),
              PairingDecision::NotStored);
    EXPECT_EQ(peer.receive(), R"({"type":"pair_rejected"})");
}

TEST_F(ListenerTest, SixteenConnectionsAtMost) {
    start();
    TestExtension unknown;
    // No pairing with this id is stored, so a hello is answered with unknown_pairing and the
    // connection stays open. That takes up a place without the work of pairing.
    unknown.set_pairing(std::string(32, '0'), vault::SecretBytes(32));
    for (int i = 0; i < 16; ++i) {
        Peer& peer = connect();
        peer.send(unknown.hello());
        ASSERT_EQ(peer.receive(), R"({"type":"unknown_pairing"})") << i;
    }
    Peer& seventeenth = connect();
    EXPECT_EQ(seventeenth.receive(), "") << "shut down without a frame";

    peers_.front()->socket().shutdown_both();
    bool admitted = false;
    // The place is given back on another thread after the shutdown, so early attempts may still be
    // refused; each new attempt uses a new connection.
    for (int attempt = 0; attempt < 200 && !admitted; ++attempt) {
        Peer& again = connect();
        admitted =
            again.try_send(unknown.hello()) && again.receive() == R"({"type":"unknown_pairing"})";
        if (!admitted) {
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(admitted) << "a place is free again once a connection ended";
}

TEST_F(ListenerTest, RevokingEndsTheSessionsOfThatPairing) {
    start();
    auto [peer, extension] = paired_session();
    peer->send(extension.sealed("{}"));
    ASSERT_TRUE(extension.open(peer->receive()).has_value());
    const std::string id = extension.pairing_id();

    // A directory with the name of the temporary file makes the save fail. Revoking must then
    // change nothing, and the session still answers. Once the directory is gone, the same call
    // succeeds and closes the connection.
    fs::create_directory(dir_ / "data" / "extensions.tmp");
    EXPECT_FALSE(revoke_pairing(*shared_->pairings, *shared_, id).has_value());
    peer->send(extension.sealed("{}"));
    EXPECT_TRUE(extension.open(peer->receive()).has_value()) << "a failed save keeps the session";
    fs::remove(dir_ / "data" / "extensions.tmp");

    ASSERT_TRUE(revoke_pairing(*shared_->pairings, *shared_, id).has_value());
    EXPECT_EQ(peer->receive(), "");
    EXPECT_TRUE(list_pairings(*shared_->pairings).empty());
}

TEST_F(ListenerTest, SilenceBeforeTheFirstRequestEnds) {
    // The first peer sends nothing and runs into the 200 ms limit. The second gets past that with
    // a request and then, having asked for no notices, runs into the 300 ms one.
    start(BridgeOptions{.first_request_timeout = 200ms, .idle_session_timeout = 300ms});
    Peer& silent = connect();
    EXPECT_EQ(silent.receive(), "");

    auto [peer, extension] = paired_session();
    peer->send(extension.sealed("{}"));
    ASSERT_TRUE(extension.open(peer->receive()).has_value());
    EXPECT_EQ(peer->receive(), "") << "a session without notices ends when idle";
}

TEST_F(ListenerTest, StartingTwiceAndStaleSockets) {
    // A stale socket file, nobody listening on it.
    const fs::path socket = bridge_socket_path_in(dir_ / "run");
    fs::create_directories(socket.parent_path());
    { auto stale = platform::listen_local(socket).value(); }
    ASSERT_TRUE(fs::exists(socket));
    start();

    // The path is that of the stale file, but now somebody is listening on it, so the second start
    // gives up instead of taking the socket over.
    auto second = start_bridge(start_options());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, StartError::Kind::NotStarted);
    EXPECT_EQ(second.error().error, std::errc::address_in_use);
    EXPECT_EQ(second.error().error.message(), "Address already in use");
}

TEST_F(ListenerTest, NoHostTrustsNobody) {
    // Done before the start, so that no program counts as the host, not even this one.
    fs::remove(dir_ / "bin" / "vorlamen-native-host");
    start();
    ::testing::internal::CaptureStderr();
    Peer& peer = connect();
    EXPECT_EQ(peer.receive(), "");
    // The refusal is logged on the admission thread before it closes the socket.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: refused a connection from a program that isn't the native host\n");
}

}  // namespace
}  // namespace vorlamen::bridge
