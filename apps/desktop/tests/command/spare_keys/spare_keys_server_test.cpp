// The spare-keys panel over the program's backup services against the dev server: device A
// leaves both its keys with account C at once, and a failure of the second copy leaves the first
// given and reported.

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/spare_keys/spare_keys_panel.h"
#include "sync/client/api_client.h"
#include "tests/session/backup/backup_program_fixture.h"

namespace vorlamen::command::spare_keys {
namespace {

// Drives the panel without a view: toasts are recorded, and the typed address comes from typed_.
// The rest of the services are the program's own, so each invitation goes to the server.
class SpareKeysServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        BackupProgramTest::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so without this
        // check the code below would go on with a half-made program.
        if (HasFatalFailure()) {
            return;
        }
        i18n::set_current_locale("en");
        read_items(2);
        SpareKeysServices services = backup_spare_keys_services(*context_);
        // Replaced before the services are moved into the panel, which owns them from then on.
        services.toast = [this](const std::string& text, const std::optional<std::string>& detail) {
            toasts_.push_back({text, detail});
        };
        status_ = SpareKeyStatus{
            2, {backup::CodeKind::RecoveryCode, backup::CodeKind::AccountKey}, std::nullopt};
        panel_ = std::make_shared<SpareKeysPanel>(status_, std::move(services), &owner_);
        SpareKeysViewHooks view;
        // Only this hook is set; the panel has to do without the ones for drawing and focus.
        view.email_text = [this] { return typed_; };
        panel_->set_view_hooks(std::move(view));
    }

    // Opens the invite part with the kinds given and sends `email`; waits for the answers.
    void invite(const std::string& email, bool recovery, bool key) {
        if (!panel_->invite_state()) {
            panel_->primary_action();
        }
        // Both kinds are set each time, so the result does not depend on what the part had ticked
        // when it opened.
        panel_->set_spare_key(backup::CodeKind::RecoveryCode, recovery);
        panel_->set_spare_key(backup::CodeKind::AccountKey, key);
        typed_ = email;
        // Counted before Enter, so that a toast shown during the call itself also ends the wait.
        const std::size_t before = toasts_.size();
        panel_->on_email_event(EmailEvent::Enter);
        // An invitation ends in one of two ways: with a new toast, or with the part still open and
        // no longer sending, as after a refusal. Waiting for the toast alone would never finish on
        // a refusal.
        run_until([&] {
            return toasts_.size() > before ||
                   (panel_->invite_state() && !panel_->invite_state()->sending);
        });
        context_->pool().wait_idle();
    }

    // Ends just before the account id, so it serves as a prefix for counting grants to anyone, and
    // as a full path once an id is added.
    std::string grants_of(const vault::ItemId& item) {
        return "/v1/items/" + sync::uuid_text(item.bytes()) + "/access/user/";
    }

    struct Toast {
        std::string text;
        std::optional<std::string> detail;
    };
    QObject owner_;
    std::optional<SpareKeyStatus> status_;
    std::shared_ptr<SpareKeysPanel> panel_;
    std::vector<Toast> toasts_;
    std::string typed_;
};

// One grant for each item but a single toast, which names the two keys together.
TEST_F(SpareKeysServerTest, BothKeysToOnePersonReadAsTheSpareKeys) {
    server_->clear_requests();
    invite(c_.account->email, true, true);
    EXPECT_EQ(paths_of("PUT", grants_of(code_item_)).size(), 1u);
    EXPECT_EQ(paths_of("PUT", grants_of(key_item_)).size(), 1u);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_TRUE(toasts_[0].text.ends_with(" now keeps your spare keys")) << toasts_[0].text;
    EXPECT_FALSE(toasts_[0].detail.has_value());
    EXPECT_FALSE(panel_->invite_state().has_value());
}

TEST_F(SpareKeysServerTest, AFailedSecondCopyLeavesTheFirstGivenAndReported) {
    server_->clear_requests();
    // Scripts a single 500 for the account key's grant. The recovery code's grant is not scripted
    // and goes through, and so does the later retry of the key.
    server_->script("PUT", grants_of(key_item_) + sync::uuid_text(c_.account->id),
                    nlohmann::json::array({{{"status", 500}, {"body", {{"error", "internal"}}}}}));
    invite(c_.account->email, true, true);
    EXPECT_EQ(paths_of("PUT", grants_of(code_item_)).size(), 1u);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_TRUE(toasts_[0].text.ends_with(" now keeps your recovery code")) << toasts_[0].text;
    EXPECT_TRUE(toasts_[0].detail.has_value());
    EXPECT_FALSE(panel_->invite_state().has_value());
    // The key alone again: it goes through, and nothing was left half done.
    invite(c_.account->email, false, true);
    ASSERT_EQ(toasts_.size(), 2u);
    EXPECT_TRUE(toasts_[1].text.ends_with(" now keeps your account key")) << toasts_[1].text;
    EXPECT_FALSE(toasts_[1].detail.has_value());
    // The requests were not cleared between the two invitations, so a count of 1 covers both: the
    // retry did not give the recovery code again.
    EXPECT_EQ(paths_of("PUT", grants_of(code_item_)).size(), 1u);
}

TEST_F(SpareKeysServerTest, RefusedInvitationsStayOnTheErrorLine) {
    const nlohmann::json refusal =
        nlohmann::json::array({{{"status", 409}, {"body", {{"error", "too_many_invitations"}}}}});
    for (const vault::ItemId& item : {code_item_, key_item_}) {
        server_->script("POST", "/v1/items/" + item.to_string() + "/backup-invitations", refusal);
    }
    const std::string nobody = "nobody-" + std::to_string(accounts_made_) + "@example.test";
    invite(nobody, true, true);
    // The refusal of the first item does not stop the second from being tried, yet the panel shows
    // the shared reason only once.
    EXPECT_EQ(paths_of("POST", "/v1/items/").size(), 2u);
    ASSERT_TRUE(panel_->invite_state().has_value());
    EXPECT_EQ(panel_->invite_state()->error,
              "Too many invitations are waiting on this item. Cancel one before inviting someone "
              "else.");
    EXPECT_FALSE(panel_->invite_state()->sending);
    EXPECT_TRUE(toasts_.empty());
}

TEST_F(SpareKeysServerTest, AnAccountKeyResendAfterTheJoinNamesTheKey) {
    const std::string nobody = "nobody-" + std::to_string(accounts_made_) + "@example.test";
    invite(nobody, false, true);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].text, "Invitation sent to " + nobody);
    // Set by hand, as the fixture does not update the status after a send. With a waiting keeper
    // in it, primary_action() resends instead of opening the invite part.
    status_ = SpareKeyStatus{0,
                             {backup::CodeKind::AccountKey},
                             SpareKeeper{nobody, std::nullopt, SpareKeeper::Progress::NoAccount}};
    const auto resend = [&] {
        panel_->primary_action();
        // The flag must be up as soon as primary_action() returns; otherwise the wait below would
        // end at once.
        ASSERT_TRUE(panel_->resending());
        run_until([&] { return !panel_->resending(); });
        context_->pool().wait_idle();
    };
    resend();
    ASSERT_EQ(toasts_.size(), 2u);
    EXPECT_EQ(toasts_[1].text, "Invitation resent to " + nobody);
    (void)server_->make_person(nobody, "Nina Costa");
    // The address now has an account, so the same action gives the copy itself, and the toast uses
    // the first name, "Nina" from "Nina Costa".
    resend();
    ASSERT_EQ(toasts_.size(), 3u);
    EXPECT_EQ(toasts_[2].text, "Nina now keeps your account key");
}

}  // namespace
}  // namespace vorlamen::command::spare_keys
