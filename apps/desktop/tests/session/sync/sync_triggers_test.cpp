/*
 * Checks when sync rounds start, when requests merge into one and when they are dropped. The
 * fixture opens real vaults in temporary folders, and its observer counts the rounds by watching
 * the published status turn Busy. Two clocks drive a test: scheduler_.advance() fires the timed
 * polls, while the results of rounds and signals arrive through the Qt event loop, which
 * run_until, settle and drain turn. A test that unlocks has a round running at once, so most call
 * settle() before they measure anything else.
 */
#include "session/sync/sync_triggers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/account_start.h"
#include "base/entry/crash_reports.h"
#include "base/globals/globals.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "sync/spaces/space_invites.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::syncing {
namespace {

using namespace std::chrono_literals;
namespace vt = vault::testing;

// Keeps each reported message so a test can compare the exact list.
class RecordingReporter final : public CrashReporter {
  public:
    bool active() const noexcept override { return true; }
    void report_fatal(std::string_view) noexcept override {}
    void flush() noexcept override {}
    // Copies both views into one string, since they need not outlive the call. The separator lets
    // one comparison cover the message and its detail.
    void report_message(std::string_view message, std::string_view detail) noexcept override {
        messages.emplace_back(std::string(message) + " | " + std::string(detail));
    }
    std::vector<std::string> messages;
};

// Rounds against a server nobody can sign in to: each fails at once with the device's keys
// missing, so the triggers' bookkeeping is seen without a network.
class SyncTriggersTest : public ::testing::Test {
  protected:
    // The environment is set first, so that whatever the installs below read from it already
    // points to the temporary folder and the local address. The observer comes last, so nothing
    // the installs publish is counted as a round.
    SyncTriggersTest() {
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        environment_.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
        install_start_up_globals(context_);
        install_session(context_);
        EXPECT_TRUE(open_account_service(
            context_, std::make_shared<DesktopAccountHooks>(settings_path(data_.path()))));
        install_sync_triggers(context_);
        observer_ = context_.globals().observe<Syncing>([this](const Syncing& syncing) {
            // Counts the step into Busy and not every notice while Busy: the states Busy, Busy,
            // Failed, Busy give 2 rounds.
            if (syncing.status.state == SyncState::Busy && last_state_ != SyncState::Busy) {
                ++rounds_started_;
            }
            last_state_ = syncing.status.state;
        });
    }

    Syncing& syncing() { return syncing_global(context_); }

    // Runs the event loop until `done` holds (rounds report back through it).
    void run_until(const std::function<bool()>& done) {
        // Up to 2000 turns with a sleep of 1 ms each, so the wait lasts about two seconds or
        // somewhat more before it fails.
        for (int i = 0; i < 2000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        // A failed ASSERT here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(done());
    }
    // A request waiting as RunState::Again is run before the state turns Idle, so this waits for
    // the follow-up round too.
    void settle() {
        run_until([this] { return syncing().run == RunState::Idle; });
    }
    // For checks that nothing more happens: there is no condition to wait for, so the loop is
    // turned a fixed five times.
    void drain() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    // Opening the session is what starts the first round; sync_now is not called here.
    void unlock() {
        open_session(context_, vt::create_store(vault_dir_ / "vault.sqlite", account_));
    }
    // Writes straight to the store and never asks for a sync, so only the poll can notice the
    // note. The guard ends with the method, which frees the vault before the poll needs it.
    void save_note() {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_item(guard->store(), vt::note_item("note")));
    }

    // Both folders are declared before context_, so they are removed only after the context that
    // uses them is gone.
    vt::TempDir data_;
    vt::TempDir vault_dir_;
    vt::TestAccount account_ = vt::make_account();
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    framework::Subscription observer_;
    SyncState last_state_ = SyncState::Idle;
    int rounds_started_ = 0;
};

TEST_F(SyncTriggersTest, UnlockingStartsOneAnnouncedRoundAndTheSignalsTask) {
    unlock();
    EXPECT_EQ(syncing().run, RunState::Running);
    EXPECT_FALSE(syncing().announced);  // taken by the round
    EXPECT_NE(syncing().signals_task, nullptr);
    // Kept so that the second session notice below can be shown to leave the same task running.
    const auto task = syncing().signals_task;

    context_.globals().set(Session(*context_.globals().find<Session>()));  // another notice
    EXPECT_EQ(syncing().signals_task, task);
    settle();
    EXPECT_EQ(rounds_started_, 1);
    EXPECT_EQ(syncing().state, SyncState::Failed);
}

// Ten requests during the round leave one mark, RunState::Again, and not a queue: the round from
// unlocking plus one follow-up make 2. The drain then shows that no third one comes.
TEST_F(SyncTriggersTest, RequestsDuringARoundGiveExactlyOneMore) {
    unlock();
    for (int i = 0; i < 10; ++i) {
        sync_now(context_);
    }
    EXPECT_EQ(syncing().run, RunState::Again);
    settle();
    EXPECT_EQ(rounds_started_, 2);
    drain();
    EXPECT_EQ(rounds_started_, 2);
}

TEST_F(SyncTriggersTest, WhileLockedARequestIsDropped) {
    // No session is open yet, so the request must not be kept for later: unlocking gives 1 round,
    // where a remembered request would give 2.
    sync_now(context_);
    EXPECT_EQ(syncing().run, RunState::Idle);
    unlock();
    settle();
    EXPECT_EQ(rounds_started_, 1);  // only the one unlocking starts
}

TEST_F(SyncTriggersTest, LockingDuringARoundStopsTheFollowUp) {
    unlock();
    sync_now(context_);
    lock_vault(context_);
    EXPECT_EQ(syncing().signals_task, nullptr);
    EXPECT_FALSE(syncing().signals_since);
    EXPECT_EQ(syncing().state, SyncState::Idle);
    EXPECT_EQ(syncing().status, SyncStatus{});
    EXPECT_FALSE(syncing().last_activity);
    // The round that was running still ends after the lock. Its failure must not move the state
    // away from Idle, and the follow-up asked for above must not start.
    settle();
    EXPECT_EQ(rounds_started_, 1);
    EXPECT_EQ(syncing().state, SyncState::Idle);
}

TEST_F(SyncTriggersTest, ThePollStartsARoundWhenThePendingCountMoves) {
    unlock();
    settle();
    // Rounds in this fixture end in Failed, which has a timed retry of its own. Synced is set by
    // hand, in the state and in the published status, so that only the pending count can start a
    // round.
    syncing().state = SyncState::Synced;
    SyncStatus status = syncing().status;
    status.state = SyncState::Synced;
    status.pending_count = 2;
    publish_sync_status(context_, status);
    // Two notes match the published count of 2, so the next poll starts nothing. The third note
    // makes it 3 against 2, and the poll after it starts a round.
    save_note();
    save_note();
    const int before = rounds_started_;
    scheduler_.advance(pending_poll_period);
    EXPECT_EQ(rounds_started_, before);
    save_note();
    scheduler_.advance(pending_poll_period);
    EXPECT_EQ(rounds_started_, before + 1);
    settle();
}

TEST_F(SyncTriggersTest, AFailedStateIsRetriedThirtySecondsAfterTheLastRound) {
    unlock();
    settle();
    ASSERT_EQ(syncing().state, SyncState::Failed);
    const int before = rounds_started_;
    scheduler_.advance(27s);  // polls at 3, 6, … 27 s after the round
    EXPECT_EQ(rounds_started_, before);
    // This step reaches 30 s, where the poll finds the wait over and starts the retry.
    scheduler_.advance(3s);
    EXPECT_EQ(rounds_started_, before + 1);
    settle();

    // Revoked is not retried: two minutes hold 40 polls of 3 s, and none of them may start a
    // round.
    syncing().state = SyncState::Revoked;
    scheduler_.advance(2min);
    EXPECT_EQ(rounds_started_, before + 1);
}

TEST_F(SyncTriggersTest, SignalsStartAnnouncedRoundsAndFailuresAreReportedOnce) {
    RecordingReporter reporter;
    install_fatal_error_handler(reporter);
    unlock();
    settle();
    const int before = rounds_started_;
    // A copy, because it is used again after lock_vault has dropped the signals task.
    const sync::SignalSender sender = *syncing().signals_sender;

    ASSERT_TRUE(sender.send(sync::SignalEvent::Sync{}));
    run_until([&] { return rounds_started_ == before + 1; });
    settle();

    ::testing::internal::CaptureStderr();
    for (std::uint32_t failures = 1; failures <= 7; ++failures) {
        ASSERT_TRUE(sender.send(sync::SignalEvent::Failed{"hub: refused", failures}));
    }
    // The failures are handled in the event loop, so it must turn before the capture of stderr
    // ends, or the log would still be empty.
    drain();
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string line = "sync: the server's signals can't be reached: hub: refused\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and the last place of the line are the same, so seven failures in a row gave one
    // line.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    EXPECT_EQ(reporter.messages, std::vector<std::string>{
                                     "sync: the server's signals can't be reached | hub: refused"});

    lock_vault(context_);
    const int locked_at = rounds_started_;
    // Sending still works after the lock, but the signal must not start a round for a closed
    // vault.
    ASSERT_TRUE(sender.send(sync::SignalEvent::Sync{}));
    drain();
    EXPECT_EQ(rounds_started_, locked_at);
    EXPECT_EQ(syncing().run, RunState::Idle);
}

TEST_F(SyncTriggersTest, StartSyncingResetsTheAccountsStateThenOpens) {
    // Fills the globals with what an earlier account could have left: an invitation, signal and
    // activity times, and a status with 4 pending changes.
    context_.globals().set(sync::Invites{{sync::SpaceInvitation{}}, true, false, false});
    syncing().signals_since = scheduler_.now();
    syncing().last_activity = scheduler_.now();
    SyncStatus status;
    status.pending_count = 4;
    status.last_synced = 123;
    publish_sync_status(context_, status);

    start_syncing(context_, vt::create_store(vault_dir_ / "vault.sqlite", account_));
    EXPECT_TRUE(context_.globals().find<sync::Invites>()->invitations.empty());
    EXPECT_FALSE(syncing().signals_since);
    EXPECT_NE(context_.globals().find<Session>()->vault, nullptr);
    // The reset must not undo what opening the session starts, so the first round is still running
    // when the call returns.
    EXPECT_EQ(syncing().run, RunState::Running);  // the session's first round
    EXPECT_EQ(syncing().status.pending_count, 0u);
    EXPECT_FALSE(syncing().status.last_synced);
    settle();
}

TEST_F(SyncTriggersTest, TheSettingsStoresGetTheRoundsFlagsThroughTheirSlot) {
    const auto hooks = desktop_sync_hooks(context_);
    const sync::SettingsRefresh flags{.devices_changed = true, .circles_changed = true};
    hooks->refresh_settings_stores(flags);  // no slot yet: nothing happens
    std::vector<sync::SettingsRefresh> seen;
    context_.globals().set(
        SettingsStoreHooks{[&seen](framework::AppContext&, const sync::SettingsRefresh& got) {
            seen.push_back(got);
        }});
    hooks->refresh_settings_stores(flags);
    // Exactly one entry: the call made before the slot was set was dropped, not kept and delivered
    // later.
    EXPECT_EQ(seen, std::vector<sync::SettingsRefresh>{flags});
}

}  // namespace
}  // namespace vorlamen::syncing
