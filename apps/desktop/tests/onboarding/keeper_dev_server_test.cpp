// The keeper rows over the program's own ports, against the dev server: device A of an account
// with its two code items, and account C.

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "../session/backup/backup_program_fixture.h"
#include "base/i18n/translate.h"
#include "onboarding/onboarding.h"
#include "onboarding_fakes.h"
#include "session/backup/backup_state.h"
#include "vault/base/unicode.h"

namespace vorlamen::onboarding {
namespace {

using State = KeeperInvite::State;

// Each test gets a new controller with the two keeper steps. Text goes in through the fake inputs,
// results are read from the controller's state and its drawing, and server answers are waited for
// with run_until.
class KeeperDevServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        // Set because the tests compare whole English sentences.
        i18n::set_current_locale("en");
        BackupProgramTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so it has to be
        // checked here before the context and server are used.
        if (HasFatalFailure()) {
            return;
        }
        // Comes before the controller starts, since a row cannot invite without the account's own
        // item in the backup state, as the last test shows.
        read_items(2);

        owner_ = std::make_unique<QObject>();
        Onboarding state;
        state.steps = {OnboardingStep::AccountKey, OnboardingStep::RecoveryCode};
        // The state keeps pointers to these inputs. They are members of the fixture, so they
        // outlive the controller that TearDown resets.
        state.account_key_email = &key_email_;
        state.recovery_code_email = &code_email_;
        OnboardingPorts ports = program_ports(*context_);
        // Replaces this one port with a counter and leaves the others as the program made them.
        ports.changed = [this] { ++changed_; };
        view_.emplace(std::move(state), std::move(ports), scheduler_, owner_.get());
        view_->start();
        // Drops the requests made during set-up, so paths_of reports what the test itself caused.
        server_->clear_requests();
    }
    // Undoes SetUp in reverse: the controller goes before its owner, and both before the base
    // class cleans up.
    void TearDown() override {
        view_.reset();
        owner_.reset();
        BackupProgramTest::TearDown();
    }

    // Types `email` into the row of `kind`, presses Enter and waits for the row to settle.
    KeeperStepDrawing invite(SpareKeyKind kind, const std::string& email) {
        testing::FakeEmail& input = kind == SpareKeyKind::AccountKey ? key_email_ : code_email_;
        input.text_ = email;
        // Change comes before Enter, as in real typing; it also puts a row refused earlier back to
        // Typing.
        view_->email_event(kind, EmailEvent::Change);
        view_->email_event(kind, EmailEvent::Enter);
        // Bound by reference, so the wait below reads the live row; a copy would stay at Sending.
        const KeeperInvite& row = kind == SpareKeyKind::AccountKey
                                      ? view_->state().account_key_invite
                                      : view_->state().recovery_code_invite;
        // Ends on a refusal as well as on a success, so the caller has to check which one it got.
        run_until([&] { return row.state() != State::Sending; });
        return render_keeper_step(view_->state(), kind);
    }

    // The number follows accounts_made_, so the address stays the same within a test as long as no
    // further account is made, and a later call can be compared with what was sent.
    std::string nobody() const {
        return "nobody-" + std::to_string(accounts_made_) + "@example.test";
    }

    testing::FakeEmail key_email_;
    testing::FakeEmail code_email_;
    std::unique_ptr<QObject> owner_;
    std::optional<OnboardingController> view_;
    int changed_ = 0;
};

TEST_F(KeeperDevServerTest, TheOwnAddressInOtherCapitalsIsRefusedAndAnEditTypesAgain) {
    std::string own = "  " + std::string(vault::to_upper_case(a_.account->email).view()) + " ";
    KeeperStepDrawing row = invite(SpareKeyKind::AccountKey, own);
    EXPECT_EQ(row.error, "That's your own e-mail. Pick someone else.");
    row = invite(SpareKeyKind::AccountKey, "a@b");
    EXPECT_EQ(row.error, "Check the e-mail and try again.");
    key_email_.text_ = "a@b.c";
    // There is no Enter here: the edit alone takes the row from its refusal back to Typing.
    view_->email_event(SpareKeyKind::AccountKey, EmailEvent::Change);
    EXPECT_EQ(view_->state().account_key_invite.state(), State::Typing);
    EXPECT_TRUE(paths_of("POST", "/v1/").empty()) << "nothing reached the server";
}

TEST_F(KeeperDevServerTest, AnAccountEndsSharedAndAnAddressWithoutOneInvited) {
    KeeperStepDrawing shared = invite(SpareKeyKind::AccountKey, c_.account->email);
    // Fatal, because mark is dereferenced below; the row's error goes into the message to show why
    // sharing failed.
    ASSERT_EQ(view_->state().account_key_invite.state(), State::Shared)
        << shared.error.value_or("");
    EXPECT_EQ(shared.mark->text, "Shared");
    EXPECT_EQ(shared.sent, c_.account->email);

    server_->clear_requests();
    code_email_.text_ = nobody();
    // Not done through invite(), which waits after one Enter. Here the second Enter has to arrive
    // before the wait, while the first may still be sending, and must not post again.
    view_->email_event(SpareKeyKind::RecoveryCode, EmailEvent::Enter);
    view_->email_event(SpareKeyKind::RecoveryCode, EmailEvent::Enter);
    run_until([&] { return view_->state().recovery_code_invite.state() != State::Sending; });
    const KeeperStepDrawing invited =
        render_keeper_step(view_->state(), SpareKeyKind::RecoveryCode);
    ASSERT_EQ(view_->state().recovery_code_invite.state(), State::Invited)
        << invited.error.value_or("");
    EXPECT_EQ(invited.mark->id, "recovery-invited");
    EXPECT_EQ(invited.mark->text, "Invitation sent");
    EXPECT_FALSE(invited.shows_input);
    EXPECT_EQ(invited.sent, nobody());
    // Invitations are posted under the item they share, so the count is taken on the code item's
    // own path.
    const auto item = vault::ItemId(code_item_).to_string();
    EXPECT_EQ(paths_of("POST", "/v1/items/" + item + "/backup-invitations").size(), 1u)
        << "Enter twice sends one invitation";
}

TEST_F(KeeperDevServerTest, AScriptedRefusalShowsItsSentence) {
    const auto item = vault::ItemId(key_item_).to_string();
    // The script is tied to the key item's path, so it answers the AccountKey row. The row must
    // turn the error code in the 409 body into a sentence and end as Refused.
    server_->script(
        "POST", "/v1/items/" + item + "/backup-invitations",
        nlohmann::json::array({{{"status", 409}, {"body", {{"error", "too_many_invitations"}}}}}));
    const KeeperStepDrawing row = invite(SpareKeyKind::AccountKey, nobody());
    EXPECT_EQ(view_->state().account_key_invite.state(), State::Refused);
    EXPECT_EQ(row.error,
              "Too many invitations are waiting on this item. Cancel one before "
              "inviting someone else.");
}

TEST_F(KeeperDevServerTest, WithoutTheOwnItemInTheStateSomethingWentWrong) {
    // Empties the items that SetUp had read. The address belongs to a real account of the dev
    // server, so the missing item is the cause of the error, and it must show before anything is
    // posted.
    backup::update_backup_state(*context_,
                                [](backup::State& state) { state.account_items.clear(); });
    const KeeperStepDrawing row = invite(SpareKeyKind::RecoveryCode, c_.account->email);
    EXPECT_EQ(row.error, "Something went wrong. Try again.");
    EXPECT_TRUE(paths_of("POST", "/v1/").empty());
}

}  // namespace
}  // namespace vorlamen::onboarding
