/*
 * Feeds frames from a simulated extension into step_connection() and checks the next state, the
 * frame to send back and the outcome. Pairing goes from New through AwaitingReveal to
 * AwaitingDecision, where complete_pairing() applies the user's choice; approval returns the
 * connection to New, and a hello then opens a Session. Each step consumes the old state and hands
 * back the next, so tests thread the state through by moving it. The last test sends sealed frames
 * over a real socket pair.
 */
#include "bridge/connection_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "bridge/frame.h"
#include "bridge/testing/socket_pair.h"
#include "bridge/testing/test_extension.h"
#include "sync/testing/memory_sealer.h"

namespace vorlamen::bridge {
namespace {

namespace fs = std::filesystem;
using testing::TestExtension;

// Gives every test its own directory and pairing store. The sealer is held here as well as by the
// key protector, so that a test can make it fail later or load the store again with the same one.
class ConnectionStepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/vorlamen-step-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        sealer_ = std::make_shared<sync::testing::MemorySealer>();
        store_ = load_pairings(dir_, std::make_shared<PairingKeyProtector>(sealer_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    StepResult step(ConnectionState state, std::string_view body) {
        return step_connection(std::move(state), vault::as_bytes(body), *store_,
                               platform::system_random());
    }
    // An absent frame becomes an empty string, which lets tests compare the reply without checking
    // for it first.
    static std::string written(const StepResult& result) {
        return result.frame ? write_app_frame(*result.frame) : std::string();
    }

    // Pairs `extension` up to the user's decision; the state then waits for it.
    ConnectionState to_decision(TestExtension& extension) {
        // The spaces and the bell character are deliberate input: the pairing request must carry
        // the name untouched, while the stored pairing is later listed as "Chrome".
        StepResult started = step({}, extension.pair_start("  Chrome\a "));
        EXPECT_TRUE(started.state.is<ConnectionState::AwaitingReveal>());
        EXPECT_TRUE(extension.take_pair_reply(written(started)));
        // The start frame held only a commitment; this one discloses the public key and nonce
        // behind it. The app answers with no frame, because the next move is the user's.
        StepResult revealed = step(std::move(started.state), extension.pair_reveal());
        EXPECT_TRUE(revealed.state.is<ConnectionState::AwaitingDecision>());
        EXPECT_FALSE(revealed.frame.has_value());
        // Fatal gtest assertions work only in functions returning void, so this helper uses EXPECT
        // and guards the pointer itself.
        const auto* request = std::get_if<OutcomePairingRequest>(&revealed.outcome);
        EXPECT_NE(request, nullptr);
        if (request != nullptr) {
            EXPECT_EQ(request->client, "  Chrome\a ") << "as sent; the store cleans it";
            EXPECT_EQ(request->code, extension.code()) << "both sides show the same digits";
        }
        // A member of a local object is not moved implicitly on return, so the move is spelled
        // out.
        return std::move(revealed.state);
    }

    fs::path dir_;
    std::shared_ptr<sync::testing::MemorySealer> sealer_;
    std::shared_ptr<PairingStore> store_;
};

TEST_F(ConnectionStepTest, PairsThenOpensASession) {
    // Runs the whole exchange for both encodings of the public key. Both passes share one store,
    // which is why the pairing just made is looked up with back().
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed key" : "uncompressed key");
        TestExtension extension;
        if (compressed) {
            extension.use_compressed_key();
        }
        ConnectionState state = to_decision(extension);
        // Changes the state in place: an approved pairing puts it back to New, so the same
        // connection can go on with a hello.
        const PairingResult result =
            complete_pairing(state, true, *store_, {1700000000, 0}, platform::system_random());
        const auto* paired = std::get_if<Paired>(&result);
        ASSERT_NE(paired, nullptr);
        EXPECT_TRUE(state.is<ConnectionState::New>());
        ASSERT_TRUE(
            extension.take_pair_done(write_app_frame(PairDone{paired->pairing_id, paired->proof})));
        EXPECT_EQ(list_pairings(*store_).back().client, "Chrome");

        StepResult hello = step(std::move(state), extension.hello(true));
        ASSERT_TRUE(hello.state.is<ConnectionState::Session>());
        ASSERT_TRUE(extension.take_hello_reply(written(hello)));
        EXPECT_TRUE(written(hello).starts_with(R"({"type":"hello_reply","nonce":")"));
        EXPECT_FALSE(std::get<ConnectionState::Session>(hello.state.value).confirmed);

        // The reply to hello leaves the session unconfirmed. The first sealed frame that opens
        // confirms it and raises the inbound counter from 0 to 1.
        StepResult request = step(std::move(hello.state), extension.sealed(R"({"id":1})"));
        const auto* plain = std::get_if<OutcomeRequest>(&request.outcome);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->plain, vault::SecretBytes(vault::as_bytes(R"({"id":1})")));
        EXPECT_TRUE(plain->notices);
        const auto& session = std::get<ConnectionState::Session>(request.state.value);
        EXPECT_TRUE(session.confirmed);
        EXPECT_EQ(session.keys.inbound.counter, 1u);
    }
}

// An unknown pairing gets an answer instead of a close, and the state stays New, so the extension
// can start pairing on the same connection.
TEST_F(ConnectionStepTest, UnknownPairingKeepsTheConnectionNew) {
    TestExtension extension;
    extension.set_pairing("0123456789abcdef0123456789abcdef", vault::SecretBytes(32));
    StepResult hello = step({}, extension.hello());
    EXPECT_TRUE(hello.state.is<ConnectionState::New>());
    EXPECT_EQ(written(hello), R"({"type":"unknown_pairing"})");
    StepResult started = step(std::move(hello.state), extension.pair_start());
    EXPECT_TRUE(started.state.is<ConnectionState::AwaitingReveal>());
}

TEST_F(ConnectionStepTest, AStoredKeyOfAnotherLengthIsUnknown) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store is loaded from it. The id matches the one in the hello, but the key
    // decodes to 31 bytes instead of 32.
    std::ofstream(dir_ / "extensions.json") << R"([["0123456789abcdef0123456789abcdef",")" +
                                                   vault::encode_base64(vault::Bytes(31, 1)) +
                                                   R"(","c",1]])";
    store_ = load_pairings(dir_, std::make_shared<PairingKeyProtector>(sealer_));
    TestExtension extension;
    extension.set_pairing("0123456789abcdef0123456789abcdef", vault::SecretBytes(31));
    EXPECT_EQ(written(step({}, extension.hello())), R"({"type":"unknown_pairing"})");
}

// Lists combinations of state and frame that must end the connection. States come from factories,
// because each step consumes the one it is given.
TEST_F(ConnectionStepTest, EveryOtherPairCloses) {
    TestExtension extension;
    const std::string nonce = vault::encode_base64(vault::Bytes(32, 0));
    auto session = [] {
        ConnectionState state;
        state.value = ConnectionState::Session{"id", {}, true, false};
        std::get<ConnectionState::Session>(state.value).keys.inbound.key = vault::SecretBytes(32);
        return state;
    };
    // Reached through a real start frame, so the state holds the commitment of this very
    // extension. The rows with a foreign reveal or a replaced nonce need that to fail on the match
    // rather than earlier.
    auto awaiting_reveal = [&] {
        StepResult started = step({}, extension.pair_start());
        return std::move(started.state);
    };
    auto awaiting_decision = [&] {
        ConnectionState state;
        state.value = ConnectionState::AwaitingDecision{"c", vault::SecretBytes(32)};
        return state;
    };
    auto closed = [] {
        ConnectionState state;
        state.value = ConnectionState::Closed{};
        return state;
    };
    struct Row {
        const char* name;
        std::function<ConnectionState()> state;
        std::string body;
    };
    const std::vector<Row> rows = {
        {"an empty body", [] { return ConnectionState{}; }, ""},
        {"not a frame", [] { return ConnectionState{}; }, R"({"type":"pair_done"})"},
        {"sealed before hello", [] { return ConnectionState{}; }, R"({"type":"sealed","data":""})"},
        {"a reveal before the start", [] { return ConnectionState{}; }, extension.pair_reveal()},
        {"commitment of 31 bytes", [] { return ConnectionState{}; },
         R"({"type":"pair_start","client":"c","commitment":")" +
             vault::encode_base64(vault::Bytes(31, 0)) + "\"}"},
        {"commitment of 33 bytes", [] { return ConnectionState{}; },
         R"({"type":"pair_start","client":"c","commitment":")" +
             vault::encode_base64(vault::Bytes(33, 0)) + "\"}"},
        {"commitment not base64", [] { return ConnectionState{}; },
         R"({"type":"pair_start","client":"c","commitment":"AAAA\nAAAA"})"},
        {"hello nonce of 31 bytes", [] { return ConnectionState{}; },
         R"({"type":"hello","pairing":"x","nonce":")" + vault::encode_base64(vault::Bytes(31, 0)) +
             "\"}"},
        {"a second start", awaiting_reveal, extension.pair_start()},
        {"hello after pairing began", awaiting_reveal,
         R"({"type":"hello","pairing":"x","nonce":")" + nonce + "\"}"},
        {"a reveal that does not match", awaiting_reveal, TestExtension().pair_reveal()},
        {"a reveal with another nonce", awaiting_reveal,
         R"({"type":"pair_reveal","public_key":")" + vault::encode_base64(extension.public_key()) +
             R"(","nonce":")" + nonce + "\"}"},
        {"a frame while the user decides", awaiting_decision, extension.pair_reveal()},
        {"pair_start in a session", session, extension.pair_start()},
        {"a sealed frame that does not open", session,
         R"({"type":"sealed","data":"AAAAAAAAAAAAAAAAAAAAAA=="})"},
        {"anything once closed", closed, extension.pair_start()},
    };
    // A refusal is silent: the state becomes Closed and the outcome asks for a close, but no frame
    // tells the peer why.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StepResult result = step(row.state(), row.body);
        EXPECT_TRUE(result.state.is<ConnectionState::Closed>());
        EXPECT_FALSE(result.frame.has_value());
        EXPECT_TRUE(std::holds_alternative<OutcomeClose>(result.outcome));
    }
}

// A decision counts only while one is awaited. On a New connection it changes nothing; a refusal
// closes the connection.
TEST_F(ConnectionStepTest, DecisionsOnTheState) {
    ConnectionState fresh;
    EXPECT_TRUE(std::holds_alternative<NotAwaiting>(
        complete_pairing(fresh, true, *store_, {1, 0}, platform::system_random())));
    EXPECT_TRUE(fresh.is<ConnectionState::New>()) << "left as it was";

    TestExtension refused;
    ConnectionState state = to_decision(refused);
    EXPECT_TRUE(std::holds_alternative<NotPaired>(
        complete_pairing(state, false, *store_, {1, 0}, platform::system_random())));
    EXPECT_TRUE(state.is<ConnectionState::Closed>());

    TestExtension unstored;
    state = to_decision(unstored);
    // The failure is set only after the handshake, so it strikes while the approved pairing is
    // being stored. Despite the approval the result is NotPaired, and the list stays empty.
    sealer_->fail_with(sync::DeviceKeyError::Unavailable);
    EXPECT_TRUE(std::holds_alternative<NotPaired>(
        complete_pairing(state, true, *store_, {1, 0}, platform::system_random())));
    EXPECT_TRUE(state.is<ConnectionState::Closed>());
    EXPECT_TRUE(list_pairings(*store_).empty());
}

// While the session is unconfirmed, sealing is refused without closing it, so the same state works
// once it is confirmed.
TEST_F(ConnectionStepTest, SealsNothingBeforeTheFirstRequest) {
    auto [app, extension] = testing::socket_pair();
    ConnectionState state;
    state.value = ConnectionState::Session{"id", {}, false, false};
    std::get<ConnectionState::Session>(state.value).keys.outbound.key = vault::SecretBytes(32);
    EXPECT_FALSE(seal_and_send(state, app, vault::as_bytes("{}")));
    std::get<ConnectionState::Session>(state.value).confirmed = true;
    EXPECT_TRUE(seal_and_send(state, app, vault::as_bytes("{}")));
    EXPECT_EQ(std::get<ConnectionState::Session>(state.value).keys.outbound.counter, 1u);
    // Ends the stream after the frame already sent, so the second read below finds its end instead
    // of waiting for more data.
    app.shutdown_both();
    // The outer value tells whether reading succeeded, the inner one whether there was a frame or
    // the end of the stream.
    const auto first = read_frame(extension);
    ASSERT_TRUE(first.has_value() && first->has_value()) << "exactly the one sealed frame";
    EXPECT_FALSE(read_frame(extension).value().has_value());

    // A failed send closes the state and the socket.
    EXPECT_TRUE(seal_and_send(state, app, vault::as_bytes("{}")));
    // The call returned true although the socket was already shut down, so its result does not
    // report delivery; the closed state does.
    EXPECT_TRUE(state.is<ConnectionState::Closed>());
}

}  // namespace
}  // namespace vorlamen::bridge
