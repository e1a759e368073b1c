// The share controller over the program's real services against the dev server: device A's
// recovery-code item, shared from the panel with account C and offered to an address that has
// no account yet; and a note of A's space, with the space's groups.

#include <gtest/gtest.h>

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/backup/backup_state.h"
#include "command/details/share_controller.h"
#include "shell/i18n/translate.h"
#include "sync/sharing/move_calls.h"
#include "sync/sharing/share_calls.h"
#include "sync/testing/space_changes_fixture.h"
#include "tests/account/backup/backup_program_fixture.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command::details {
namespace {

class ShareServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        BackupProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        i18n::set_current_locale("en");
        DetailsSource source;
        source.build_model = [](const vault::ItemId&, const std::optional<HeldFor>&)
            -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
            DetailsModel model;
            model.access = 2;
            model.account_role = 2;
            model.on_server = true;
            return model;
        };
        details_.emplace(std::move(source), DetailsHooks{}, [](const DetailsEvent&) {});
        ShareServices services = session_share_services(*context_, nullptr);
        services.toast = [this](const std::string& text) { toasts_.push_back(text); };
        services.sync_now = [this] { ++syncs_; };
        share_ = std::make_shared<ShareController>(*details_, std::move(services), &owner_);
        share_->install_hooks(details_->hooks());
        ASSERT_TRUE(details_->open(code_item_));
        run_until([&] { return details_->state().share_list.has_value(); });
    }
    Details& d() { return details_->state(); }
    // Types `text` into the open panel and sends it, waiting for the answer.
    void send(const std::string& text) {
        share_->on_share_input_changed(text);
        share_->on_share_input_enter();
        ASSERT_TRUE(d().share_sheet->busy);
        run_until([&] { return !d().share_sheet->busy; });
    }

    QObject owner_;
    std::optional<DetailsController> details_;
    std::shared_ptr<ShareController> share_;
    std::vector<std::string> toasts_;
    int syncs_ = 0;
};

TEST_F(ShareServerTest, ATypedAddressWithAnAccountIsSharedAtTheChosenLevel) {
    EXPECT_TRUE(d().share_list->grantees.empty());  // the account itself is not listed
    share_->toggle_share_sheet();
    run_until([&] { return d().share_list_state.ended; });
    share_->run_share_menu_option(MenuSection::NextShare, 0, ShareMenuOption::Edit);
    server_->clear_requests();
    send(" " + c_.account->email + " ");
    EXPECT_FALSE(d().share_sheet->error) << *d().share_sheet->error;
    const std::string grant = "/v1/items/" + sync::uuid_text(code_item_.bytes()) + "/access/user/" +
                              sync::uuid_text(c_.signed_in->account.id);
    EXPECT_EQ(paths_of("PUT", grant).size(), 1u);
    ASSERT_EQ(d().share_list->grantees.size(), 1u);
    EXPECT_EQ(d().share_list->grantees[0].id, c_.signed_in->account.id);
    EXPECT_EQ(d().share_list->grantees[0].level, vault::ItemPermission::Edit);
    EXPECT_EQ(share_->share_count(), 1u);
    EXPECT_EQ(share_->share_input(), "");
    EXPECT_EQ(syncs_, 1);
    // C's next round brings the item, which C's own keys open at edit.
    sync_round(*c_.local);
    EXPECT_EQ(opened_level(*c_.local, code_item_), vault::ItemPermission::Edit);

    // Removing sends one DELETE with that person's id and reads the list back.
    server_->clear_requests();
    share_->run_share_menu_option(MenuSection::Grantee, 0, ShareMenuOption::Remove);
    run_until([&] { return !d().share_sheet->busy; });
    EXPECT_EQ(paths_of("DELETE", grant).size(), 1u);
    EXPECT_TRUE(d().share_list->grantees.empty());
}

TEST_F(ShareServerTest, AnAddressWithoutAnAccountGetsAnInvitation) {
    share_->toggle_share_sheet();
    run_until([&] { return d().share_list_state.ended; });
    const std::string nobody = "nobody-" + std::to_string(accounts_made_) + "@example.test";
    send(nobody);
    EXPECT_EQ(toasts_, (std::vector<std::string>{"Invitation sent to " + nobody}));
    ASSERT_EQ(d().share_sheet->invitations.size(), 1u);
    EXPECT_EQ(d().share_sheet->invitations[0].email, nobody);
    EXPECT_EQ(syncs_, 1);

    // The own address is refused before anything is sent.
    server_->clear_requests();
    share_->on_share_input_changed(a_.account->email);
    share_->submit_share_input();
    EXPECT_TRUE(d().share_sheet->invalid);
    EXPECT_TRUE(request_lines().empty());
}

TEST_F(ShareServerTest, ANotFoundAnswerToASendSaysNobodyHasThatAddress) {
    share_->toggle_share_sheet();
    run_until([&] { return d().share_list_state.ended; });
    const std::string grant = "/v1/items/" + sync::uuid_text(code_item_.bytes()) + "/access/user/" +
                              sync::uuid_text(c_.signed_in->account.id);
    server_->script("PUT", grant,
                    nlohmann::json::array({{{"status", 404}, {"body", {{"error", "not_found"}}}}}));
    server_->clear_requests();
    send(c_.account->email);
    ASSERT_TRUE(d().share_sheet->error.has_value());
    EXPECT_EQ(*d().share_sheet->error, "Nobody with that e-mail has a Vorlamen account yet.");
    EXPECT_TRUE(d().share_sheet->invalid);
    // The address stays typed, nothing was granted and no sync was asked for.
    EXPECT_EQ(share_->share_input(), c_.account->email);
    EXPECT_EQ(paths_of("PUT", grant).size(), 1u);
    EXPECT_TRUE(d().share_list->grantees.empty());
    EXPECT_EQ(syncs_, 0);
    EXPECT_TRUE(paths_of("GET", "/v1/sync").empty());
}

}  // namespace
}  // namespace vorlamen::command::details
