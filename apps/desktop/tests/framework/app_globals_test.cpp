/*
 * Exercises a store that holds one current value per type and tells the observers of that type
 * about each replacement. set and emplace put a value in, find gives a pointer to the current one
 * or null, and observe returns a subscription that bounds how long the callback is called.
 * Notification runs in rounds: a set made inside an observer changes the stored value at once, but
 * its own round starts after the running one. Several tests log each call as a string, so that
 * order and values are checked in one comparison.
 */
#include "framework/app_globals.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorlamen::framework {
namespace {

struct Counter {
    int value = 0;
};

struct Signal {};

TEST(AppGlobals, EachReplacementNotifiesEachLiveObserverOnceAfterIt) {
    AppGlobals globals;
    std::vector<std::string> calls;
    auto owner = std::make_unique<QWidget>();  // a view that observes while it lives
    // The subscription has to be kept in a variable, because destroying it ends the observation.
    // Looking the value up again inside the callback shows that the store is updated before anyone
    // is notified: "first 1 now 1".
    auto first = globals.observe<Counter>([&](const Counter& counter) {
        calls.push_back("first " + std::to_string(counter.value) + " now " +
                        std::to_string(globals.find<Counter>()->value));
    });
    // Bound to the widget as well as to the subscription. Once owner is reset this callback is no
    // longer called, although the variable still holds its subscription, so the second round has
    // no "owned 2".
    auto owned = globals.observe<Counter>(owner.get(), [&](const Counter& counter) {
        calls.push_back("owned " + std::to_string(counter.value));
    });
    auto last = globals.observe<Counter>(
        [&](const Counter& counter) { calls.push_back("last " + std::to_string(counter.value)); });

    globals.set(Counter{1});
    owner.reset();
    globals.set(Counter{2});

    EXPECT_EQ(calls, (std::vector<std::string>{"first 1 now 1", "owned 1", "last 1",
                                               "first 2 now 2", "last 2"}));
}

TEST(AppGlobals, AReplacementInsideAnObserverIsNotifiedAfterTheRound) {
    AppGlobals globals;
    std::vector<std::string> calls;
    auto replacing = globals.observe<Counter>([&](const Counter& counter) {
        calls.push_back("replacing " + std::to_string(counter.value) + " begins");
        if (counter.value == 1) {
            // No observer runs inside this call, which is why "replacing 1 ends" directly follows
            // "replacing 1 begins". The test for 1 keeps the second round from setting the value
            // again without end.
            globals.set(Counter{2});
        }
        calls.push_back("replacing " + std::to_string(counter.value) + " ends");
    });
    auto watching = globals.observe<Counter>([&](const Counter& counter) {
        // Handed the value of its own round, which stays alive though replaced.
        calls.push_back("watching " + std::to_string(counter.value) + " now " +
                        std::to_string(globals.find<Counter>()->value));
    });

    globals.set(Counter{1});

    // Both observers finish the round for 1 before either sees 2. Had the inner set notified
    // directly, "replacing 2 begins" would come second in the log.
    EXPECT_EQ(calls, (std::vector<std::string>{"replacing 1 begins", "replacing 1 ends",
                                               "watching 1 now 2", "replacing 2 begins",
                                               "replacing 2 ends", "watching 2 now 2"}));
}

TEST(AppGlobals, EverySetNotifiesEvenWithoutContentOrChange) {
    AppGlobals globals;
    int signal_count = 0;
    int counters = 0;
    auto on_signal = globals.observe<Signal>([&](const Signal&) { ++signal_count; });
    auto on_counter = globals.observe<Counter>([&](const Counter&) { ++counters; });

    // Signal has no content and Counter is set to an equal value each time, yet both counts reach
    // 3. An observer may therefore not take a call as proof that something changed.
    for (int i = 0; i < 3; ++i) {
        globals.set(Signal{});
        globals.set(Counter{5});
    }

    EXPECT_EQ(signal_count, 3);
    EXPECT_EQ(counters, 3);
}

TEST(AppGlobals, DroppedSubscriptionIsNotCalledAgain) {
    AppGlobals globals;
    int calls = 0;
    auto subscription = globals.observe<Counter>([&](const Counter&) { ++calls; });
    globals.set(Counter{1});
    // Ends the observation straight away, so the set below replaces the value but leaves the count
    // at 1.
    subscription.reset();
    globals.set(Counter{2});
    EXPECT_EQ(calls, 1);
}

TEST(AppGlobals, ObserversAddedOrDroppedInARoundTakeEffectAsItGoes) {
    AppGlobals globals;
    std::vector<std::string> calls;
    std::vector<Subscription> added;
    // Declared before the first observer, whose callback refers to it, and filled only after that
    // observer is registered. This order places it later in the round, where it can still be
    // dropped before its turn.
    Subscription dropped;
    // The first round adds enough observers to move any storage, and drops a later one.
    auto adding = globals.observe<Counter>([&](const Counter& counter) {
        calls.push_back("adding " + std::to_string(counter.value));
        if (counter.value == 1) {
            for (int i = 0; i < 40; ++i) {
                // The index is captured by value because the callback outlives the loop iteration.
                // Only the last of the 40 writes to the log, which shows that the whole batch was
                // registered without adding 40 entries per round.
                added.push_back(globals.observe<Counter>([&, i](const Counter& seen) {
                    if (i == 39) {
                        calls.push_back("added " + std::to_string(seen.value));
                    }
                }));
            }
            // This observer has not had its turn yet in the running round, so it is skipped and
            // "dropped 1" never appears.
            dropped.reset();
        }
    });
    dropped = globals.observe<Counter>([&](const Counter& counter) {
        calls.push_back("dropped " + std::to_string(counter.value));
    });
    auto last = globals.observe<Counter>(
        [&](const Counter& counter) { calls.push_back("last " + std::to_string(counter.value)); });

    globals.set(Counter{1});
    // The first round that calls the 40 added observers. They were registered after "last" and so
    // come after it: "adding 2", "last 2", "added 2".
    globals.set(Counter{2});
    // One added in a round and dropped before it ends is never called.
    auto churn = globals.observe<Counter>([&](const Counter& counter) {
        calls.push_back("churn " + std::to_string(counter.value));
        auto ghost = globals.observe<Counter>([&](const Counter&) { calls.push_back("ghost"); });
    });
    globals.set(Counter{3});
    globals.set(Counter{4});

    EXPECT_EQ(calls,
              (std::vector<std::string>{"adding 1", "last 1", "adding 2", "last 2", "added 2",
                                        "adding 3", "last 3", "added 3", "churn 3", "adding 4",
                                        "last 4", "added 4", "churn 4"}));
}

TEST(AppGlobals, HoldsMoveOnlyAndImmovableValues) {
    struct MoveOnly {
        std::unique_ptr<int> value;
    };
    // The mutex makes this type neither copyable nor movable, so it can only be constructed in
    // place, from the arguments given to emplace.
    struct Locked {
        explicit Locked(int value) : value(value) {}
        std::mutex mutex;
        int value;
    };
    AppGlobals globals;
    EXPECT_EQ(globals.find<MoveOnly>(), nullptr);
    EXPECT_EQ(globals.find<Locked>(), nullptr);

    globals.set(MoveOnly{std::make_unique<int>(7)});
    globals.set(MoveOnly{std::make_unique<int>(8)});
    globals.emplace<Locked>(9);

    ASSERT_NE(globals.find<MoveOnly>(), nullptr);
    EXPECT_EQ(*globals.find<MoveOnly>()->value, 8);
    ASSERT_NE(globals.find<Locked>(), nullptr);
    EXPECT_EQ(globals.find<Locked>()->value, 9);
}

// A value handed by reference is copied, never moved from, also when it is the current value
// itself or when the replacement waits for a running round.
TEST(AppGlobals, SetCopiesWhatItIsHandedByReference) {
    struct Named {
        std::string name;
    };
    AppGlobals globals;
    std::vector<std::string> seen;
    auto observer = globals.observe<Named>([&](const Named& named) { seen.push_back(named.name); });

    // This variable is not const while the next one is, so both kinds of lvalue are covered. A
    // move out of either would show in the checks of the names at the end.
    Named plain{"a long name that is not kept inline"};
    globals.set(plain);
    const Named fixed{"a second name, also too long for inline"};
    globals.set(fixed);
    // The argument refers to the very value that is being replaced, so the copy must be made
    // before the old value is destroyed.
    globals.set(*globals.find<Named>());
    Named moved{"a third name handed over for good"};
    globals.set(std::move(moved));
    {
        // Sets a Named from within a Counter round. The text still arrives as the fifth entry in
        // seen, and plain keeps its own copy of it.
        auto nested = globals.observe<Counter>([&](const Counter&) { globals.set(plain); });
        globals.set(Counter{1});
    }

    EXPECT_EQ(plain.name, "a long name that is not kept inline");
    EXPECT_EQ(fixed.name, "a second name, also too long for inline");
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "a long name that is not kept inline", "a second name, also too long for inline",
                  "a second name, also too long for inline", "a third name handed over for good",
                  "a long name that is not kept inline"}));
    EXPECT_EQ(globals.find<Named>()->name, "a long name that is not kept inline");
}

TEST(AppGlobals, ObservingAloneCreatesNoValue) {
    AppGlobals globals;
    auto subscription = globals.observe<Counter>([](const Counter&) {});
    // Registering an observer must not construct a default value, since find would then no longer
    // tell "never set" from "set".
    EXPECT_EQ(globals.find<Counter>(), nullptr);
}

}  // namespace
}  // namespace vorlamen::framework
