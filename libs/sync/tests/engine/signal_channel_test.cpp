/*
 * Checks the channel that carries signal events from copyable senders to one receiver: order, loss
 * of the receiver, waiting, stopping and the wake callback. Each test opens a channel of its own,
 * so they share no state. Where threads take part, they are joined before the queue is read, or
 * the receiver waits for them with a long limit.
 */
#include "sync/engine/signal_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace vorlamen::sync {
namespace {

using namespace std::chrono_literals;

TEST(SignalChannel, DeliversEveryEventInOrderFromManySenders) {
    auto [sender, receiver] = SignalChannel::open();
    constexpr int per_sender = 500;
    std::vector<std::jthread> senders;
    for (std::uint32_t s = 0; s < 4; ++s) {
        senders.emplace_back([copy = sender, s] {
            for (std::uint32_t n = 0; n < per_sender; ++n) {
                // The number holds both sender and position: 1203 is sender 2, event 203.
                EXPECT_TRUE(copy.send(SignalEvent::Failed{"", s * per_sender + n}));
            }
        });
    }
    // Destroying the jthreads joins them, so everything is queued before the loop below, which
    // ends at the first empty read.
    senders.clear();
    std::vector<std::uint32_t> last(4, 0);
    std::vector<int> counts(4, 0);
    while (auto event = receiver.try_receive()) {
        const auto* failed = event->get_if<SignalEvent::Failed>();
        ASSERT_NE(failed, nullptr);
        const std::uint32_t s = failed->failures / per_sender;
        if (counts[s] > 0) {
            EXPECT_GT(failed->failures, last[s]) << "one sender's events keep their order";
        }
        last[s] = failed->failures;
        ++counts[s];
    }
    EXPECT_EQ(counts, std::vector<int>(4, per_sender));
}

TEST(SignalChannel, SendingAfterTheReceiverIsGoneFailsQuietly) {
    auto ends = SignalChannel::open();
    const SignalSender sender = ends.sender;
    EXPECT_TRUE(sender.send(SignalEvent::Connected{}));
    EXPECT_FALSE(sender.closed());
    { const SignalReceiver gone = std::move(ends.receiver); }
    EXPECT_TRUE(sender.closed());
    EXPECT_FALSE(sender.send(SignalEvent::Sync{}));
}

TEST(SignalChannel, ReceiveWaitsForASendAndEndsOnStop) {
    auto [sender, receiver] = SignalChannel::open();
    std::jthread later([copy = sender] { EXPECT_TRUE(copy.send(SignalEvent::Sync{})); });
    EXPECT_EQ(receiver.receive(60s), std::optional<SignalEvent>(SignalEvent::Sync{}));
    later.join();

    std::stop_source stop;
    std::jthread stopper([&stop] { stop.request_stop(); });
    // The queue is empty again, so only the stop can end this wait early.
    EXPECT_EQ(receiver.receive(60s, stop.get_token()), std::nullopt);
}

TEST(SignalChannel, WakeRunsAfterEveryAcceptedSend) {
    auto [sender, receiver] = SignalChannel::open();
    std::atomic<int> wakes = 0;
    receiver.set_wake([&] { ++wakes; });
    ASSERT_TRUE(sender.send(SignalEvent::Connected{}));
    ASSERT_TRUE(sender.send(SignalEvent::Sync{}));
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(receiver.try_receive(), std::optional<SignalEvent>(SignalEvent::Connected{}));
    EXPECT_EQ(receiver.try_receive(), std::optional<SignalEvent>(SignalEvent::Sync{}));
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

}  // namespace
}  // namespace vorlamen::sync
