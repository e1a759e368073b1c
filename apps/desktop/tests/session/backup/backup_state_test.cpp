/*
 * Drives the functions that change the backup `State` by handing them reports, outcomes and
 * answers built in memory, then compares the lists they leave. Most tests use a plain `State` with
 * no context, so nothing runs in the background and each call's effect can be read right after it.
 * Steps within a test build on the state left by earlier ones, so their order matters. The last
 * test goes through the context's globals, where an observer counts which changes notify.
 */
#include "session/backup/backup_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "backup_fixtures.h"
#include "framework/app_context.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::backup {
namespace {

using namespace testing;

// Invitations come first and kept requests second. A test about keeping passes `{}` first, so its
// report has an empty invitation list rather than a missing one.
sync::Backup lists(std::vector<sync::VerifiedBackupInvitation> invitations,
                   std::vector<sync::KeptBackup> keeping = {}) {
    return sync::Backup{std::move(invitations), std::move(keeping)};
}

// The return value of `absorb_backup_report` says whether the state changed.
TEST(BackupReport, FirstReportLoadsAndEqualReportChangesNothing) {
    State state;
    const sync::Backup report = lists({invitation(1, 9, "x@y.z")}, {keeping(5, 7)});
    EXPECT_TRUE(absorb_backup_report(state, report));
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(state.backup, report);
    // Comparing a copy of the whole state also catches a change outside the lists, which the
    // return value alone would not show.
    const State before = state;
    EXPECT_FALSE(absorb_backup_report(state, report));
    EXPECT_EQ(state, before);
}

// A report of `std::nullopt` still counts as a first refresh: it sets `loaded` and returns true,
// but leaves `backup` unset. The second one finds nothing to change and returns false.
TEST(BackupReport, WithoutListsOnlyTheFirstRefreshSetsLoaded) {
    State state;
    EXPECT_TRUE(absorb_backup_report(state, std::nullopt));
    EXPECT_TRUE(state.loaded);
    EXPECT_FALSE(state.backup.has_value());
    EXPECT_FALSE(absorb_backup_report(state, std::nullopt));
    // The lists already known stay when a later report carries none.
    ASSERT_TRUE(absorb_backup_report(state, lists({invitation(1, 9, "x@y.z")})));
    EXPECT_FALSE(absorb_backup_report(state, std::nullopt));
    EXPECT_EQ(state.backup->invitations.size(), 1u);
}

TEST(BackupReport, LocalAnswersFilterTheReportUntilTheServerCatchesUp) {
    State state;
    // The flag means declined: true for 5 removes it from the lists, false for 6 marks it agreed.
    state.local_answers = {{id_of(5), true}, {id_of(6), false}};
    // Declined 5 disappears, agreed 6 shows agreed; 7 untouched.
    ASSERT_TRUE(
        absorb_backup_report(state, lists({}, {keeping(5, 1), keeping(6, 2), keeping(7, 3)})));
    ASSERT_EQ(state.backup->keeping.size(), 2u);
    EXPECT_EQ(state.backup->keeping[0].id, id_of(6));
    EXPECT_TRUE(state.backup->keeping[0].agreed);
    EXPECT_FALSE(state.backup->keeping[1].agreed);
    // Both answers are kept after filtering, because the report just absorbed still contradicts
    // them and the next one may as well.
    EXPECT_EQ(state.local_answers.size(), 2u);

    // The server reports 6 agreed and no longer lists 5: that looks the same as before, so
    // nothing changes yet; the next report that differs drops both answers.
    EXPECT_FALSE(absorb_backup_report(state, lists({}, {keeping(6, 2, true), keeping(7, 3)})));
    EXPECT_EQ(state.local_answers.size(), 2u);
    ASSERT_TRUE(absorb_backup_report(
        state, lists({invitation(1, 9, "x@y.z")}, {keeping(6, 2, true), keeping(7, 3)})));
    EXPECT_TRUE(state.local_answers.empty());
    EXPECT_TRUE(state.backup->keeping[0].agreed);
}

TEST(BackupOutcome, InvitedReplacesTheFirstOfTheSameItemAndAddressInPlace) {
    State state;
    state.backup = lists({invitation(1, 9, "x@y.z"), invitation(2, 8, "x@y.z"),
                          invitation(3, 9, "x@y.z"), invitation(4, 9, "w@y.z")});
    apply_keeper_outcome(state, item_of(9), invited(invitation(7, 9, "x@y.z")), 1);
    ASSERT_EQ(state.backup->invitations.size(), 3u);
    EXPECT_EQ(state.backup->invitations[0].id, id_of(7));
    EXPECT_EQ(state.backup->invitations[1].id, id_of(2));
    EXPECT_EQ(state.backup->invitations[2].id, id_of(4));

    // An outcome can arrive before any report. The lists are then created to hold it.
    State fresh;
    apply_keeper_outcome(fresh, item_of(9), invited(invitation(7, 9, "x@y.z")), 1);
    ASSERT_TRUE(fresh.backup);
    EXPECT_EQ(fresh.backup->invitations.size(), 1u);
}

TEST(BackupOutcome, SharedDropsThatPersonsInvitationsToThatItemOnly) {
    State state;
    state.backup =
        lists({invitation(1, 9, "c@y.z"), invitation(2, 8, "c@y.z"), invitation(3, 9, "d@y.z")});
    apply_keeper_outcome(
        state, item_of(9),
        shared({access(1, "a@y.z", true), access(2, "a@y.z", false, true), access(3, " c@y.z ")}),
        3);
    ASSERT_EQ(state.backup->invitations.size(), 2u);
    EXPECT_EQ(state.backup->invitations[0].id, id_of(2));
    EXPECT_EQ(state.backup->invitations[1].id, id_of(3));
    const KeeperEntry& entry = state.keepers.at(item_of(9));
    // The count is the number passed in, which covers the owner and the user as well. It is
    // therefore larger than the one keeper listed.
    EXPECT_EQ(entry.access_count, 3u);
    ASSERT_TRUE(entry.owner);
    EXPECT_EQ(entry.owner->person_id, id_of(1));
    ASSERT_EQ(entry.keepers.size(), 1u);
    EXPECT_EQ(entry.keepers[0].person_id, id_of(3));
}

// After the address, the flags of `access` are owner, self and deleted, in that order. Of two
// owners the first is stored as the owner, and the second does not become a keeper either.
TEST(BackupKeepers, OwnerSelfAndDeletedAreNeverKeepers) {
    State state;
    set_item_keepers(state, item_of(1),
                     std::vector{access(1, "o@y.z", true), access(2, "second-owner@y.z", true),
                                 access(3, "me@y.z", false, true),
                                 access(4, "gone@y.z", false, false, true), access(5, "k@y.z")},
                     4);
    const KeeperEntry& entry = state.keepers.at(item_of(1));
    EXPECT_EQ(entry.owner->email, "o@y.z");
    ASSERT_EQ(entry.keepers.size(), 1u);
    EXPECT_EQ(entry.keepers[0].email, "k@y.z");
    // A later read replaces the entry.
    set_item_keepers(state, item_of(1), {}, 1);
    // An empty read still leaves an entry with its count, so the item counts as read at that count
    // and differs from one never read.
    EXPECT_EQ(state.keepers.at(item_of(1)), (KeeperEntry{{}, std::nullopt, 1}));
}

TEST(BackupKeepers, ShareFailuresGiveUpAtTheFifthOrAtOnceWhenPermanent) {
    using Error = sync::AccountErrorKind;
    // This error is retried until the fifth failure, while "not_invited" below gives up on the
    // first.
    const Error passing(Error::Server{"unavailable"});
    State state;
    for (int i = 0; i < 4; ++i) {
        count_share_failure(state, id_of(1), passing);
    }
    EXPECT_FALSE(state.given_up.contains(id_of(1)));
    count_share_failure(state, id_of(1), passing);
    EXPECT_TRUE(state.given_up.contains(id_of(1)));
    count_share_failure(state, id_of(2), Error(Error::Server{"not_invited"}));
    EXPECT_TRUE(state.given_up.contains(id_of(2)));
    // Far more failures than needed to give up: the counter stops at `max_share_failures` instead
    // of growing to 300. Offline failures leave no counter at all, so being offline for long never
    // ends the attempts.
    for (int i = 0; i < 300; ++i) {
        count_share_failure(state, id_of(3), passing);
        count_share_failure(state, id_of(4), Error(Error::Offline{}));
    }
    EXPECT_EQ(state.share_failures[id_of(3)], max_share_failures);
    EXPECT_FALSE(state.share_failures.contains(id_of(4)));
    EXPECT_FALSE(state.given_up.contains(id_of(4)));
}

// False means agreed and true means declined. The lists change in the same call, without a report
// from the server.
TEST(BackupKeepers, RecordedAnswersApplyAtOnce) {
    State state;
    state.backup = lists({}, {keeping(5, 1), keeping(6, 1), keeping(7, 2)});
    const std::vector ids{id_of(5), id_of(6)};
    record_keeping_answers(state, ids, false);
    EXPECT_TRUE(state.backup->keeping[0].agreed);
    EXPECT_TRUE(state.backup->keeping[1].agreed);
    EXPECT_FALSE(state.backup->keeping[2].agreed);
    record_keeping_answers(state, ids, true);
    ASSERT_EQ(state.backup->keeping.size(), 1u);
    // The decline replaces the earlier agreement for the same id, so the last answer counts.
    EXPECT_EQ(state.local_answers.at(id_of(5)), true);
}

// The observer is registered after the empty state is set, so `notified_` starts at 0 for the
// test's own changes. `scheduler_` is declared before `context_`, which is constructed with it and
// must be destroyed first.
class BackupGlobalTest : public ::testing::Test {
  protected:
    BackupGlobalTest() {
        set_backup_state(context_, empty_backup_state());
        observer_ = context_.globals().observe<State>([this](const State&) { ++notified_; });
    }
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    framework::Subscription observer_;
    int notified_ = 0;
};

// Taking a request clears it, so a second take returns nothing. Tag 2 is not handed out here and
// taking it notifies nobody.
TEST_F(BackupGlobalTest, DialogRequestsOfTagOneAndThreeAreTakenOnce) {
    request_backup_dialog(context_, item_of(4));
    EXPECT_EQ(notified_, 1);
    auto taken = take_backup_dialog_request(context_);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->tag, 1);
    EXPECT_EQ(taken->item, item_of(4));
    EXPECT_FALSE(take_backup_dialog_request(context_));

    for (const std::uint8_t tag : {std::uint8_t{2}, std::uint8_t{3}}) {
        update_backup_state(context_, [&](State& s) { s.dialog_request = {tag, item_of(5)}; });
        // Read after the update, which notifies by itself, so the difference below belongs to the
        // take alone.
        const int before = notified_;
        taken = take_backup_dialog_request(context_);
        EXPECT_EQ(taken.has_value(), tag == 3);
        EXPECT_EQ(notified_, before + (tag == 3 ? 1 : 0));
    }
}

}  // namespace
}  // namespace vorlamen::backup
