/*
 * Drives the password sheet, the share sheet, the suggestion list and the details view through
 * fake ports, with lambdas standing in for the server steps. A sheet test fills in the fake's
 * state, starts an operation on the shared context and then runs the event loop until the fake has
 * recorded an outcome. The fakes sit in shared pointers, so a test can drop its own to play a
 * sheet that was closed. The row, suggestion and details tests need no context and call their
 * functions directly on local data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backup_task_fixture.h"
#include "fake_keep_sheet.h"
#include "session/backup/details.h"
#include "session/backup/keep_sheet.h"
#include "session/backup/share_sheet.h"
#include "session/backup/share_suggestions.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::backup {
namespace {

using namespace testing;
using Error = sync::AccountErrorKind;

// Opens with an unlocked vault and two steps that note the password they were given. An empty
// passwords_ therefore means that the request was stopped at the sheet.
class KeepSheetTest : public BackupTaskTest {
  protected:
    void SetUp() override {
        BackupTaskTest::SetUp();
        unlock();
        sheet_->sheet_.item = item_of(9);
        KeeperSteps steps;
        // The text is copied into a std::string because the view ends with the by-value password.
        // The lock covers steps that run on another thread than the test.
        steps.new_recovery_code = [this](auto&, auto&, vault::SecretString password, bool) {
            const std::lock_guard lock(mutex_);
            passwords_.emplace_back(password.view());
            return StepResult<void>();
        };
        steps.remove_keeper_with_code = [this](auto&, auto&, const vault::ItemId&,
                                               const vault::IdBytes&,
                                               std::optional<vault::SecretString> password,
                                               bool) -> StepResult<sync::ItemAccess> {
            const std::lock_guard lock(mutex_);
            // "(none)" keeps a missing password apart from an empty one, which would be recorded
            // as "".
            passwords_.emplace_back(password ? std::string(password->view()) : "(none)");
            // "wrong" is the single refused password; any other, or none at all, succeeds with
            // empty access data.
            if (password && password->view() == "wrong") {
                return std::unexpected(Error(Error::WrongPassword{}));
            }
            return sync::ItemAccess{};
        };
        use(std::move(steps));
    }
    void open(KeepDialog dialog) { sheet_->sheet_.dialog = std::move(dialog); }
    void confirm_and_wait() {
        // Waits for one outcome more than before, so it can be used again on the same sheet. Use
        // it for confirmations that yield an outcome: one that merely focuses the field adds none,
        // and the condition would not come true.
        const auto before = sheet_->outcomes.size();
        confirm_keep_dialog(context_, sheet_);
        run_until([&] { return sheet_->outcomes.size() > before; });
        settle();
    }
    std::shared_ptr<FakeKeepSheet> sheet_ = std::make_shared<FakeKeepSheet>();
    std::vector<std::string> passwords_;
};

TEST_F(KeepSheetTest, AnEmptyPasswordForANewCodeOnlyFocusesTheField) {
    open(KeepDialog{KeepDialog::NewCode{}});
    confirm_keep_dialog(context_, sheet_);
    EXPECT_EQ(sheet_->focused, 1);
    EXPECT_FALSE(sheet_->sheet_.busy);
    // Gives a step that was started by mistake the time to run before passwords_ is read.
    settle();
    EXPECT_TRUE(passwords_.empty());

    // The same sheet must still work after the refused confirmation, which is why busy had to stay
    // false above.
    sheet_->typed = "correct horse";
    confirm_and_wait();
    EXPECT_EQ(passwords_, std::vector<std::string>{"correct horse"});
    EXPECT_EQ(sheet_->outcomes.back(), "ok: New recovery code made");
    EXPECT_FALSE(sheet_->sheet_.busy);
}

TEST_F(KeepSheetTest, RemovingAnAccountKeyKeeperAsksForNoPassword) {
    // The first flag is false here and true in the wrong-password test. With false, the
    // confirmation goes through with nothing typed and the step gets no password, not an empty
    // one.
    open(KeepDialog{KeepDialog::RemoveKeeper{"Ana", "a@x", id_of(3), false, true}});
    confirm_and_wait();
    EXPECT_EQ(sheet_->focused, 0);
    EXPECT_EQ(passwords_, std::vector<std::string>{"(none)"});
    // Nothing follows the "ok: " here, whereas making a new code adds a message for the user.
    EXPECT_EQ(sheet_->outcomes.back(), "ok: ");
}

TEST_F(KeepSheetTest, AWrongPasswordIsShownAndABusySheetIgnoresConfirmations) {
    open(KeepDialog{KeepDialog::RemoveKeeper{"Ana", "a@x", id_of(3), true, true}});
    sheet_->typed = "wrong";
    confirm_keep_dialog(context_, sheet_);
    // Busy is set inside the call itself, before the event loop runs, so a second click in the
    // same turn is already ignored.
    EXPECT_TRUE(sheet_->sheet_.busy);
    // A different text makes a second request visible: passwords_ would then hold "again" next to
    // "wrong".
    sheet_->typed = "again";
    confirm_keep_dialog(context_, sheet_);  // ignored while busy
    run_until([&] { return !sheet_->outcomes.empty(); });
    EXPECT_FALSE(round_asked());  // nothing refreshed after a wrong password
    settle();
    EXPECT_EQ(passwords_, std::vector<std::string>{"wrong"});
    EXPECT_EQ(sheet_->outcomes.back(), "error: Wrong master password.");
}

TEST_F(KeepSheetTest, TypingClearsAnErrorShownUnderTheField) {
    open(KeepDialog{KeepDialog::Leave{}});
    sheet_->sheet_.error = "shown";
    // Focusing the field leaves the error in place; a change of its text removes it. The single
    // render counted below covers both events.
    keep_password_event(context_, sheet_, PasswordEvent::Focus);
    EXPECT_TRUE(sheet_->sheet_.error);
    keep_password_event(context_, sheet_, PasswordEvent::Changed);
    EXPECT_FALSE(sheet_->sheet_.error);
    EXPECT_EQ(sheet_->renders, 1);
}

TEST_F(KeepSheetTest, EveryTypedPasswordIsWiped) {
    // Declared first so that it is watching before either confirmation takes the typed text and
    // releases it.
    vault::testing::ReleasedBlocks released;
    open(KeepDialog{KeepDialog::NewCode{}});
    sheet_->typed = "";
    confirm_keep_dialog(context_, sheet_);  // focus only
    // With the vault gone, the second confirmation passes the empty-password check and ends at the
    // missing vault, a different way out for the password than the first one.
    lock_vault(context_);
    sheet_->typed = "correct horse";
    confirm_keep_dialog(context_, sheet_);  // no vault: Internal at once
    for (int i = 0; i < 5; ++i) {
        pump();
    }
    EXPECT_EQ(sheet_->outcomes.back(), "error: Something went wrong. Try again.");
    // Without a released block the next check would hold for nothing.
    EXPECT_GT(released.count(), 0u);
    EXPECT_TRUE(released.all_zeroed());
}

// Keeps each outcome as the typed result, so tests can look at the error kind and server code and
// not at a finished message.
class FakeShareSheet final : public ShareSheetPort {
  public:
    ShareSheet& sheet() override { return sheet_; }
    void render() override { ++renders; }
    void apply_outcome(AccountResult<ShareAnswer> outcome) override {
        // The fake ends the busy state itself, so a test can start another operation on the same
        // sheet after an outcome.
        sheet_.busy = false;
        outcomes.push_back(std::move(outcome));
    }
    ShareSheet sheet_;
    int renders = 0;
    std::vector<AccountResult<ShareAnswer>> outcomes;
};

// Giving a copy succeeds with an invitation to the address asked for, and sharing with a circle
// fails with a server code, so each operation has a result that can be recognised.
class ShareSheetTest : public BackupTaskTest {
  protected:
    void SetUp() override {
        BackupTaskTest::SetUp();
        unlock();
        sheet_->sheet_.item = item_of(9);
        sheet_->sheet_.shows_access = true;
        KeeperSteps steps;
        steps.give_keeper_copy = [](auto&, auto&, const vault::ItemId&, const std::string& email,
                                    std::optional<vault::ItemPermission>) {
            // Passing the address through lets a test follow it from the operation into the state.
            return StepResult<sync::BackupCopyOutcome>(invited(invitation(5, 9, email)));
        };
        steps.share_with_circle = [](auto&, auto&, const vault::ItemId&, sync::GranteeType,
                                     const vault::IdBytes&, vault::ItemPermission) {
            return StepResult<sync::ItemAccess>(
                std::unexpected(Error(Error::Server{"not_synced"})));
        };
        use(std::move(steps));
    }
    std::shared_ptr<FakeShareSheet> sheet_ = std::make_shared<FakeShareSheet>();
};

TEST_F(ShareSheetTest, ASendWhileBusyDoesNothing) {
    const ShareOperation circle{ShareOperation::Kind::CircleLevel, vault::ItemPermission::Edit,
                                ShareOperation::Grantee{sync::GranteeType::Group, id_of(4)}};
    start_share_operation(context_, sheet_, circle, false);
    EXPECT_TRUE(sheet_->sheet_.busy);
    // The last argument differs from the first call's, so that the from_send check below shows the
    // ignored call left even that flag alone.
    start_share_operation(context_, sheet_, circle, true);
    run_until([&] { return !sheet_->outcomes.empty(); });
    settle();
    ASSERT_EQ(sheet_->outcomes.size(), 1u);
    // Reading error() on a result that holds a value is undefined, so the test must stop here if
    // the operation succeeded.
    ASSERT_FALSE(sheet_->outcomes[0]);
    EXPECT_EQ(*sheet_->outcomes[0].error().server_code(), "not_synced");
    EXPECT_FALSE(sheet_->sheet_.from_send);

    // With access not shown, a circle-level operation does not start at all: busy stays false
    // right after the call.
    sheet_->sheet_.shows_access = false;
    start_share_operation(context_, sheet_, circle, true);
    EXPECT_FALSE(sheet_->sheet_.busy);
}

TEST_F(ShareSheetTest, AClosedSheetDropsTheOutcomeWhileAGivenCopyStillUpdatesTheState) {
    const ShareOperation give{ShareOperation::Kind::GiveCopy, vault::ItemPermission::View,
                              ShareOperation::Email{"x@y.z"}};
    start_share_operation(context_, sheet_, give, true);
    // sheet_ holds the test's one strong reference. Once it is reset, an expired weak pointer
    // shows that the operation did not keep the sheet alive.
    std::weak_ptr<FakeShareSheet> weak = sheet_;
    sheet_.reset();
    // Waits on the state, since no sheet is left to record an outcome.
    run_until([&] { return state().backup.has_value(); });
    EXPECT_TRUE(weak.expired());
    ASSERT_EQ(state().backup->invitations.size(), 1u);
    EXPECT_EQ(state().backup->invitations[0].email, "x@y.z");
    EXPECT_TRUE(round_asked());
    settle();
}

// Rows are kept as space, groups, people, and a new row goes to the end of its kind. After ana,
// Sales and the space, the list is space, Sales, ana; Ops then lands at 2, behind Sales and not in
// alphabetical order, and bob at 4.
TEST(ShareRows, KeysPositionsAndLimitedPeople) {
    std::vector<ShareRow> rows;
    // The View given here does not last: insert_share_row takes the level from its third argument.
    auto row = [](ShareRow::Kind kind, std::string name, bool limited = false) {
        return ShareRow{kind, name, name, limited, vault::ItemPermission::View, std::nullopt};
    };
    EXPECT_EQ(
        insert_share_row(rows, row(ShareRow::Kind::Person, "ana@x"), vault::ItemPermission::View),
        0u);
    EXPECT_EQ(
        insert_share_row(rows, row(ShareRow::Kind::Group, "Sales"), vault::ItemPermission::Edit),
        0u);
    EXPECT_EQ(insert_share_row(rows, row(ShareRow::Kind::Space, ""), vault::ItemPermission::View),
              0u);
    EXPECT_EQ(
        insert_share_row(rows, row(ShareRow::Kind::Group, "Ops"), vault::ItemPermission::View), 2u);
    EXPECT_EQ(insert_share_row(rows, row(ShareRow::Kind::Person, "bob@x", true),
                               vault::ItemPermission::Manage),
              4u);
    // bob@x is a limited person, so the Manage asked for is lowered to Edit.
    EXPECT_EQ(rows[4].level, vault::ItemPermission::Edit);
    // A listed recipient only changes its level, whatever the case of its name.
    EXPECT_EQ(
        insert_share_row(rows, row(ShareRow::Kind::Group, "SALES"), vault::ItemPermission::Manage),
        1u);
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].level, vault::ItemPermission::Manage);
    // The row keeps the spelling it was first added with.
    EXPECT_EQ(rows[1].label, "Sales");
}

}  // namespace
}  // namespace vorlamen::backup

namespace vorlamen::backup {
namespace {

// Matching ignores case and surrounding spaces and yields the half-open range of the match in the
// label, which is the address even when a name is known.
TEST(ShareSuggestions, TypedAddressFirstThenKnownPeopleNotListed) {
    SharePeople people;
    people.loaded = true;
    people.people = {
        vault::PersonRow{testing::id_of(1), "ana@x.test", "Ana", std::nullopt},
        vault::PersonRow{testing::id_of(2), "bruno@x.test", std::nullopt, std::nullopt},
        vault::PersonRow{testing::id_of(3), "ANNA@y.test", std::nullopt, std::nullopt}};
    // A chosen key is the kind and the address joined by a colon; it is what keeps bruno out of
    // the suggestions.
    people.chosen_keys = {"person:bruno@x.test"};

    auto labels = [](const std::vector<SuggestionRow>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            out.push_back(row.candidate.label + "@" + std::to_string(row.begin) + "-" +
                          std::to_string(row.end));
        }
        return out;
    };
    // The input is trimmed to "an", which matches the first two letters of both addresses.
    EXPECT_EQ(labels(share_suggestions(people, "  an ", false)),
              (std::vector<std::string>{"ana@x.test@0-2", "ANNA@y.test@0-2"}));
    // A listed recipient is not offered; the typed address comes first, once.
    EXPECT_TRUE(share_suggestions(people, "bruno@x.test", false).empty());
    EXPECT_EQ(labels(share_suggestions(people, "Ana@X.test", true)),
              (std::vector<std::string>{"Ana@X.test@0-10"}));
    EXPECT_TRUE(share_suggestions(people, "   ", true).empty());
    // Until the people are loaded nothing is offered, even though the list still holds matches.
    people.loaded = false;
    EXPECT_TRUE(share_suggestions(people, "an", false).empty());
}

}  // namespace
}  // namespace vorlamen::backup

namespace vorlamen::backup {
namespace {

// Plays the details of item 9. The pending result starts at 2, not 0, so a test can see it being
// cleared.
class FakeDetails final : public DetailsPort {
  public:
    vault::ItemId item() const override { return testing::item_of(9); }
    bool shows_invitations() const override { return shows; }
    const std::vector<sync::VerifiedBackupInvitation>& invitations() const override { return held; }
    void set_invitations(std::vector<sync::VerifiedBackupInvitation> invitations) override {
        held = std::move(invitations);
    }
    std::uint8_t pending_result() const override { return pending; }
    void clear_pending_result() override { pending = 0; }
    void focus_email() override { ++focused; }
    void render() override { ++renders; }

    bool shows = true;
    std::vector<sync::VerifiedBackupInvitation> held;
    std::uint8_t pending = 2;
    int focused = 0;
    int renders = 0;
};

// Of the two invitations in the state, one is for item 9 and one for item 8, so a single one
// reaches the view. Taking it over also clears the pending result, focuses the e-mail field and
// renders once.
TEST(KeeperEmails, TheDetailsFollowTheWaitingInvitationsOfTheirItem) {
    State state;
    state.backup =
        sync::Backup{{testing::invitation(1, 9, "x@y.z"), testing::invitation(2, 8, "w@y.z")}, {}};
    FakeDetails view;
    refresh_keeper_emails(state, view);
    ASSERT_EQ(view.held.size(), 1u);
    EXPECT_EQ(view.pending, 0);
    EXPECT_EQ(view.focused, 1);
    EXPECT_EQ(view.renders, 1);
    refresh_keeper_emails(state, view);  // the same addresses: nothing
    EXPECT_EQ(view.renders, 1);
    // A view that does not show invitations is left untouched: it keeps its one entry although the
    // state's list is now empty.
    view.shows = false;
    state.backup->invitations.clear();
    refresh_keeper_emails(state, view);
    EXPECT_EQ(view.held.size(), 1u);
}

}  // namespace
}  // namespace vorlamen::backup
