/*
 * Takes foreground tasks, restartable timers and background work through their lifetimes: when
 * they run, what ends them, and that secrets they hold are zeroed on release. Most scheduler tests
 * move the clock of a FakeScheduler by hand, so due times are exact; one timer test uses
 * QtScheduler and a real event loop. Pool tests start work, attach a continuation bound to an
 * owner, and spin the event loop until the result reaches the main thread. A task or timer lives
 * only while its handle and its owner do, unless it is detached.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "framework/background_pool.h"
#include "framework/future.h"
#include "framework/testing/fake_scheduler.h"
#include "vault/base/secret.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::framework {
namespace {

using namespace std::chrono_literals;
using testing::FakeScheduler;

// Bounds a wait for something the event loop delivers; never a measure of speed.
constexpr int delivery_bound_ms = 60000;

// The repeated byte is nonzero in the callers, so a block released without being wiped can be told
// from a zeroed one.
vault::SecretBytes secret_of(std::uint8_t byte) {
    vault::SecretBytes secret(32);
    for (std::size_t i = 0; i < secret.size(); ++i) {
        secret[i] = byte;
    }
    return secret;
}

TEST(ForegroundTask, DroppedBeforeItsDeadlineNeverRunsAndReleasesItsSecretZeroed) {
    // Declared before the secret exists, so it sees each release from the first one on.
    vault::testing::ReleasedBlocks blocks;
    FakeScheduler scheduler;
    QObject owner;
    bool ran = false;

    ForegroundTask task =
        scheduler.after(10s, &owner, [secret = secret_of(0xA5), &ran] { ran = secret.size() > 0; });
    // Still zero: building the secret and moving the closure into the scheduler released no block,
    // so the one counted below comes from dropping the task.
    EXPECT_EQ(blocks.count(), 0u);
    // Assigning an empty handle ends the held task at once and destroys its closure, ten seconds
    // before the deadline.
    task = ForegroundTask();
    EXPECT_EQ(blocks.count(), 1u);
    EXPECT_TRUE(blocks.all_zeroed());

    scheduler.advance(20s);
    EXPECT_FALSE(ran);
}

TEST(ForegroundTask, AdvanceRunsAnAfterOnceAndAnEveryEachPeriod) {
    FakeScheduler scheduler;
    QObject owner;
    const auto start = scheduler.now();
    std::vector<std::chrono::nanoseconds> once;
    std::vector<std::chrono::nanoseconds> periodic;
    ForegroundTask after =
        scheduler.after(90s, &owner, [&] { once.push_back(scheduler.now() - start); });
    ForegroundTask every =
        scheduler.every(15s, &owner, [&] { periodic.push_back(scheduler.now() - start); });

    // Both tasks are due at the very end of the step, as 90 is six times 15. The run at 90 s in
    // each list shows that advance includes its end point.
    scheduler.advance(90s);

    EXPECT_EQ(once, (std::vector<std::chrono::nanoseconds>{90s}));
    EXPECT_EQ(periodic, (std::vector<std::chrono::nanoseconds>{15s, 30s, 45s, 60s, 75s, 90s}));
    EXPECT_FALSE(after.active());
    EXPECT_TRUE(every.active());
    EXPECT_EQ(scheduler.now() - start, 90s);
}

TEST(ForegroundTask, EndsWithItsOwner) {
    FakeScheduler scheduler;
    auto owner = std::make_unique<QObject>();
    int runs = 0;
    // The handle has to be kept in a variable; a discarded one would end the task at the end of
    // this statement.
    ForegroundTask task = scheduler.every(1s, owner.get(), [&] { ++runs; });
    scheduler.advance(2s);
    // Runs at 1 s and 2 s have happened. The ticks at 3 s and 4 s find no owner, so the count
    // stays at 2.
    owner.reset();
    scheduler.advance(2s);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(task.active());
}

TEST(ForegroundTask, CancelledFromInsideItsOwnStepStopsAfterIt) {
    FakeScheduler scheduler;
    QObject owner;
    int runs = 0;
    // Declared apart from its assignment because the closure refers to the handle it is stored in.
    ForegroundTask task;
    task = scheduler.every(1s, &owner, [&] {
        ++runs;
        task = ForegroundTask();  // drops the running task's own handle
    });
    scheduler.advance(5s);
    EXPECT_EQ(runs, 1);
    // Besides the count, this shows that no further tick is left queued in the scheduler.
    EXPECT_EQ(scheduler.waiting(), 0u);
}

TEST(ForegroundTask, DetachedRunsUntilItEnds) {
    FakeScheduler scheduler;
    QObject owner;
    int runs = 0;
    // Nothing keeps the returned handle here, so without detach the task would end before its
    // second is up.
    scheduler.after(1s, &owner, [&] { ++runs; }).detach();
    scheduler.advance(1s);
    EXPECT_EQ(runs, 1);
}

TEST(RestartableTimer, RunsOncePerStartInPlaceOfTheWaitBefore) {
    FakeScheduler scheduler;
    QObject owner;
    const auto start = scheduler.now();
    std::vector<std::chrono::nanoseconds> runs;
    RestartableTimer timer =
        scheduler.timer(&owner, [&] { runs.push_back(scheduler.now() - start); });
    // A new timer is idle: time passing does nothing until start is called.
    scheduler.advance(10s);
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(timer.waiting());

    // The clock stands at 10 s, so this start is due at 15 s. The restart at 12 s replaces that
    // wait instead of adding a second one, which is why a single entry is waiting and only 17 s is
    // recorded.
    timer.start(5s);
    scheduler.advance(2s);
    timer.start(5s);  // due at 17 s instead of 15 s
    EXPECT_TRUE(timer.waiting());
    EXPECT_EQ(scheduler.waiting(), 1u);
    scheduler.advance(10s);
    EXPECT_EQ(runs, (std::vector<std::chrono::nanoseconds>{17s}));
    EXPECT_FALSE(timer.waiting());

    // The clock is at 22 s. The stopped start leaves no run behind, five seconds pass to 27 s, and
    // the timer can still be started again, giving 28 s.
    timer.start(1s);
    timer.stop();
    scheduler.advance(5s);
    timer.start(1s);
    scheduler.advance(1s);
    EXPECT_EQ(runs, (std::vector<std::chrono::nanoseconds>{17s, 28s}));
}

TEST(RestartableTimer, StartedAgainFromItsOwnCall) {
    FakeScheduler scheduler;
    QObject owner;
    int runs = 0;
    RestartableTimer timer;
    timer = scheduler.timer(&owner, [&] {
        // Calls one and two start the timer again at 1 s and 2 s; the third, at 3 s, does not, so
        // seven of the ten seconds pass with nothing due.
        if (++runs < 3) {
            timer.start(1s);
        }
    });
    timer.start(1s);
    scheduler.advance(10s);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(timer.waiting());
}

// Dropping the handle or the owner going ends the timer: it never runs again, and what its call
// captured is released.
TEST(RestartableTimer, EndsWhenDroppedOrWithItsOwner) {
    for (const bool drop_handle : {true, false}) {
        SCOPED_TRACE(drop_handle ? "handle dropped" : "owner gone");
        vault::testing::ReleasedBlocks blocks;
        FakeScheduler scheduler;
        auto owner = std::make_unique<QObject>();
        bool ran = false;
        RestartableTimer timer = scheduler.timer(
            owner.get(), [secret = secret_of(0x5A), &ran] { ran = secret.size() > 0; });
        timer.start(1s);
        if (drop_handle) {
            timer = RestartableTimer();
        } else {
            owner.reset();
        }
        // Checked before the clock moves, so the closure must be released by the drop or the
        // owner's end itself, not when the timer would have come due.
        EXPECT_EQ(blocks.count(), 1u);
        EXPECT_TRUE(blocks.all_zeroed());
        // Starting an ended timer does nothing, both through an empty handle and through one whose
        // owner is gone.
        timer.start(1s);
        EXPECT_FALSE(timer.waiting());
        scheduler.advance(5s);
        EXPECT_FALSE(ran);
        EXPECT_EQ(scheduler.waiting(), 0u);
    }
}

// Qt's timers: each start runs the call once, also a start from inside the call, and a call may
// delete the timer's owner.
TEST(RestartableTimer, OnQtTimersRunsEachStartAndSurvivesItsOwnerGoing) {
    QtScheduler scheduler;
    auto owner = std::make_unique<QObject>();
    int runs = 0;
    RestartableTimer timer;
    timer = scheduler.timer(owner.get(), [&] {
        if (++runs < 3) {
            timer.start(0ms);
        } else {
            // Destroys the owner while this closure is still running, so the timer has to tolerate
            // losing its owner in the middle of a call.
            owner.reset();
        }
    });
    timer.start(0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner == nullptr; }, delivery_bound_ms));
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(timer.waiting());
}

class BackgroundPoolTest : public ::testing::Test {
  protected:
    // Runs the event loop while it waits; without that, continuations posted to the main thread
    // would not be delivered.
    template <class Done>
    void wait_for(Done done) {
        ASSERT_TRUE(QTest::qWaitFor(done, delivery_bound_ms));
    }

    BackgroundPool pool_{2};
};

TEST_F(BackgroundPoolTest, ResultReachesTheMainThread) {
    QObject owner;
    // The outer optional tells whether the continuation ran at all, the TaskResult inside whether
    // it got a value or a failure.
    std::optional<TaskResult<int>> result;
    bool on_main = false;
    ForegroundTask task = pool_.run([] { return 42; }).then(&owner, [&](TaskResult<int> value) {
        on_main = on_main_thread();
        result = value;
    });
    wait_for([&] { return result.has_value(); });
    EXPECT_EQ(*result, 42);
    EXPECT_TRUE(on_main);
}

TEST_F(BackgroundPoolTest, WorkThatThrowsGivesFailed) {
    QObject owner;
    std::optional<TaskResult<int>> result;
    ForegroundTask task = pool_.run([]() -> int { throw std::runtime_error("broken"); })
                              .then(&owner, [&](TaskResult<int> value) { result = value; });
    wait_for([&] { return result.has_value(); });
    EXPECT_EQ(*result, std::unexpected(TaskFailure::Failed));
}

TEST_F(BackgroundPoolTest, PromiseDroppedEmptyGivesAbandoned) {
    QObject owner;
    std::optional<TaskResult<void>> result;
    auto [promise, future] = make_promise<void>();
    // The continuation is attached while the promise is still alive; the promise then dies in the
    // inner scope without a value, and that alone must produce a result.
    ForegroundTask task =
        std::move(future).then(&owner, [&](TaskResult<void> value) { result = value; });
    { auto dropped = std::move(promise); }
    wait_for([&] { return result.has_value(); });
    EXPECT_EQ(*result, std::unexpected(TaskFailure::Abandoned));
}

TEST_F(BackgroundPoolTest, ResultArrivingAfterItsOwnerWentIsDroppedZeroed) {
    vault::testing::ReleasedBlocks blocks;
    std::promise<void> gate;
    // A shared_future can be copied into the closure and waited on there, while the test keeps the
    // promise that opens the gate.
    std::shared_future<void> opened = gate.get_future().share();
    auto owner = std::make_unique<QObject>();
    bool continued = false;
    ForegroundTask task = pool_
                              .run([opened] {
                                  opened.wait();
                                  return secret_of(0x5A);
                              })
                              .then(owner.get(), [&](auto) { continued = true; });
    // The work is blocked on the gate, so the owner is certain to be gone before the result
    // exists.
    owner.reset();
    gate.set_value();
    // The order matters: first the worker finishes and hands over its result, then the event loop
    // gets the chance to deliver it. Only after both does an unset flag prove anything.
    pool_.wait_idle();
    QCoreApplication::processEvents();

    EXPECT_FALSE(continued);
    EXPECT_FALSE(task.active());
    EXPECT_GE(blocks.count(), 1u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST_F(BackgroundPoolTest, DroppedFuturesWorkStillRunsToItsEnd) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> finished = false;
    {
        auto dropped = pool_.run([opened, &finished] {
            opened.wait();
            finished = true;
        });
    }
    // The future went out of scope while its work was still held at the gate, so the work can only
    // finish after the drop.
    gate.set_value();
    pool_.wait_idle();
    EXPECT_TRUE(finished);
}

TEST(BackgroundPool, DestroyingItWaitsForRunningWork) {
    std::atomic<bool> finished = false;
    std::promise<void> started;
    {
        BackgroundPool pool(1);
        auto dropped = pool.run([&] {
            started.set_value();
            std::this_thread::sleep_for(50ms);
            finished = true;
        });
        // Makes sure the work has begun before the pool's destructor runs. The short sleep in the
        // work then keeps it busy while the destructor waits.
        started.get_future().wait();
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vorlamen::framework
