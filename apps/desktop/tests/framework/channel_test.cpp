/*
 * Covers a channel that carries values from senders on other threads to a callback run from the Qt
 * event loop, and post_to_main, which does the same for closures. Reading is tied to both an owner
 * object and a task, and stops when either goes. Messages wait until the event loop turns, so the
 * tests pump it with processEvents or qWaitFor. Secret buffers serve as payload where a test must
 * see that undelivered values are destroyed and wiped.
 */
#include "framework/channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <array>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "framework/app_context.h"
#include "vault/base/secret.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::framework {
namespace {

// Only an upper limit: qWaitFor returns as soon as its condition holds, so the full minute is
// spent only when delivery fails.
constexpr int delivery_bound_ms = 60000;

TEST(Channel, MessagesOfEachSenderArriveInTheOrderSent) {
    constexpr int senders = 4;
    constexpr int per_sender = 1000;
    QObject owner;
    auto [sender, receiver] = make_channel<std::pair<int, int>>(ChannelCapacity::Unbounded);
    std::array<std::vector<int>, senders> received;
    bool closed = false;
    // The callbacks write to received and closed without a lock, which relies on them running on
    // this thread, from the wait further down, and not on the sending threads.
    ForegroundTask task = receive(
        std::move(receiver), &owner,
        [&](std::pair<int, int> message) { received[message.first].push_back(message.second); },
        [&] { closed = true; });

    std::vector<std::thread> threads;
    for (int id = 0; id < senders; ++id) {
        // Each thread owns a copy of the sender, which is gone once the thread has ended. The
        // channel closes only when no sender is left, so the one held by the test has to be given
        // up too.
        threads.emplace_back([id, copy = sender] {
            for (int i = 0; i < per_sender; ++i) {
                EXPECT_TRUE(copy.send({id, i}));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    sender = Sender<std::pair<int, int>>();  // the last sender: the reader ends after the rest

    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, delivery_bound_ms));
    // Order is promised per sender only. Messages of different senders may interleave freely, so
    // each sender's list is checked by itself for 0 to 999.
    for (int id = 0; id < senders; ++id) {
        SCOPED_TRACE(id);
        ASSERT_EQ(received[id].size(), static_cast<std::size_t>(per_sender));
        for (int i = 0; i < per_sender; ++i) {
            ASSERT_EQ(received[id][i], i);
        }
    }
    EXPECT_FALSE(task.active());
}

TEST(Channel, CapacityOneKeepsOneOfTenSendsMadeBeforeTheLoopRuns) {
    QObject owner;
    auto [sender, receiver] = make_channel<int>(ChannelCapacity::One);
    std::vector<int> received;
    ForegroundTask task =
        receive(std::move(receiver), &owner, [&](int message) { received.push_back(message); });

    // Nothing is read before the loop runs, so 0 fills the single slot. The sends of 1 to 9 return
    // false, and none of them waits or overwrites the 0.
    std::vector<bool> accepted;
    for (int i = 0; i < 10; ++i) {
        accepted.push_back(sender.send(i));
    }
    QCoreApplication::processEvents();

    EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, false, false, false, false, false,
                                           false, false}));
    EXPECT_EQ(received, (std::vector<int>{0}));
    EXPECT_TRUE(sender.send(10));  // room again once read
}

TEST(Channel, SendAfterTheReaderWentReturnsFalseAndDestroysTheValue) {
    vault::testing::ReleasedBlocks blocks;
    auto owner = std::make_unique<QObject>();
    auto [sender, receiver] = make_channel<vault::SecretBytes>(ChannelCapacity::Unbounded);
    ForegroundTask task = receive(std::move(receiver), owner.get(), [](vault::SecretBytes) {});
    owner.reset();

    vault::SecretBytes secret(16);
    // A byte known not to be zero, so the check for zeroed blocks could not pass on a buffer that
    // was never wiped.
    secret[0] = 0x42;
    EXPECT_FALSE(sender.send(std::move(secret)));
    EXPECT_EQ(blocks.count(), 1u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST(Channel, DroppedReaderDestroysWhatWasQueued) {
    vault::testing::ReleasedBlocks blocks;
    QObject owner;
    auto [sender, receiver] = make_channel<vault::SecretBytes>(ChannelCapacity::Unbounded);
    ForegroundTask task = receive(std::move(receiver), &owner, [](vault::SecretBytes) {});
    ASSERT_TRUE(sender.send(vault::SecretBytes(8)));
    ASSERT_TRUE(sender.send(vault::SecretBytes(8)));

    // Replacing the task destroys the reader while the sender still lives, so the two released
    // blocks are the two unread messages.
    task = ForegroundTask();

    EXPECT_EQ(blocks.count(), 2u);
    EXPECT_TRUE(blocks.all_zeroed());
    QCoreApplication::processEvents();  // the wake-up went with the reader
}

TEST(PostToMain, RunsPostsFromAnyThreadOnTheMainThreadInOrder) {
    AppContext context(*Application::instance());
    std::vector<int> order;
    bool all_on_main = true;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            post_to_main([&, i] {
                all_on_main = all_on_main && on_main_thread();
                order.push_back(i);
            });
        }
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, delivery_bound_ms));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(all_on_main);
}

TEST(PostToMain, DropsPostsWhileNoContextLives) {
    vault::testing::ReleasedBlocks blocks;
    bool ran = false;
    {
        AppContext context(*Application::instance());
        // The loop does not turn before the context goes out of scope, so this closure is
        // discarded unrun.
        post_to_main([secret = vault::SecretBytes(8), &ran] { ran = true; });
    }
    post_to_main([secret = vault::SecretBytes(8), &ran] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    // One block for the secret in each closure: discarding a post also destroys what it captured.
    EXPECT_EQ(blocks.count(), 2u);
}

}  // namespace
}  // namespace vorlamen::framework
