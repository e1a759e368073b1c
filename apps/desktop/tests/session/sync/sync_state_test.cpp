/*
 * Checks the sync state machine at two levels: next_sync_state as a pure table, and
 * update_sync_state and publish_sync_status as they change the Syncing global and notify its
 * observers. The fixture installs the global, then counts the notices, so a test can tell a real
 * change from one that was ignored. The last test leaves the global out and expects harmless
 * answers.
 */
#include "session/sync/sync_state.h"

#include <gtest/gtest.h>

#include "framework/testing/fake_scheduler.h"
#include "sync/spaces/space_invites.h"

namespace vorlamen::syncing {
namespace {

TEST(NextSyncState, FollowsTheTransitionTable) {
    using S = SyncState;
    using E = SyncEvent;
    // In the table below, none means that the event is ignored in that state.
    constexpr std::optional<S> none = std::nullopt;
    struct Row {
        S from;
        std::array<std::optional<S>, 7> to;  // by event, Started … Reset
    };
    // A column's index is the event's enum value, so the columns must follow the order of
    // SyncEvent. In the Revoked row, for example, index 0 (Started) gives Busy, index 5 is ignored
    // and index 6 (Reset) gives Idle.
    const Row rows[] = {
        {S::Idle, {S::Busy, none, none, none, none, none, none}},
        {S::Busy, {none, S::Synced, S::Offline, S::Failed, S::Revoked, S::Idle, S::Idle}},
        {S::Synced, {S::Busy, none, none, none, none, S::Idle, S::Idle}},
        {S::Offline, {S::Busy, none, none, none, none, S::Idle, S::Idle}},
        {S::Failed, {S::Busy, none, none, none, none, S::Idle, S::Idle}},
        {S::Revoked, {S::Busy, none, none, none, none, none, S::Idle}},
    };
    for (const Row& row : rows) {
        for (std::size_t event = 0; event < row.to.size(); ++event) {
            SCOPED_TRACE(testing::Message()
                         << "state " << static_cast<int>(row.from) << " event " << event);
            EXPECT_EQ(next_sync_state(row.from, static_cast<E>(event)), row.to[event]);
        }
    }
}

class SyncStateTest : public ::testing::Test {
  protected:
    // Observing starts after the global is set, so notices_ counts only what a test does.
    SyncStateTest() {
        context_.globals().set(Syncing{});
        subscription_ = context_.globals().observe<Syncing>([this](const Syncing&) { ++notices_; });
    }

    Syncing& syncing() { return syncing_global(context_); }

    // Declared before context_, which is built from it, and so destroyed after it.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    framework::Subscription subscription_;
    int notices_ = 0;
};

// The first Started moves Idle to Busy and gives one notice. The second has no transition, so the
// answer is false and nobody is notified. The state is held twice, in the global and in its
// status, and both must move together.
TEST_F(SyncStateTest, StartedWhileBusyChangesNothing) {
    ASSERT_TRUE(update_sync_state(context_, SyncEvent::Started));
    EXPECT_EQ(notices_, 1);
    EXPECT_FALSE(update_sync_state(context_, SyncEvent::Started));
    EXPECT_EQ(notices_, 1);
    EXPECT_EQ(syncing().state, SyncState::Busy);
    EXPECT_EQ(syncing().status.state, SyncState::Busy);
}

// A lock sends the other resting states to Idle but leaves Revoked, without a notice; a Reset is
// what clears it.
TEST_F(SyncStateTest, RevokedStaysThroughALockUntilAReset) {
    ASSERT_TRUE(update_sync_state(context_, SyncEvent::Started));
    ASSERT_TRUE(update_sync_state(context_, SyncEvent::Revoked));
    const int before = notices_;
    EXPECT_FALSE(update_sync_state(context_, SyncEvent::VaultLocked));
    EXPECT_EQ(syncing().state, SyncState::Revoked);
    EXPECT_EQ(notices_, before);
    EXPECT_TRUE(update_sync_state(context_, SyncEvent::Reset));
    EXPECT_EQ(syncing().state, SyncState::Idle);
    EXPECT_EQ(sync_status_snapshot(context_.globals()).state, SyncState::Idle);
}

TEST_F(SyncStateTest, AStatusIsRepublishedOnlyWhenItDiffers) {
    SyncStatus status = syncing().status;
    publish_sync_status(context_, status);
    EXPECT_EQ(notices_, 0);
    status.last_synced = 1700000000000;
    publish_sync_status(context_, status);
    EXPECT_EQ(notices_, 1);
    // One millisecond more is already a difference, so the whole status is compared.
    status.last_synced = 1700000000001;
    publish_sync_status(context_, status);
    EXPECT_EQ(notices_, 2);
    // Bookkeeping changes in place notify nobody.
    syncing().announced = true;
    syncing().run = RunState::Again;
    EXPECT_EQ(notices_, 2);
}

// With no Syncing global set, an update answers false and the snapshot is a default status.
TEST(SyncStateWithoutTheGlobal, AnswersFalseAndTheEmptyStatus) {
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    EXPECT_FALSE(update_sync_state(context, SyncEvent::Started));
    EXPECT_EQ(sync_status_snapshot(context.globals()), SyncStatus{});
}

}  // namespace
}  // namespace vorlamen::syncing
