// The keeper steps over fake ports: the checks before anything is sent, one send per row, the
// result applied only to a live view that is still sending, and `spare_key_sharing`.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "onboarding/onboarding.h"
#include "onboarding_fakes.h"

namespace vorlamen::onboarding {
namespace {

using State = KeeperInvite::State;
using testing::ControllerFixture;

// Drives the keeper rows of a live controller with typed e-mails, key events and promised answers,
// then checks both the row's state and the drawing made from it. An address goes from
// `key_email_.text_` through `email_event` or `invite` to the fake port, which notes it in
// `give_copy_calls_`. The answer comes back when the test fulfils the matching promise in
// `give_copies_` and then calls `drain`. The last test needs no controller: it calls
// `spare_key_sharing` on a backup state built by hand.
class KeeperStepTest : public ControllerFixture {
  protected:
    // `start` goes from Welcome to the first of the two steps, so the view stands on AccountKey.
    // The items and the own e-mail can be set after it, because the ports read `backup_` and
    // `own_email_` anew at each call.
    OnboardingController& on_account_key() {
        OnboardingController& view =
            make({OnboardingStep::AccountKey, OnboardingStep::RecoveryCode});
        view.start();
        give_own_items();
        own_email_ = "owner@example.com";
        return view;
    }
    // Renders the state as it is now. A drawing kept from before an event doesn't follow later
    // changes, so the tests call this again after each step.
    KeeperStepDrawing row(SpareKeyKind kind = SpareKeyKind::AccountKey) {
        return render_keeper_step(view_->state(), kind);
    }
};

TEST_F(KeeperStepTest, RefusalsShowTheirMessageAndAnEditReturnsToTyping) {
    struct Case {
        std::string typed;
        std::string message;
    };
    const std::vector<Case> cases{
        {"  OWNER@Example.COM ", "That's your own e-mail. Pick someone else."},
        {"a@b", "Check the e-mail and try again."},
        {"a b@example.com", "Check the e-mail and try again."},
    };
    for (const Case& c : cases) {
        // A new controller for each case, so no refusal carries over. `give_copy_calls_` belongs
        // to the fixture and isn't emptied, so the check on it covers the earlier cases too.
        OnboardingController& view = on_account_key();
        key_email_.text_ = c.typed;
        view.email_event(SpareKeyKind::AccountKey, EmailEvent::Enter);
        EXPECT_EQ(view.state().account_key_invite.state(), State::Refused) << c.typed;
        const KeeperStepDrawing refused = row();
        EXPECT_EQ(refused.error, c.message);
        EXPECT_EQ(refused.error_id, "secret-key-error");
        EXPECT_EQ(refused.border, KeeperBorder::Error);
        EXPECT_TRUE(refused.shows_input);
        EXPECT_TRUE(give_copy_calls_.empty());

        // The edit needn't mend the address: `a@bx` is no better than `a@b`, yet the error goes.
        // The text is judged when it is sent, not at each change.
        key_email_.text_ += "x";
        view.email_event(SpareKeyKind::AccountKey, EmailEvent::Change);
        EXPECT_EQ(view.state().account_key_invite.state(), State::Typing);
        EXPECT_FALSE(row().error);
    }
}

TEST_F(KeeperStepTest, WithoutAnOwnItemSomethingWentWrong) {
    OnboardingController& view = on_account_key();
    backup_->account_items[0].own = false;  // a copy kept for someone else is not ours to give
    key_email_.text_ = "friend@example.com";
    view.invite(SpareKeyKind::AccountKey);
    EXPECT_EQ(row().error, "Something went wrong. Try again.");
    EXPECT_TRUE(give_copy_calls_.empty());

    // With the optional empty the port returns nullptr, which is another path than a state that
    // merely lacks an own item.
    backup_.reset();  // no backup state at all
    // Takes the row back to Typing first. The sentence expected below is the one already shown, so
    // without this step the old error could satisfy the last check.
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Change);
    view.invite(SpareKeyKind::AccountKey);
    EXPECT_EQ(row().error, "Something went wrong. Try again.");
}

TEST_F(KeeperStepTest, BlankTextSendsNothingAndKeepsTheButtonDisabled) {
    OnboardingController& view = on_account_key();
    // Space, tab and the ideographic space U+3000: trimming has to know Unicode blanks as well as
    // the ASCII ones.
    key_email_.text_ = " \t\u3000";
    EXPECT_FALSE(row().button->enabled);
    // Enter doesn't go through the button, so the controller has to look at the text itself. Blank
    // text leaves the row in Typing and isn't treated as a refusal.
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Enter);
    EXPECT_EQ(view.state().account_key_invite.state(), State::Typing);
    key_email_.text_ = "friend@example.com";
    EXPECT_TRUE(row().button->enabled);
    EXPECT_EQ(row().button->label, "Invite");
}

TEST_F(KeeperStepTest, EnterTwiceSendsOnceAndTheRowShowsTheAddress) {
    OnboardingController& view = on_account_key();
    key_email_.text_ = "  friend@example.com ";
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Enter);
    // The first Enter has already put the row in Sending, so this one must not reach the port
    // again.
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Enter);
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Change);  // refused while sending
    ASSERT_EQ(give_copy_calls_.size(), 1u);
    // The outer spaces typed above are gone from what is sent, and from what the row shows as
    // sent.
    EXPECT_EQ(give_copy_calls_[0].second, "friend@example.com");
    EXPECT_EQ(give_copy_calls_[0].first, vault::ItemId(backup_->account_items[0].item_id));

    const KeeperStepDrawing sending = row();
    EXPECT_FALSE(sending.shows_input);
    EXPECT_EQ(sending.sent, "friend@example.com");
    EXPECT_EQ(sending.sent_id, "secret-key-sent");
    ASSERT_TRUE(sending.button);
    EXPECT_EQ(sending.button->label, "Sending…");
    EXPECT_FALSE(sending.button->enabled);

    // Fulfilling the promise only makes the answer ready. The continuation that applies it runs in
    // `drain`, so the state is read after that.
    give_copies_[0].set_value(
        InviteResult(sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{sync::ItemAccess{}}}));
    drain();
    const KeeperStepDrawing shared = row();
    EXPECT_EQ(view.state().account_key_invite.state(), State::Shared);
    EXPECT_FALSE(shared.button);
    ASSERT_TRUE(shared.mark);
    EXPECT_EQ(shared.mark->id, "secret-key-invited");
    EXPECT_EQ(shared.mark->text, "Shared");
    EXPECT_EQ(shared.sent, "friend@example.com");

    view.invite(SpareKeyKind::AccountKey);  // done: nothing more
    EXPECT_EQ(give_copy_calls_.size(), 1u);
    // The two rows keep separate states: finishing AccountKey leaves RecoveryCode in Typing, with
    // its own ids.
    EXPECT_EQ(row(SpareKeyKind::RecoveryCode).field_id, "recovery-field");
    EXPECT_EQ(view.state().recovery_code_invite.state(), State::Typing);
}

TEST_F(KeeperStepTest, AFailureShowsTheErrorsSentenceAndAGoneViewDropsTheResult) {
    OnboardingController& view = on_account_key();
    key_email_.text_ = "friend@example.com";
    view.invite(SpareKeyKind::AccountKey);
    // The server's code `too_many_invitations` has a sentence of its own. The check looks it up by
    // its key, so a new wording in the table doesn't break the test.
    give_copies_[0].set_value(InviteResult(std::unexpected(
        sync::AccountErrorKind(sync::AccountErrorKind::Server{"too_many_invitations"}))));
    drain();
    EXPECT_EQ(row().error, i18n::translate("backup.tooManyInvitations"));
    EXPECT_TRUE(row().shows_input);

    // A future that never gives a result reads as an internal failure.
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Change);
    // Each send that gets through adds one promise, so this one is at index 1 and the one after it
    // at index 2.
    view.invite(SpareKeyKind::AccountKey);
    give_copies_[1].set_failure(framework::TaskFailure::Abandoned);
    drain();
    EXPECT_EQ(row().error, "Something went wrong. Try again.");

    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Change);
    view.invite(SpareKeyKind::AccountKey);
    // The view has to go while promise 2 is still open, so that its answer arrives with no owner
    // or controller left.
    drop_view();
    give_copies_[2].set_value(InviteResult(sync::BackupCopyOutcome{
        sync::BackupCopyOutcome::Invited{sync::VerifiedBackupInvitation{}}}));
    drain();  // nothing to apply it to, and nothing crashes
}

TEST_F(KeeperStepTest, AResultForARowThatIsNotSendingChangesNothing) {
    OnboardingController& view = on_account_key();
    // Applies the result directly, without a send before it. The row is in Typing, so even a
    // success must be dropped and not turn it into an invited one.
    apply_invite_result(view, SpareKeyKind::RecoveryCode,
                        InviteResult(sync::BackupCopyOutcome{
                            sync::BackupCopyOutcome::Invited{sync::VerifiedBackupInvitation{}}}));
    EXPECT_EQ(view.state().recovery_code_invite.state(), State::Typing);
}

TEST_F(KeeperStepTest, TheBorderFollowsTheFocusOfTheInput) {
    on_account_key();
    // Entering the step has already focused the input, so the flag is cleared by hand to see the
    // normal border.
    key_email_.has_focus_ = false;
    EXPECT_EQ(row().border, KeeperBorder::Normal);
    key_email_.has_focus_ = true;
    EXPECT_EQ(row().border, KeeperBorder::Focus);
}

TEST(SpareKeySharing, TakesTheFirstOwnItemOfTheKindAndKeepersReadAtItsCount) {
    EXPECT_FALSE(spare_key_sharing(nullptr, SpareKeyKind::AccountKey));

    backup::State state = backup::empty_backup_state();
    backup::BackupCodeItem kept;  // someone else's code this account keeps
    kept.item_id[0] = 9;
    kept.kind = SpareKeyKind::RecoveryCode;
    kept.own = false;
    backup::BackupCodeItem own;
    own.item_id[0] = 2;
    own.kind = SpareKeyKind::RecoveryCode;
    own.access_count = 3;
    // The item kept for someone else comes first. A search by kind alone would stop there and
    // return id 9 instead of 2.
    state.account_items = {kept, own};
    EXPECT_FALSE(spare_key_sharing(&state, SpareKeyKind::AccountKey));

    const vault::ItemId id(own.item_id);
    backup::KeeperEntry entry;
    entry.keepers = {backup::Keeper{"k@example.com", "Kim", {}}};
    // The keepers were read when the item's count was 2, and it now stands at 3. The list may lack
    // someone, so it is left out, while the number of others is still given.
    entry.access_count = 2;  // stale
    state.keepers[id] = entry;
    std::optional<SpareKeySharing> sharing = spare_key_sharing(&state, SpareKeyKind::RecoveryCode);
    ASSERT_TRUE(sharing);
    EXPECT_EQ(sharing->item_id, id);
    EXPECT_TRUE(sharing->keepers.empty());
    // The count includes the account itself: 3 with access make 2 others.
    EXPECT_EQ(sharing->others_with_access, 2u);
    EXPECT_EQ(sharing->kind, SpareKeyKind::RecoveryCode);

    // The entry's count now equals the item's, so the same keeper list is shown.
    state.keepers[id].access_count = 3;
    sharing = spare_key_sharing(&state, SpareKeyKind::RecoveryCode);
    ASSERT_EQ(sharing->keepers.size(), 1u);
    EXPECT_EQ(sharing->keepers[0].email, "k@example.com");

    const std::optional<settings::RecoveryCodeSummary> summary = recovery_code_summary(sharing);
    ASSERT_TRUE(summary);
    // The number comes from the access count and the names from the keeper list, so `known` may be
    // shorter: 2 keepers here, of whom just Kim is known.
    EXPECT_EQ(summary->keeper_count, 2u);
    ASSERT_EQ(summary->known.size(), 1u);
    EXPECT_EQ(summary->known[0].name, "Kim");
    EXPECT_FALSE(recovery_code_summary(std::nullopt));

    // Index 1 is the own item. Taking the account itself off a count of 0 has to stop at 0, as an
    // unsigned 0 - 1 would wrap to a huge number.
    state.account_items[1].access_count = 0;
    EXPECT_EQ(spare_key_sharing(&state, SpareKeyKind::RecoveryCode)->others_with_access, 0u);
}

}  // namespace
}  // namespace vorlamen::onboarding
