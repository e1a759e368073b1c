// The hub listener against the dev server's hub, with short keep-alive durations. The tests look
// at which deadline ended a call and at the order of events, never at how long anything took.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hub_fixture.h"
#include "sync/engine/signals_task.h"
#include "sync/testing/signed_in_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using namespace std::chrono_literals;

// With these two an unanswered first ping goes out at 300 ms and is given up at 400 ms. The tests
// with a hand-set clock compute their deadlines from the same pair.
constexpr auto ping_every = 300ms;
constexpr auto pong_within = 100ms;

const SignalEvent connected_event = SignalEvent::Connected{};
const SignalEvent sync_event = SignalEvent::Sync{};

// Two network errors are equal only if their texts are, which is how the tests tell `hub_closed`
// from `hub_went_quiet`.
ClientError network(std::string_view text) {
    return ClientError::Network{std::string(text)};
}

// Time that moves only when the test sets it. Each wait the loop arms is recorded, so a test can
// see which deadline the loop is waiting for; a deadline that comes fires as a handler of the
// loop's io_context.
class HandClock final : public detail::HubClock {
  public:
    // Tests only see times relative to this point, as `set` adds it and `armed` takes it off
    // again.
    static constexpr time_point start = time_point{} + std::chrono::hours(1);

    time_point now() override {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    void wait_until(boost::asio::io_context& io, time_point deadline,
                    std::function<void()> fired) override {
        const std::lock_guard lock(mutex_);
        // Recorded before the check for being due, so a wait that fires at once still counts in
        // `armed` and `waits`.
        armed_.push_back(deadline);
        // Replaces any wait still pending: there is at most one, and the older callback is dropped
        // without running.
        pending_.emplace(Pending{&io, deadline, std::move(fired)});
        // The test may have moved the time past this deadline before the loop armed it. Without
        // the check here the wait would hang until the next `set`.
        fire_if_due();
        armed_changed_.notify_all();
    }
    void cancel() override {
        const std::lock_guard lock(mutex_);
        // Only the callback goes. The deadline stays in `armed_`, so the numbering of waits does
        // not shift. A handler already posted is not called back.
        pending_.reset();
    }

    // Moves the time to `start + since_start`.
    void set(std::chrono::milliseconds since_start) {
        const std::lock_guard lock(mutex_);
        now_ = start + since_start;
        fire_if_due();
    }
    // The deadline of the `n`th wait armed (from 1), as time since `start`; waits for it to be
    // armed, up to a minute.
    std::chrono::milliseconds armed(std::size_t n) {
        std::unique_lock lock(mutex_);
        if (!armed_changed_.wait_for(lock, std::chrono::minutes(1),
                                     [&] { return armed_.size() >= n; })) {
            ADD_FAILURE() << "wait " << n << " was never armed";
            // Equal to no deadline a test expects, so the comparison in the caller fails as well
            // and no index past the end is read.
            return std::chrono::milliseconds::max();
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(armed_[n - 1] - start);
    }
    std::size_t waits() {
        const std::lock_guard lock(mutex_);
        return armed_.size();
    }

  private:
    struct Pending {
        boost::asio::io_context* io;
        time_point deadline;
        std::function<void()> fired;
    };
    // Call with `mutex_` held. The callback is posted and not called, so it runs on the loop
    // without the lock; called here, it would deadlock as soon as it armed the next wait.
    void fire_if_due() {
        // A deadline equal to the present time is due: `set(300ms)` fires a wait for 300 ms.
        if (pending_ && pending_->deadline <= now_) {
            boost::asio::post(*pending_->io, std::move(pending_->fired));
            pending_.reset();
        }
    }

    std::mutex mutex_;
    std::condition_variable armed_changed_;
    time_point now_ = start;
    std::vector<time_point> armed_;
    std::optional<Pending> pending_;
};

class HubListenTest : public SignedInTest {
  protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // A fatal failure in the base `SetUp` only returns from that function, so it has to be
        // looked for here before `server_` is used.
        if (HasFatalFailure()) {
            return;
        }
        // Clears what an earlier test may have set on the hub, such as silence or a refusal.
        hub_control(*server_, "/_test/hub", {{"reset", true}});
    }

    SignalsTicketJson ticket() {
        auto ticket = fetch_signals_ticket(*api_, token());
        EXPECT_TRUE(ticket) << ticket.error().debug();
        // After a failed fetch the test goes on with an empty ticket; the failure is already
        // recorded.
        return ticket ? std::move(*ticket) : SignalsTicketJson{};
    }

    static std::string device() { return uuid_text(a_->account.device.id); }

    void send(const nlohmann::json& message) {
        // Works on a copy, so the caller's message stays without the device field.
        nlohmann::json body = message;
        body["device"] = device();
        hub_control(*server_, "/_test/hub/send", body);
    }
};

TEST_F(HubListenTest, ConnectsThenTurnsExactlySyncIntoEvents) {
    // An hour for both durations keeps pings and their deadline out of the test.
    Listening listening(ticket(), 1h, 1h);
    ASSERT_EQ(listening.next(), connected_event);
    EXPECT_TRUE(listening.connected());
    // Only the exact text "sync" counts: not another case, not with white space around it. These
    // go out before the two real ones, so a wrongly accepted message would leave an extra event
    // for `rest()` to find.
    for (const char* ignored : {"Sync", " sync", "sync\n", "SYNC", "ping", "pong!", "{}", ""}) {
        send({{"text", ignored}});
    }
    send({{"binary", "c3luYw"}});  // "sync" as a binary message
    send({{"text", "sync"}});
    send({{"text", "sync"}});
    EXPECT_EQ(listening.next(), sync_event);
    EXPECT_EQ(listening.next(), sync_event);
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    {
        const ClientError ended = listening.finish();
        EXPECT_EQ(ended, network(hub_closed)) << ended.debug();
    }
    EXPECT_TRUE(listening.rest().empty());
    EXPECT_TRUE(listening.connected()) << "connected stays set after the end";
}

TEST_F(HubListenTest, AMessageAboveTheLimitEndsTheConnection) {
    Listening listening(ticket(), 1h, 1h);
    ASSERT_EQ(listening.next(), connected_event);
    send({{"text", std::string(max_hub_message_bytes, 'a')}});  // at the limit: ignored
    // The sync that follows arrives, which shows that the message of exactly the limit did not end
    // the connection.
    send({{"text", "sync"}});
    EXPECT_EQ(listening.next(), sync_event);
    send({{"text", std::string(max_hub_message_bytes + 1, 'a')}});
    const ClientError ended = listening.finish();
    ASSERT_TRUE(ended.is<ClientError::Network>()) << ended.debug();
    // The kind is the same as for an ordinary close, so the text has to differ: it was the
    // message, not the hub closing, that ended the call.
    EXPECT_NE(ended, network(hub_closed));
}

TEST_F(HubListenTest, ListeningGoesOnWhenTheReceiverIsGone) {
    auto [sender, receiver] = SignalChannel::open();
    // Held in an optional so that the test can destroy the receiver while the listener is still
    // running.
    std::optional<SignalReceiver> kept(std::move(receiver));
    bool connected = false;
    std::optional<ClientError> ended;
    // The ticket is fetched in the capture, on the test's thread, before the listener starts. If
    // an assertion leaves the test early, the jthread asks for a stop and joins while the
    // variables it refers to still exist.
    std::jthread listening([&, issued = ticket()](std::stop_token stop) {
        ended.emplace(listen_for_signals(issued, 1h, 1h, connected, sender, {.stop = stop}));
    });
    // Waits for the connection first, so that the receiver goes away in the middle of listening
    // and not before it.
    ASSERT_EQ(kept->receive(1min), connected_event);
    kept.reset();
    send({{"text", "sync"}});
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    listening.join();
    // The sync could not be delivered, yet the call ended through the hub's close: a failed send
    // does not end the loop.
    EXPECT_EQ(*ended, network(hub_closed)) << ended->debug();
}

TEST_F(HubListenTest, ASilentHubGetsOnePingAndGoesQuiet) {
    hub_control(*server_, "/_test/hub", {{"silent", true}});
    Listening listening(ticket(), ping_every, pong_within);
    ASSERT_EQ(listening.next(), connected_event);
    EXPECT_EQ(listening.finish(), network(hub_went_quiet));
    // The hub may log the ping a moment after the client gave up.
    while (hub_messages(*server_, device(), "in").empty()) {
        std::this_thread::sleep_for(10ms);
    }
    // Exactly one: no second ping goes out while the first is unanswered.
    EXPECT_EQ(hub_messages(*server_, device(), "in"), std::vector<std::string>{"ping"});
}

// The hub does not answer pings here: each pong is one the test sends, at a time it chose.
TEST_F(HubListenTest, APongMovesTheNextPingAFullIntervalLater) {
    hub_control(*server_, "/_test/hub", {{"silent", true}});
    HandClock clock;
    Listening listening(ticket(), ping_every, pong_within, {}, &clock);
    ASSERT_EQ(listening.next(), connected_event);
    EXPECT_EQ(clock.armed(1), 300ms) << "the first ping is due an interval after opening";

    clock.set(300ms);
    EXPECT_EQ(clock.armed(2), 400ms) << "the ping went out and its pong is awaited";
    // The pong below must answer a ping that has reached the hub, so wait until the hub has logged
    // it.
    ASSERT_TRUE(
        poll_until(listening, [&] { return !hub_messages(*server_, device(), "in").empty(); }));

    // Still before the 400 ms deadline, so the pong is in time. The next ping is then due at 350 +
    // 300 = 650 ms.
    clock.set(350ms);
    send({{"text", "pong"}});
    EXPECT_EQ(clock.armed(3), 650ms) << "the next ping is an interval after the pong";

    // Had the sync counted as a sign of life, the next ping would move to 450 + 300 = 750 ms. The
    // wait is armed anew after the message, but for the same deadline.
    clock.set(450ms);
    send({{"text", "sync"}});
    EXPECT_EQ(listening.next(), sync_event);
    EXPECT_EQ(clock.armed(4), 650ms) << "a sync moves no deadline";

    clock.set(650ms);
    EXPECT_EQ(clock.armed(5), 750ms);
    ASSERT_TRUE(
        poll_until(listening, [&] { return hub_messages(*server_, device(), "in").size() == 2; }));

    // The second ping went out at 650 ms and gets no pong, so its 100 ms are over now.
    clock.set(750ms);
    EXPECT_EQ(listening.finish(), network(hub_went_quiet));
    // The five are 300, 400, 650, 650 and 750 ms; a further one would mean that something else
    // moved the loop.
    EXPECT_EQ(clock.waits(), 5u);
    EXPECT_EQ(hub_messages(*server_, device(), "in"), (std::vector<std::string>{"ping", "ping"}));
}

TEST_F(HubListenTest, AnUnaskedPongMovesTheFirstPing) {
    hub_control(*server_, "/_test/hub", {{"silent", true}});
    HandClock clock;
    Listening listening(ticket(), ping_every, pong_within, {}, &clock);
    ASSERT_EQ(listening.next(), connected_event);
    EXPECT_EQ(clock.armed(1), 300ms);

    // A pong nobody asked for counts like any other: at 100 ms it moves the first ping from 300 to
    // 400 ms.
    clock.set(100ms);
    send({{"text", "pong"}});
    EXPECT_EQ(clock.armed(2), 400ms);

    // Past the first ping's old time: a ping sent now would await its pong until 450 ms.
    clock.set(350ms);
    for (const char* ignored : {"Sync", " sync", "sync"}) {
        send({{"text", ignored}});
    }
    send({{"binary", "c3luYw"}});
    EXPECT_EQ(listening.next(), sync_event);
    // Three texts and one binary message arm four waits, numbers 3 to 6. None of them, not even
    // the real sync, moves the deadline.
    for (std::size_t n = 3; n <= 6; ++n) {
        EXPECT_EQ(clock.armed(n), 400ms) << "wait " << n;
    }
    EXPECT_TRUE(hub_messages(*server_, device(), "in").empty());

    // The ping is due at 400 ms, counted from the pong, and its own deadline is 100 ms after that.
    clock.set(400ms);
    EXPECT_EQ(clock.armed(7), 500ms);
    clock.set(500ms);
    EXPECT_EQ(listening.finish(), network(hub_went_quiet));
    EXPECT_TRUE(listening.rest().empty());
    // The hub may log the ping a moment after the client gave up.
    while (hub_messages(*server_, device(), "in").empty()) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(hub_messages(*server_, device(), "in"), std::vector<std::string>{"ping"});
}

TEST_F(HubListenTest, AnsweredPingsKeepTheConnection) {
    // Pings come quickly, but each may wait 10 seconds for its pong, so a slow machine does not
    // end the connection.
    Listening listening(ticket(), 50ms, 10s);
    ASSERT_EQ(listening.next(), connected_event);
    // Each ping waits for its pong before the next one is due.
    ASSERT_TRUE(poll_until(listening, [&] {
        // Since a new ping needs the pong to the one before, three pings show that at least two
        // were answered.
        return hub_messages(*server_, device(), "in").size() >= 3;
    })) << listening.finish().debug();
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    {
        const ClientError ended = listening.finish();
        EXPECT_EQ(ended, network(hub_closed)) << ended.debug();
    }
    const auto in = hub_messages(*server_, device(), "in");
    EXPECT_TRUE(std::all_of(in.begin(), in.end(), [](const auto& t) { return t == "ping"; }));
}

TEST_F(HubListenTest, ACloseWhileAPingIsOutstandingIsAClose) {
    hub_control(*server_, "/_test/hub", {{"silent", true}});
    // With an hour for the pong, the quiet deadline cannot come first, so the close has to be what
    // ends the call.
    Listening listening(ticket(), 50ms, 1h);
    ASSERT_EQ(listening.next(), connected_event);
    ASSERT_TRUE(
        poll_until(listening, [&] { return !hub_messages(*server_, device(), "in").empty(); }));
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    {
        const ClientError ended = listening.finish();
        EXPECT_EQ(ended, network(hub_closed)) << ended.debug();
    }
}

// The error takes the HTTP status and the `error` text of a JSON body, or "unknown" where there is
// none. Even 200 is a refusal, because a WebSocket handshake succeeds only with 101.
TEST_F(HubListenTest, ARefusedHandshakeIsAnApiError) {
    struct Row {
        const char* name;
        nlohmann::json refuse;  // null: the hub's own check of a made-up ticket
        ClientError expected;
    };
    const Row rows[] = {
        {"unknown ticket", nullptr, ClientError::Api{401, "unauthorized"}},
        {"503 with HTML",
         {{"status", 503}, {"text", "<html>busy</html>"}},
         ClientError::Api{503, "unknown"}},
        {"200", {{"status", 200}, {"text", "{\"error\":\"nope\"}"}}, ClientError::Api{200, "nope"}},
        {"JSON without error",
         {{"status", 400}, {"text", "{\"e\":1}"}},
         ClientError::Api{400, "unknown"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hub_control(*server_, "/_test/hub", {{"refuse", row.refuse}});
        SignalsTicketJson made_up = ticket();
        // Only the ticket is replaced; the address stays real, so the hub itself does the
        // refusing.
        if (row.refuse.is_null()) {
            made_up.ticket = vault::SecretString("made-up");
        }
        Listening listening(std::move(made_up), 1h, 1h);
        EXPECT_EQ(listening.finish(), row.expected);
        EXPECT_FALSE(listening.connected());
        EXPECT_TRUE(listening.rest().empty());
    }
}

TEST_F(HubListenTest, AHandshakeThatNeverEndsTimesOut) {
    hub_control(*server_, "/_test/hub", {{"stall", true}});
    HubSettings settings;
    // The only short limit here: both keep-alive durations are an hour, so it is the transport's
    // timeout that ends the stalled handshake.
    settings.transport.total_timeout = 300ms;
    Listening listening(ticket(), 1h, 1h, settings);
    const ClientError error = listening.finish();
    ASSERT_TRUE(error.is<ClientError::Network>()) << error.debug();
    EXPECT_FALSE(listening.connected());
}

TEST_F(HubListenTest, StoppingEndsAnOpenConnection) {
    Listening listening(ticket(), 1h, 1h);
    ASSERT_EQ(listening.next(), connected_event);
    listening.stop();
    EXPECT_TRUE(listening.finish().is<ClientError::Network>());
    // The hub sees the connection go.
    while (!hub_log(*server_)["open"].empty()) {
        std::this_thread::sleep_for(10ms);
    }
}

TEST_F(HubListenTest, TheHandshakeCarriesOnlyItsFieldsAndTheTicketOnlyInOne) {
    SignalsTicketJson issued = ticket();
    // Copied before the ticket is moved into the listener, to search for it later.
    const std::string ticket_text(issued.ticket.view());
    Listening listening(std::move(issued), 1h, 1h);
    ASSERT_EQ(listening.next(), connected_event);
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    const ClientError error = listening.finish();
    const auto handshakes = hub_log(*server_)["handshakes"];
    ASSERT_EQ(handshakes.size(), 1u);
    std::vector<std::string> names;
    for (const auto& header : handshakes[0]) {
        std::string name = header[0].get<std::string>();
        // Header names ignore case, so they are compared in lower case.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(name);
        if (name == "authorization") {
            EXPECT_EQ(header[1], "Bearer " + ticket_text);
        }
        if (name == "user-agent") {
            EXPECT_EQ(header[1], "Vorlamen/0.0.0");
        }
        if (name == "host") {
            EXPECT_EQ(header[1], "127.0.0.1:" + std::to_string(server_->port()));
        }
    }
    ASSERT_EQ(names.size(), 7u);
    // Five fields belong to the WebSocket handshake and may come in any order, so they are sorted
    // before comparing. The two after them are checked at their places.
    std::vector<std::string> rfc_fields(names.begin(), names.begin() + 5);
    std::sort(rfc_fields.begin(), rfc_fields.end());
    EXPECT_EQ(rfc_fields, (std::vector<std::string>{"connection", "host", "sec-websocket-key",
                                                    "sec-websocket-version", "upgrade"}));
    EXPECT_EQ(names[5], "authorization");
    EXPECT_EQ(names[6], "user-agent");
    // The ticket must not turn up in the other requests the server recorded, nor in the error text
    // below.
    for (const auto& request : server_->requests()) {
        EXPECT_EQ(request.dump().find(ticket_text), std::string::npos);
    }
    EXPECT_EQ(error.message().find(ticket_text), std::string::npos);
}

TEST_F(HubListenTest, ATabInTheTicketIsSentUnchanged) {
    SignalsTicketJson with_tab = ticket();
    with_tab.ticket = vault::SecretString("a\tb");
    Listening listening(std::move(with_tab), 1h, 1h);
    // A 401 can only come from the hub, so the tab passed the header check and the handshake was
    // really sent.
    EXPECT_EQ(listening.finish(), ClientError(ClientError::Api{401, "unauthorized"}));
    const auto handshakes = hub_log(*server_)["handshakes"];
    ASSERT_EQ(handshakes.size(), 1u);
    // Without this flag a handshake with no authorization header at all would pass the loop.
    bool found = false;
    for (const auto& header : handshakes[0]) {
        if (header[0] == "authorization") {
            EXPECT_EQ(header[1], "Bearer a\tb");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(HubListenTest, ACleartextHubElsewhereIsRefusedUnasked) {
    hub_control(*server_, "/_test/hub", {{"ticketUrl", "http://hub.example/v1/signals/"}});
    Listening listening(ticket(), 1h, 1h);
    EXPECT_EQ(listening.finish(), ClientError(ClientError::InvalidResponse{}));
    // The server hands out a cleartext address on another host. The empty log shows that the
    // listener did not fall back to this hub either.
    EXPECT_TRUE(hub_log(*server_)["handshakes"].empty());
}

}  // namespace
}  // namespace vorlamen::sync::testing
