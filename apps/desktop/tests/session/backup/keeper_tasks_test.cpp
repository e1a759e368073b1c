/*
 * Runs the keeper tasks from their start to the change they leave in the state, with steps that
 * answer at once instead of reaching a server. A test installs its steps, starts a task and pumps
 * events until the result arrives, then checks the state, what the steps recorded and whether a
 * sync round was asked for. The steps run on another thread, so their records are written under
 * `mutex_`. Tests whose task starts a round settle before they end, so no work is left running at
 * tear-down.
 */
#include "session/backup/keeper_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "backup_task_fixture.h"
#include "vault/store/people_rows.h"

namespace vorlamen::backup {
namespace {

using namespace testing;
using Error = sync::AccountErrorKind;

// A refusal by the server with the given code. The code decides whether the failure may pass or is
// permanent.
Error server(std::string code) {
    return Error(Error::Server{std::move(code)});
}

// Person 1 has two requests, 5 and 7, and person 2 has one, 6. This shows that an answer covers
// all requests of one person and leaves the other's alone.
class KeepingAnswersTest : public BackupTaskTest {
  protected:
    void SetUp() override {
        BackupTaskTest::SetUp();
        unlock();
        edit([](State& s) {
            s.backup = sync::Backup{{}, {keeping(5, 1), keeping(6, 2), keeping(7, 1)}};
        });
        // The first notice is the one for person 1. It is shared because the task clears `busy` on
        // it after the call that started it has returned. The name is filled in so the decline
        // toast can show it.
        notice_ = std::make_shared<KeepingNotice>(keeping_notices(state())[0]);
        notice_->name = "Ana";
    }

    // Steps that record the ids sent and answer `answer`.
    void answer_with(std::optional<Error> failure) {
        KeeperSteps steps;
        // One recorder serves both accepting and declining. It copies the ids, since the span does
        // not own them, and records them even when it goes on to fail.
        auto record = [this, failure](sync::AccountService&,
                                      std::span<const vault::IdBytes> ids) -> StepResult<void> {
            const std::lock_guard lock(mutex_);
            sent_.push_back(std::vector(ids.begin(), ids.end()));
            if (failure) {
                return std::unexpected(*failure);
            }
            return {};
        };
        steps.accept_keeping = record;
        steps.decline_keeping = record;
        use(std::move(steps));
    }

    KeepingAnswered on_answered() {
        return [this](const KeepingNotice& notice, std::optional<std::string> toast) {
            // The notice has to be free again by the time the callback runs, on success and on
            // failure alike.
            EXPECT_FALSE(notice.busy);
            // A missing toast is recorded as "(none)", so an answer without a toast can be told
            // from a callback that never ran.
            toasts_.push_back(toast.value_or("(none)"));
        };
    }

    std::shared_ptr<KeepingNotice> notice_;
    std::vector<std::vector<vault::IdBytes>> sent_;
    std::vector<std::string> toasts_;
};

// The second press finds the notice busy and does nothing, not even calling its callback. One call
// goes out with 5 and 7, and 6 of person 2 stays unagreed.
TEST_F(KeepingAnswersTest, AcceptPressedTwiceAnswersEveryRequestOfThePersonOnce) {
    answer_with(std::nullopt);
    accept_keeping_request(context_, notice_, on_answered());
    accept_keeping_request(context_, notice_, on_answered());
    EXPECT_TRUE(notice_->busy);
    run_until([&] { return !toasts_.empty(); });
    // Settling gives a second call time to show up before the calls are counted.
    settle();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], (std::vector{id_of(5), id_of(7)}));
    EXPECT_EQ(toasts_, std::vector<std::string>{"(none)"});
    EXPECT_TRUE(state().backup->keeping[0].agreed);
    EXPECT_FALSE(state().backup->keeping[1].agreed);
    EXPECT_TRUE(state().backup->keeping[2].agreed);
    // The report after the round still lists them unagreed: the answers hold until it catches up.
    refresh_backup_state(context_, sync::Backup{{}, {keeping(5, 1), keeping(6, 2), keeping(7, 1)}});
    EXPECT_TRUE(state().backup->keeping[0].agreed);
    // Now the server itself reports 5 and 7 as agreed, so the lists read the same with or without
    // the local answers.
    refresh_backup_state(
        context_, sync::Backup{{}, {keeping(5, 1, true), keeping(6, 2), keeping(7, 1, true)}});
    EXPECT_TRUE(state().backup->keeping[2].agreed);
}

// The local answer is recorded after the server has accepted it, so a failure leaves the request
// open to be answered again.
TEST_F(KeepingAnswersTest, AFailedAnswerRecordsNothingAndToastsTheError) {
    answer_with(server("unavailable"));
    accept_keeping_request(context_, notice_, on_answered());
    run_until([&] { return !toasts_.empty(); });
    EXPECT_TRUE(state().local_answers.empty());
    EXPECT_FALSE(state().backup->keeping[0].agreed);
    EXPECT_EQ(toasts_[0], "The server refused the request. Try again.");
    // A round is asked for after the failure too, which brings the lists in line with the server.
    EXPECT_TRUE(round_asked());
    settle();
}

// Requests 5 and 7 leave the list without waiting for a report, and 6 remains.
TEST_F(KeepingAnswersTest, ADeclineRemovesTheRequestsAtOnceWithItsToast) {
    answer_with(std::nullopt);
    decline_keeping_request(context_, notice_, on_answered());
    run_until([&] { return !toasts_.empty(); });
    EXPECT_EQ(toasts_[0], "You declined to keep Ana's spare key");
    ASSERT_EQ(state().backup->keeping.size(), 1u);
    EXPECT_EQ(state().backup->keeping[0].id, id_of(6));
    settle();
}

// The callback runs inside the call itself, so the checks need no pumping. The installed steps are
// never reached.
TEST_F(KeepingAnswersTest, WithoutAnOpenVaultTheAnswerIsInternalAtOnce) {
    answer_with(std::nullopt);
    lock_vault(context_);
    decline_keeping_request(context_, notice_, on_answered());
    EXPECT_FALSE(notice_->busy);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_TRUE(sent_.empty());
}

// Invitations 1 and 3 are for the same item and address, and 2 is for another item. Replacing,
// sharing and cancelling treat this pair differently.
class InvitationTasksTest : public BackupTaskTest {
  protected:
    void SetUp() override {
        BackupTaskTest::SetUp();
        unlock();
        edit([](State& s) {
            s.backup = sync::Backup{
                {invitation(1, 9, "x@y.z"), invitation(2, 8, "x@y.z"), invitation(3, 9, "x@y.z")},
                {}};
        });
    }
};

// The step answers with a share instead of a new invitation. That removes both 1 and 3, since the
// person now has access to item 9, and stores the keeper from the returned access list.
TEST_F(InvitationTasksTest, AResendAfterTheInviteeJoinedSharesAndAsksForARound) {
    KeeperSteps steps;
    steps.resend_invitation = [](auto&, auto&, const sync::VerifiedBackupInvitation&) {
        return StepResult<sync::BackupCopyOutcome>(shared({access(4, "x@y.z")}));
    };
    use(std::move(steps));
    auto result = await(start_resend_invitation(context_, invitation(1, 9, "x@y.z")));
    ASSERT_TRUE(result);
    EXPECT_TRUE(round_asked());
    ASSERT_EQ(state().backup->invitations.size(), 1u);
    EXPECT_EQ(state().backup->invitations[0].id, id_of(2));
    EXPECT_EQ(state().keepers.at(item_of(9)).keepers.size(), 1u);
    settle();
}

// Invitation 7 takes the place of 1, and 3 goes as a duplicate, which leaves 7 and 2. Nobody
// gained access, so no round is needed and the test has nothing to settle.
TEST_F(InvitationTasksTest, APlainResendReplacesInPlaceWithoutARound) {
    KeeperSteps steps;
    steps.resend_invitation = [](auto&, auto&, const sync::VerifiedBackupInvitation&) {
        auto again = invitation(7, 9, "x@y.z");
        return StepResult<sync::BackupCopyOutcome>(invited(again));
    };
    use(std::move(steps));
    ASSERT_TRUE(await(start_resend_invitation(context_, invitation(1, 9, "x@y.z"))));
    EXPECT_FALSE(round_asked());
    ASSERT_EQ(state().backup->invitations.size(), 2u);
    EXPECT_EQ(state().backup->invitations[0].id, id_of(7));
    EXPECT_EQ(state().backup->invitations[1].id, id_of(2));
}

// Cancelling goes by id: 1 stays although it has the same item and address as 3.
TEST_F(InvitationTasksTest, ACancelRemovesOnlyThatInvitation) {
    KeeperSteps steps;
    steps.cancel_invitation = [](auto&, auto&, const sync::VerifiedBackupInvitation&) {
        return StepResult<void>();
    };
    use(std::move(steps));
    ASSERT_TRUE(await(start_cancel_invitation(context_, invitation(3, 9, "x@y.z"))));
    ASSERT_EQ(state().backup->invitations.size(), 2u);
    EXPECT_EQ(state().backup->invitations[1].id, id_of(2));
    EXPECT_TRUE(round_asked());
    settle();
}

TEST_F(InvitationTasksTest, AFailureChangesNothingAndLockedAnswersInternal) {
    KeeperSteps steps;
    steps.cancel_invitation = [](auto&, auto&, const sync::VerifiedBackupInvitation&) {
        return StepResult<void>(std::unexpected(Error(Error::Offline{})));
    };
    use(std::move(steps));
    // A copy, because `state()` returns a reference that would follow later changes.
    const State before = state();
    auto failed = await(start_cancel_invitation(context_, invitation(3, 9, "x@y.z")));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is<Error::Offline>());
    EXPECT_EQ(state().backup, before.backup);
    EXPECT_FALSE(round_asked());
    // With the vault locked the task still returns a future, which yields an internal error. The
    // caller can treat both failures the same way.
    lock_vault(context_);
    auto locked = await(start_cancel_invitation(context_, invitation(3, 9, "x@y.z")));
    ASSERT_FALSE(locked);
    EXPECT_TRUE(locked.error().is<Error::Internal>());
}

// Records which items were read, so tests can check that an item is not read needlessly as well as
// what the read stored.
class KeeperReadsTest : public BackupTaskTest {
  protected:
    void SetUp() override {
        BackupTaskTest::SetUp();
        unlock();
    }
    void read_with(std::function<StepResult<sync::ItemAccess>(const vault::ItemId&)> answer) {
        KeeperSteps steps;
        // The lock covers the recording alone and is released before the answer is computed.
        steps.read_keepers = [this, answer](auto&, auto&, const vault::ItemId& item) {
            {
                const std::lock_guard lock(mutex_);
                reads_.push_back(item);
            }
            return answer(item);
        };
        use(std::move(steps));
    }
    // Returns a copy taken under the lock, since a read may still be adding to the list while the
    // test waits.
    std::vector<vault::ItemId> reads() {
        const std::lock_guard lock(mutex_);
        return reads_;
    }
    std::vector<vault::ItemId> reads_;
};

// Items 2 and 3 have no entry and are read. Item 1 is the user's own at count 1, so there is
// nobody else to read. Item 4 has an entry stored at its current count of 3.
TEST_F(KeeperReadsTest, TheScanReadsMissingAndStaleEntriesOnly) {
    read_with([](const vault::ItemId&) {
        sync::ItemAccess view;
        view.people = {access(1, "o@x", true), access(2, "k@x")};
        return StepResult<sync::ItemAccess>(view);
    });
    // The vault holds none of these items: each read re-reads the account items, which empties
    // the list, so it is put back before each refresh.
    const std::vector<BackupCodeItem> items = {
        BackupCodeItem{id_of(1), 1, CodeKind::AccountKey, true},
        BackupCodeItem{id_of(2), 2, CodeKind::RecoveryCode, true},
        BackupCodeItem{id_of(3), 1, CodeKind::AccountKey, false},
        BackupCodeItem{id_of(4), 3, CodeKind::RecoveryCode, false}};
    edit([&](State& s) {
        s.account_items = items;
        s.keepers[item_of(4)] = KeeperEntry{{}, std::nullopt, 3};
    });
    const sync::Backup report{{}, {}};
    refresh_backup_state(context_, report);
    run_until([&] { return state().keepers_loading.empty() && reads().size() == 2; });
    settle();
    std::vector<vault::ItemId> got = reads();
    // The reads may finish in a different order, so they are sorted before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector{item_of(2), item_of(3)}));
    // An equal report notifies nobody, yet the scan runs: the entries stored at count 1 (no
    // server row) are stale for item 2.
    edit([&](State& s) { s.account_items = items; });
    // Taken after the edit, which notifies too. Item 3 was stored at count 1 and matches, so item
    // 2 is the one read again, and the total goes from 2 to 3.
    const int before = notified_;
    refresh_backup_state(context_, report);
    EXPECT_EQ(notified_ - before, 1);  // only the read's start
    run_until([&] { return state().keepers_loading.empty() && reads().size() == 3; });
    settle();
}

// Being offline says nothing about who has access, so the old entry stays. A refusal by the server
// replaces it with an empty entry at count 1.
TEST_F(KeeperReadsTest, AnOfflineReadKeepsTheKeepersAServerFailureEmptiesThem) {
    const KeeperEntry old{{Keeper{"k@x", std::nullopt, id_of(2)}}, std::nullopt, 1};
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "server");
        read_with([offline](const vault::ItemId&) {
            return StepResult<sync::ItemAccess>(
                std::unexpected(offline ? Error(Error::Offline{}) : server("forbidden")));
        });
        // The old entry is put back for each case, so the second does not start from what the
        // first left.
        edit([&](State& s) { s.keepers[item_of(1)] = old; });
        update_backup_people(context_, item_of(1));
        EXPECT_TRUE(state().keepers_loading.contains(item_of(1)));
        update_backup_people(context_, item_of(1));  // one read per item at a time
        run_until([&] { return state().keepers_loading.empty(); });
        settle();
        EXPECT_EQ(state().keepers.at(item_of(1)),
                  offline ? old : (KeeperEntry{{}, std::nullopt, 1}));
    }
    // Two cases with two calls each made two reads: the call during a running read was dropped,
    // not queued.
    EXPECT_EQ(reads().size(), 2u);
}

// Covers the pass that shares an item with invited people who have joined since. The ids of the
// invitations it tries are recorded in `shared_`.
class SharingWithInvitedTest : public BackupTaskTest {
  protected:
    void SetUp() override {
        BackupTaskTest::SetUp();
        unlock();
    }
    // An invitation whose person has joined and agreed. The person's id is 40 plus the
    // invitation's, so `joined(1, 9)` belongs to person 41. The epoch and key are fixed so that a
    // contact can be made to match them.
    sync::VerifiedBackupInvitation joined(std::uint8_t id, std::uint8_t item) {
        auto made = invitation(id, item, "j@x");
        made.person = person(40 + id, "j@x");
        made.person->identity_epoch = 1;
        made.person->signing_public_key.fill(id);
        made.agreed = true;
        return made;
    }
    void share_with(std::function<StepResult<std::optional<sync::BackupCopyOutcome>>()> answer) {
        KeeperSteps steps;
        steps.share_with_invited = [this, answer](auto&, auto&,
                                                  const sync::VerifiedBackupInvitation& inv) {
            {
                const std::lock_guard lock(mutex_);
                shared_.push_back(inv.id);
            }
            return answer();
        };
        use(std::move(steps));
    }
    // Runs one whole pass. The failure counters are checked between passes, so two of them must
    // not overlap.
    void pass() {
        start_sharing_with_invited(context_);
        run_until([&] { return !state().sharing_invited; });
    }
    std::vector<vault::IdBytes> shared_;
};

// Each pass tries the one invitation once, so the number of passes is the number of failures. Four
// passing failures keep it in play and the fifth gives up, "not_invited" gives up at the first,
// and six offline failures still do not.
TEST_F(SharingWithInvitedTest, FailuresCountUntilTheFifthPermanentAtOnceOfflineNever) {
    struct Row {
        const char* name;
        Error error;
        int passes;
        bool given_up;
    };
    const std::vector<Row> rows = {
        {"fourth failure", server("unavailable"), 4, false},
        {"fifth failure", server("unavailable"), 5, true},
        {"permanent", server("not_invited"), 1, true},
        {"offline", Error(Error::Offline{}), 6, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        share_with([&] {
            return StepResult<std::optional<sync::BackupCopyOutcome>>(std::unexpected(row.error));
        });
        // Counters and lists start afresh for each row, otherwise the four failures of the first
        // would count towards the second.
        edit([&](State& s) {
            s.given_up.clear();
            s.share_failures.clear();
            s.backup = sync::Backup{{joined(1, 9)}, {}};
        });
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < row.passes; ++i) {
            pass();
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(state().given_up.contains(id_of(1)), row.given_up);
        // Every failure is logged except being offline, which is no news to the user and would
        // fill the log with each pass.
        EXPECT_EQ(log.find("could not share with who was invited") != std::string::npos,
                  !row.error.is<Error::Offline>());
    }
}

// Both people have joined and agreed, but the kind of item decides. The account key goes out in
// the first pass, and the recovery code waits until the vault holds a verified contact for the
// person.
TEST_F(SharingWithInvitedTest, TheRecoveryCodeGoesOnlyToAVerifiedContact) {
    share_with([] {
        return StepResult<std::optional<sync::BackupCopyOutcome>>(shared({access(41, "j@x")}));
    });
    const auto recovery = joined(1, 9);
    edit([&](State& s) {
        s.account_items = {BackupCodeItem{id_of(9), 1, CodeKind::RecoveryCode, true},
                           BackupCodeItem{id_of(8), 1, CodeKind::AccountKey, true}};
        s.backup = sync::Backup{{recovery, joined(2, 8)}, {}};
    });
    pass();
    EXPECT_EQ(shared_, std::vector{id_of(2)});  // the account key's invitation only
    EXPECT_TRUE(round_asked());
    settle();

    vault::ContactRow contact;
    // The id, epoch and signing key are copied from the invited person, so the verified contact
    // stands for the same identity and not just the same address.
    contact.id = recovery.person->id;
    contact.email = "j@x";
    contact.identity_epoch = 1;
    contact.signing_public_key = recovery.person->signing_public_key;
    contact.verified = true;
    {
        // The guard lives in its own block, so the vault is unlocked again before the pass that
        // needs it.
        auto guard = session_vault(context_)->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::upsert_contact(guard->store(), contact));
    }
    // Only the recovery code's invitation is put back, so the next id recorded must be its own.
    edit([&](State& s) { s.backup = sync::Backup{{recovery}, {}}; });
    pass();
    EXPECT_EQ(shared_.back(), id_of(1));
    // The share removed the invitation, so a later pass has nothing left to try.
    EXPECT_TRUE(state().backup->invitations.empty());
    settle();
}

}  // namespace
}  // namespace vorlamen::backup

namespace vorlamen::backup {
namespace {

class BackupInstallTest : public testing::BackupTaskTest {};

// Fills in answers, the loaded flag, a dialog request and a report, then starts syncing and checks
// that none of them carry over. Answers left behind would filter the lists of the next account.
TEST_F(BackupInstallTest, AnotherAccountStartingToSyncGetsAnEmptyState) {
    edit([](State& s) {
        s.local_answers[testing::id_of(1)] = true;
        s.loaded = true;
        s.dialog_request = {1, testing::item_of(2)};
    });
    // A successful round's report reaches the state through the sync hooks.
    const syncing::BackupHooks* hooks = context_.globals().find<syncing::BackupHooks>();
    ASSERT_NE(hooks, nullptr);
    // The refresh goes through the hook that syncing calls, not through `refresh_backup_state`
    // directly, so this also checks that the installation registered it.
    hooks->refresh(context_, sync::Backup{{testing::invitation(1, 9, "x@y.z")}, {}});
    EXPECT_EQ(state().backup->invitations.size(), 1u);

    syncing::start_syncing(context_,
                           vault::testing::create_store(vault_dir_ / "vault.sqlite", account_));
    settle();
    EXPECT_EQ(state().local_answers.size(), 0u);
    // Still false after settling: the round had no server to answer it, so no report has set it
    // since the reset.
    EXPECT_FALSE(state().loaded);
    EXPECT_FALSE(state().backup);
    EXPECT_EQ(state().dialog_request.tag, 0);
    // The people list has a value after the start, even if it may hold nobody.
    EXPECT_FALSE(context_.globals().find<people::People>()->people == std::nullopt);
}

}  // namespace
}  // namespace vorlamen::backup
