// The keep sheet over the program's real services against the dev server: device A's
// recovery-code item kept by account C, offered to an address without an account, resent and
// cancelled.

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/details/keep/keep_controller.h"
#include "tests/session/backup/backup_program_fixture.h"

namespace vorlamen::command::details {
namespace {

// Runs the keep sheet without a window: the view hooks read plain strings and toasts land in a
// vector. owner_ and details_ stand before keep_, which is built on both, so at the end of a test
// keep_ is released before them.
class KeepServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        BackupProgramTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a half-made setup.
        if (HasFatalFailure()) {
            return;
        }
        i18n::set_current_locale("en");
        // The sheet lists the entries of the account's own code items only.
        read_items(2);
        DetailsSource source;
        // The item and holder arguments are ignored. Role 0 and keep hint 1 are what the model
        // gives a user's own recovery code.
        source.build_model = [this](const vault::ItemId&, const std::optional<HeldFor>&)
            -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
            DetailsModel model;
            model.access = 2;
            model.account_role = 0;
            model.keep_hint = 1;
            model.on_server = true;
            model.account_email = a_.account->email;
            return model;
        };
        details_.emplace(std::move(source), DetailsHooks{}, [](const DetailsEvent&) {});
        KeepServices services = session_keep_services(*context_, nullptr);
        // Toast and sync_now are replaced after the session has filled in the services, so the
        // requests stay real while no sync is started through this hook.
        services.toast = [this](const std::string& text) { toasts_.push_back(text); };
        services.sync_now = [] {};
        keep_ = std::make_shared<KeepController>(*details_, std::move(services), &owner_);
        // The hooks go in late because keep_ needs details_ to exist first, which is why details_
        // starts with empty ones.
        keep_->install_hooks(details_->hooks());
        KeepViewHooks view;
        view.keep_input_text = [this] { return input_; };
        view.clear_keep_input = [this] { input_.clear(); };
        // Taking the password also empties typed_, so a second confirm without new typing gets an
        // empty password.
        view.take_password = [this] {
            vault::SecretString taken(typed_);
            typed_.clear();
            return taken;
        };
        keep_->set_view_hooks(std::move(view));
        ASSERT_TRUE(details_->open(code_item_));
        // The sheet is written straight into the state, its generation equal to the counter just
        // raised.
        d().keep_counter += 1;
        DetailsKeepSheet sheet;
        sheet.generation = d().keep_counter;
        d().keep_sheet = sheet;
    }
    Details& d() { return details_->state(); }
    void invite(const std::string& text) {
        input_ = text;
        keep_->on_keep_input_event(KeepInputEvent::Enter);
    }
    // Needs an open sheet, since each poll dereferences keep_sheet.
    void wait_idle() {
        run_until([&] { return !d().keep_sheet->busy; });
    }

    QObject owner_;
    std::optional<DetailsController> details_;
    std::shared_ptr<KeepController> keep_;
    std::vector<std::string> toasts_;
    std::string input_;
    std::string typed_;
};

TEST_F(KeepServerTest, InvitesKeepersResendsAndCancels) {
    // The own address in other letters and with spaces is refused before anything is sent.
    server_->clear_requests();
    std::string shouted = a_.account->email;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : shouted) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    invite(" " + shouted + " ");
    EXPECT_EQ(d().keep_sheet->error, "That's your own e-mail. Pick someone else.");
    EXPECT_TRUE(request_lines().empty());

    // C has an account: kept at once, one grant however often Enter is pressed.
    invite(c_.account->email);
    // Sent while the first invite may still be running. The single PUT and single toast below show
    // that it had no effect.
    invite(c_.account->email);
    wait_idle();
    const std::string grants = "/v1/items/" + sync::uuid_text(code_item_.bytes()) + "/access/user/";
    EXPECT_EQ(paths_of("PUT", grants).size(), 1u);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_TRUE(toasts_[0].ends_with(" now keeps your recovery code")) << toasts_[0];
    EXPECT_TRUE(input_.empty());

    const std::string nobody = "nobody-" + std::to_string(accounts_made_) + "@example.test";
    invite(nobody);
    wait_idle();
    EXPECT_EQ(toasts_.back(), "Invitation sent to " + nobody);
    const backup::ItemKeepers entries = keep_->entries();
    ASSERT_EQ(entries.invitations.size(), 1u);
    // Rows count the keepers first and the invitations after them, so with one keeper listed the
    // first invitation is row 1.
    const std::size_t row = entries.keepers.size();
    EXPECT_EQ(keep_->option_label(row, 0), "Resend invitation");

    keep_->run_keep_entry_action(row, 0);
    wait_idle();
    EXPECT_EQ(toasts_.back(), "Invitation resent to " + nobody);
    const std::size_t before = toasts_.size();
    // On an invitation option 0 resends and option 1 cancels.
    keep_->run_keep_entry_action(row, 1);
    wait_idle();
    EXPECT_EQ(toasts_.size(), before);  // a cancel toasts nothing
    EXPECT_FALSE(d().keep_sheet->error);
    EXPECT_TRUE(keep_->entries().invitations.empty());
}

TEST_F(KeepServerTest, RemovingAKeeperAsksForThePasswordOnlyForANewCode) {
    invite(c_.account->email);
    wait_idle();
    // The keepers list at the item's new access count.
    backup::read_account_items(*context_);
    run_until([&] { return keep_->entries().keepers.size() == 1; });
    keep_->run_keep_entry_action(0, 1);
    ASSERT_TRUE(d().keep_dialog);
    // An empty password returns without going busy, so the wait is conditional. Success removes
    // the dialog during the wait, hence the test for its presence in the loop.
    const auto run = [&](std::string typed) {
        typed_ = std::move(typed);
        keep_->confirm();
        if (d().keep_dialog && d().keep_dialog->busy) {
            run_until([&] { return !d().keep_dialog || !d().keep_dialog->busy; });
        }
    };
    server_->clear_requests();
    run("");  // only focuses the field
    EXPECT_TRUE(request_lines().empty());
    run("not the password");
    EXPECT_EQ(keep_->password_error(), "Wrong master password.");
    EXPECT_TRUE(paths_of("DELETE", "/v1/items/").empty());
    EXPECT_TRUE(paths_of("PUT", "/v1/account/recovery-code").empty());
    run(password);
    EXPECT_FALSE(d().keep_dialog);
    EXPECT_EQ(toasts_.back(), "New recovery code made");
    // Counted since clear_requests, so three confirms led to exactly one new code.
    EXPECT_EQ(paths_of("PUT", "/v1/account/recovery-code").size(), 1u);
}

}  // namespace
}  // namespace vorlamen::command::details
