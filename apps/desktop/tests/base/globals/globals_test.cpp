/*
 * Checks the values kept in an AppContext's globals: the lock policy, the last activity, and the
 * clipboard and pin flags. Each test on the fixture gets a new context on a fake scheduler, so
 * time moves only when the test advances it. The table of lock choices is tested without a
 * context.
 */
#include "base/globals/globals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "framework/testing/fake_scheduler.h"

namespace vorlamen {
namespace {

using namespace std::chrono_literals;

class GlobalsTest : public ::testing::Test {
  protected:
    // Declared before context_, which is built with it and has to be destroyed first.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST(LockAfter, EachChoiceGivesItsIdleTimeout) {
    struct Row {
        const char* lock_after;
        std::optional<std::chrono::nanoseconds> timeout;
    };
    const Row rows[] = {
        {"oneMinute", 60s},       {"fiveMinutes", 300s}, {"tenMinutes", 600s},
        {"thirtyMinutes", 1800s}, {"oneHour", 3600s},    {"fourHours", 14400s},
        {"never", std::nullopt},
    };
    // Ties this table to the real one: a choice added there without a row here fails.
    ASSERT_EQ(std::size(rows), lock_after_timeouts.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lock_after);
        for (bool with_computer : {true, false}) {
            const auto policy = lock_policy_for(row.lock_after, with_computer);
            ASSERT_TRUE(policy);
            EXPECT_EQ(policy->idle_timeout, row.timeout);
            EXPECT_EQ(policy->lock_with_computer, with_computer);
        }
    }
    // An unknown name or another case gives no policy at all, unlike "never", which gives a policy
    // without a timeout.
    EXPECT_EQ(lock_policy_for("twoHours", true), std::nullopt);
    EXPECT_EQ(lock_policy_for("OneHour", true), std::nullopt);
}

TEST_F(GlobalsTest, StartUpInstallsTheHourPolicyAndTheStartInstant) {
    const auto start = scheduler_.now();
    install_start_up_globals(context_);
    // Moves the clock on after the install, so the activity must hold the instant of the call and
    // not the time of reading.
    scheduler_.advance(5s);

    const auto* policy = context_.globals().find<LockPolicy>();
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(policy->idle_timeout, std::optional<std::chrono::nanoseconds>(3600s));
    EXPECT_TRUE(policy->lock_with_computer);
    const auto* activity = context_.globals().find<LastActivity>();
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->at, start);
}

TEST_F(GlobalsTest, SettersReplaceAndNotifyEveryTime) {
    std::vector<LockPolicy> policies;
    auto observer = context_.globals().observe<LockPolicy>(
        [&](const LockPolicy& policy) { policies.push_back(policy); });
    const LockPolicy never = *lock_policy_for("never", true);

    set_lock_policy(context_, never);
    // The same value again still has to reach the observer.
    set_lock_policy(context_, never);

    ASSERT_EQ(policies.size(), 2u);
    EXPECT_EQ(policies[1], never);
    EXPECT_EQ(*context_.globals().find<LockPolicy>(), never);

    const auto later = scheduler_.now() + 1min;
    set_last_activity(context_, later);
    EXPECT_EQ(context_.globals().find<LastActivity>()->at, later);
}

TEST_F(GlobalsTest, AbsentFlagsReadAsTheirDefaults) {
    // Nothing is set yet: clearing defaults to on and the pin to off. Setting each to the opposite
    // then shows that a stored value replaces the default.
    EXPECT_TRUE(clears_clipboard(context_.globals()));
    EXPECT_FALSE(is_pinned(context_.globals()));

    set_clear_clipboard(context_, false);
    context_.globals().set(Pinned{true});
    EXPECT_FALSE(clears_clipboard(context_.globals()));
    EXPECT_TRUE(is_pinned(context_.globals()));
}

}  // namespace
}  // namespace vorlamen
