/*
 * Checks the two ways a vault is locked without the user asking: after idle time, and together
 * with the computer. The idle watcher checks every 15 seconds on the fake scheduler, taking the
 * idle time from its source or, failing that, from LastActivity. The computer watcher reads events
 * from a channel, which the tests fill and then drain through the event loop. Each fixture holds
 * its watcher's task for the length of a test.
 */
#include "session/locking.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <chrono>
#include <optional>

#include "platform/testing/fixed_idle_source.h"
#include "session_fixture.h"

namespace vorlamen {
namespace {

using namespace std::chrono_literals;
using testing::drain_events;

class IdleLockTest : public testing::SessionFixture {
  protected:
    platform::testing::FixedIdleSource idle_;
    // Has to stay below idle_: members are built in order, and the watcher is handed the source
    // here.
    framework::ForegroundTask task_ = watch_idle(context_, idle_);
};

TEST_F(IdleLockTest, LocksAtTheCheckThatFindsTheTimeoutReached) {
    set_lock_policy(context_, LockPolicy{60s, true});
    open_vault();

    idle_.set(45s);
    scheduler_.advance(45s);  // checks at 15, 30 and 45 s
    EXPECT_TRUE(vault_open());

    // The idle source and the scheduler are independent, so both are moved. Reaching exactly 60 s
    // is enough to lock.
    idle_.set(60s);
    scheduler_.advance(15s);
    EXPECT_FALSE(vault_open());
}

TEST_F(IdleLockTest, NeverLocksWithoutATimeout) {
    set_lock_policy(context_, LockPolicy{std::nullopt, true});
    open_vault();
    idle_.set(std::chrono::hours(24 * 30));
    scheduler_.advance(1h);
    EXPECT_TRUE(vault_open());
}

TEST_F(IdleLockTest, WithoutTheDesktopsAnswerIdleRunsFromTheLastKeyPress) {
    set_lock_policy(context_, LockPolicy{60s, true});
    const framework::Subscription keys = record_keystroke_activity(context_);
    // idle_ is left unset in this test, which makes the watcher fall back to LastActivity. The
    // window is there to receive the key press.
    QWidget window;
    window.show();
    open_vault();

    scheduler_.advance(45s);
    QTest::keyClick(&window, Qt::Key_A);
    const LastActivity* last = context_.globals().find<LastActivity>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->at, scheduler_.now());

    scheduler_.advance(45s);  // 90 s since the open, 45 s since the key
    EXPECT_TRUE(vault_open());
    scheduler_.advance(15s);  // 60 s since the key
    EXPECT_FALSE(vault_open());
}

TEST_F(IdleLockTest, AnActivityAheadOfNowCountsAsNoIdleTime) {
    set_lock_policy(context_, LockPolicy{60s, true});
    open_vault();
    // After 5 minutes this activity is still 5 minutes ahead. Counted from the opening, the idle
    // time would be far past the 60 s limit.
    set_last_activity(context_, scheduler_.now() + 10min);
    scheduler_.advance(5min);
    EXPECT_TRUE(vault_open());
}

class ComputerLockTest : public testing::SessionFixture {
  protected:
    ComputerLockTest() {
        auto [sender, receiver] =
            framework::make_channel<SystemLockEvent>(framework::ChannelCapacity::Unbounded);
        events_ = std::move(sender);
        task_ = watch_computer_lock(context_, std::move(receiver));
        seen_ = context_.globals().observe<ComputerLocked>(
            [this](const ComputerLocked&) { ++computer_locks_; });
    }

    framework::Sender<SystemLockEvent> events_;
    framework::ForegroundTask task_;
    framework::Subscription seen_;
    int computer_locks_ = 0;
};

TEST_F(ComputerLockTest, LocksOnlyWhenThePolicySaysSoAndAlwaysTells) {
    for (const bool with_computer : {true, false}) {
        SCOPED_TRACE(with_computer);
        set_lock_policy(context_, LockPolicy{3600s, with_computer});
        open_vault();
        const int before = computer_locks_;
        ASSERT_TRUE(events_.send(SystemLockEvent{}));
        drain_events();
        EXPECT_EQ(vault_open(), !with_computer);
        EXPECT_EQ(computer_locks_, before + 1);
        // With the policy off the vault is still open, so this returns to a locked one.
        lock_vault(context_);
    }
}

TEST_F(ComputerLockTest, EventsInARowLockOnceAndTellEachTime) {
    // No policy is set, so this relies on the start-up one locking with the computer.
    open_vault();
    const int notices_before = notices_;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(events_.send(SystemLockEvent{}));
    }
    drain_events();
    EXPECT_FALSE(vault_open());
    // Locking a locked vault would give another notice, so one notice means that the second and
    // third events did not lock again.
    EXPECT_EQ(notices_, notices_before + 1);
    EXPECT_EQ(computer_locks_, 3);
}

}  // namespace
}  // namespace vorlamen
