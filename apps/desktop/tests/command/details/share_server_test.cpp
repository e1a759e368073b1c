// The share controller over the program's real services against the dev server: device A's
// recovery-code item, shared from the panel with account C and offered to an address that has
// no account yet, and drawn by the page's widgets while its access list loads; and a note of
// A's space, with the space's groups and people.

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

#include "base/i18n/translate.h"
#include "command/details/share_controller.h"
#include "command/details/share_view.h"
#include "design/start_up.h"
#include "session/backup/backup_state.h"
#include "sync/sharing/move_calls.h"
#include "sync/sharing/share_calls.h"
#include "sync/testing/space_changes_fixture.h"
#include "tests/command/details/fake_details_source.h"
#include "tests/session/backup/backup_program_fixture.h"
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

// The page's widgets over the program's share services: the recovery-code item's details, its
// share sheet drawn offscreen while the access list is on its way and after it came.
class ShareViewServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        BackupProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        i18n::set_current_locale("en");
        design::start_design(*context_);
        vault_.model = testing::login_model();
        vault_.model.on_server = true;
    }
    void TearDown() override {
        view_.reset();
        sharing_ = {};
        BackupProgramTest::TearDown();
    }
    void open_view() {
        DetailsHooks hooks;
        hooks.toggle_favorite = [] {};
        view_ = std::make_unique<DetailsView>(context_->globals(), scheduler_, vault_.source(),
                                              std::move(hooks), [](const DetailsEvent&) {});
        ShareServices services = session_share_services(*context_, nullptr);
        services.sync_now = [] {};
        sharing_ = install_sharing(*view_, context_->globals(), std::move(services), nullptr);
        view_->resize(560, 640);
        view_->show();
        ASSERT_TRUE(view_->open_item(code_item_));
    }
    const Details& d() const { return sharing_.controller->details(); }
    bool shown(const char* id) {
        QWidget* w = view_->findChild<QWidget*>(id);
        return w != nullptr && w->isVisibleTo(view_.get());
    }
    // The bars of the loading rows that show.
    int loading_bars() {
        int bars = 0;
        if (QWidget* loading = view_->findChild<QWidget*>("share-loading")) {
            for (QWidget* child : loading->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                bars += child->isVisibleTo(view_.get()) ? 1 : 0;
            }
        }
        return bars;
    }

    testing::FakeVault vault_;
    std::unique_ptr<DetailsView> view_;
    PageSharing sharing_;
};

TEST_F(ShareViewServerTest, LoadingRowsShowUntilTheAccessListAnswers) {
    const std::string access = "/" + sync::item_access_path(code_item_);
    const struct {
        const char* name;
        int failures;  // scripted 500 answers to the reads: the open's and the sheet's
        bool error_line;
    } cases[] = {{"answered", 0, false}, {"refused", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->clear_requests();
        if (c.failures > 0) {
            nlohmann::json answers = nlohmann::json::array();
            for (int i = 0; i < c.failures; ++i) {
                answers.push_back({{"status", 500}, {"body", {{"error", "server"}}}});
            }
            server_->script("GET", access, answers);
        }
        open_view();
        sharing_.controller->toggle_share_sheet();
        // Answers come through the event loop, so nothing has arrived yet.
        EXPECT_TRUE(shown("share-card"));
        EXPECT_TRUE(shown("share-loading"));
        EXPECT_EQ(loading_bars(), 1 + 3);  // the separator and three rows
        EXPECT_TRUE(shown("share-count-loading"));
        // Both reads reached the server (so a script meets no later one), and their answers
        // were handled.
        run_until([&] {
            return paths_of("GET", access).size() == 2u &&
                   (c.failures > 0 ? d().share_sheet->error.has_value()
                                   : d().share_list.has_value());
        });
        // Nothing stands in for an empty list: the input row, and a refused read's error line.
        EXPECT_FALSE(shown("share-loading"));
        EXPECT_FALSE(shown("share-list"));
        EXPECT_EQ(shown("share-error"), c.error_line);
        if (c.error_line) {
            EXPECT_EQ(d().share_sheet->error, "The server refused the request. Try again.");
        }
        EXPECT_TRUE(shown("share-send"));
        view_.reset();
        sharing_ = {};
    }
}

// Device A's program over a space "Team" that C joined, with the groups "Ops" and "Sales".
class SpaceShareServerTest : public sync::testing::SpaceChangesTest {
  protected:
    void SetUp() override {
        SpaceChangesTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        i18n::set_current_locale("en");
        context_.emplace(*framework::Application::instance(), scheduler_);
        context_->globals().set(backup::account_keeper_steps());
        backup::set_backup_state(*context_, backup::empty_backup_state());
        context_->globals().set(Session{{}, a_.local->vault, 0});
        context_->globals().set(Accounts{a_.local->accounts});
        space_ = make_space("Team");
        join(c_, space_);
        for (const auto& [name, id] : {std::pair{"Ops", &ops_}, std::pair{"Sales", &sales_}}) {
            auto made = run(*a_.local, [&, name = name] {
                return sync::create_group(on(*a_.local), space_, name);
            });
            ASSERT_TRUE(made) << made.error().debug();
            *id = made->id;
        }
    }
    void TearDown() override {
        share_.reset();
        details_.reset();
        context_.reset();
        SpaceChangesTest::TearDown();
    }
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }
    // A note of A's moved into the space (which grants it to everyone there), then granted to
    // Ops at edit and to C at view.
    vault::ItemId space_note() {
        const vault::Item item = vault::testing::note_item("Plans");
        {
            auto guard = hold(*a_.local);
            EXPECT_TRUE(vault::save_item(guard.store(), item));
        }
        sync_round(*a_.local);
        EXPECT_TRUE(
            run(*a_.local, [&] { return sync::move_to_space(on(*a_.local), item.id, space_); }));
        EXPECT_TRUE(run(*a_.local, [&] {
            return sync::grant_item_access(on(*a_.local), item.id, sync::GranteeType::Group, ops_,
                                           vault::ItemPermission::Edit);
        }));
        auto found =
            run(*a_.local, [&] { return sync::share_by_email(on(*a_.local), c_.account->email); });
        EXPECT_TRUE(found);
        if (found) {
            EXPECT_TRUE(run(*a_.local, [&] {
                return sync::share_with_person(on(*a_.local), item.id, found->contact.id,
                                               vault::ItemPermission::View);
            }));
        }
        sync_round(*a_.local);
        return item.id;
    }
    // Opens the details of `id` with the program's share services, then the share sheet, and
    // waits until both loads of the access list have answered.
    void open_sheet(const vault::ItemId& id) {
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
        services.sync_now = [] {};
        share_ = std::make_shared<ShareController>(*details_, std::move(services), &owner_);
        share_->install_hooks(details_->hooks());
        ShareViewHooks hooks;
        hooks.render = [this] { ++renders_; };
        share_->set_view_hooks(std::move(hooks));
        ASSERT_TRUE(details_->open(id));
        run_until([&] { return d().share_list_state.ended; });
        ASSERT_FALSE(d().share_list_state.failed);
        share_->toggle_share_sheet();
        // The sheet's own load answers with a redraw of its own.
        const int opened = renders_;
        run_until([&] { return renders_ > opened; });
        ASSERT_FALSE(d().share_list_state.failed);
        ASSERT_FALSE(d().share_sheet->error) << *d().share_sheet->error;
    }
    Details& d() { return details_->state(); }
    // The labels the panel suggests for `text`.
    std::vector<std::string> suggested(const std::string& text) {
        share_->on_share_input_changed(text);
        std::vector<std::string> labels;
        for (const auto& suggestion : share_->current_share_suggestions().items) {
            labels.push_back(suggestion.candidate->label);
        }
        return labels;
    }

    framework::testing::FakeScheduler scheduler_;
    std::optional<framework::AppContext> context_;
    QObject owner_;
    std::optional<DetailsController> details_;
    std::shared_ptr<ShareController> share_;
    vault::IdBytes space_{};
    vault::IdBytes ops_{};
    vault::IdBytes sales_{};
    int renders_ = 0;
};

TEST_F(SpaceShareServerTest, ASpaceItemListsTheSpaceItsGroupsAndItsPeople) {
    open_sheet(space_note());
    ASSERT_TRUE(d().share_list.has_value());
    const ShareAccess& access = *d().share_list;
    EXPECT_EQ(access.space_name, std::optional<std::string>("Team"));
    EXPECT_EQ(access.space_people, 2u);
    EXPECT_TRUE(access.everyone_offered);
    // The space first, then the group, then the person; each with its own id.
    std::vector<std::pair<backup::ShareRow::Kind, std::string>> rows;
    for (const backup::ShareRow& row : access.grantees) {
        rows.emplace_back(row.kind, row.recipient);
    }
    using Kind = backup::ShareRow::Kind;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, Kind::Space);
    EXPECT_EQ(rows[1], (std::pair<Kind, std::string>{Kind::Group, "Ops"}));
    EXPECT_EQ(rows[2], (std::pair<Kind, std::string>{Kind::Person, c_.account->email}));
    EXPECT_EQ(access.grantees[1].id, std::optional<vault::IdBytes>(ops_));
    EXPECT_EQ(access.grantees[2].id, std::optional<vault::IdBytes>(c_.signed_in->account.id));
    EXPECT_EQ(recipient_subtitle(access.grantees[0], access), "Team · 2 people");
    // The circle cache does not count a group's people.
    EXPECT_EQ(recipient_subtitle(access.grantees[1], access), "Group in Team");
    // The granted group is never suggested; the other one is, by its own id.
    EXPECT_TRUE(suggested("ops").empty());
    ASSERT_EQ(suggested("SAL"), std::vector<std::string>{"Sales"});
    const auto sales = share_->current_share_suggestions();
    EXPECT_EQ(sales.items[0].candidate->recipient.reference, id_reference(sales_));
}

TEST_F(SpaceShareServerTest, WithTheSpaceGrantGoneEveryoneIsSuggestedAndGrantedAgain) {
    const vault::ItemId id = space_note();
    open_sheet(id);
    ASSERT_EQ(d().share_list->grantees.size(), 3u);
    ASSERT_EQ(d().share_list->grantees[0].kind, backup::ShareRow::Kind::Space);
    const vault::IdBytes everyone = d().share_list->everyone_id;
    const std::string everyone_grant =
        "/" + sync::grant_path(id, sync::GranteeType::Group, everyone);
    EXPECT_TRUE(suggested("EVERY").empty());  // the space has access already

    // Removing the space's row sends one DELETE of the everyone group's grant.
    share_->on_share_input_changed("");
    server_->clear_requests();
    share_->run_share_menu_option(MenuSection::Grantee, 0, ShareMenuOption::Remove);
    ASSERT_TRUE(d().share_sheet->busy);
    run_until([&] { return !d().share_sheet->busy; });
    ASSERT_FALSE(d().share_sheet->error) << *d().share_sheet->error;
    EXPECT_EQ(requests_to("DELETE", "/v1/items/").size(), 1u);
    EXPECT_EQ(requests_to("DELETE", everyone_grant).size(), 1u);
    ASSERT_EQ(d().share_list->grantees.size(), 2u);
    EXPECT_EQ(d().share_list->grantees[0].id, std::optional<vault::IdBytes>(ops_));
    EXPECT_TRUE(d().share_list->everyone_offered);

    // Any part of its label in any case finds the space again, by the everyone group's id.
    for (const std::string query : {"EVERY", "space", " In The "}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(suggested(query), std::vector<std::string>{"Everyone in the space"});
        const auto list = share_->current_share_suggestions();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.items[0].candidate->recipient.reference, id_reference(everyone));
    }

    // Picking and sending it grants the space again with one PUT; the space's row is first.
    server_->clear_requests();
    share_->pick_share_suggestion(0);
    share_->submit_share_input();
    ASSERT_TRUE(d().share_sheet->busy);
    run_until([&] { return !d().share_sheet->busy; });
    ASSERT_FALSE(d().share_sheet->error) << *d().share_sheet->error;
    EXPECT_EQ(requests_to("PUT", "/v1/items/").size(), 1u);
    EXPECT_EQ(requests_to("PUT", everyone_grant).size(), 1u);
    ASSERT_EQ(d().share_list->grantees.size(), 3u);
    EXPECT_EQ(d().share_list->grantees[0].kind, backup::ShareRow::Kind::Space);
    EXPECT_EQ(d().share_list->grantees[0].level, vault::ItemPermission::View);
    EXPECT_TRUE(suggested("EVERY").empty());
}

TEST_F(SpaceShareServerTest, TheSpacesRowCountsEveryoneWhoJoined) {
    // Ten more accounts join A and C.
    std::vector<Member> joined;
    for (int k = 0; k < 10; ++k) {
        joined.push_back(make_member("p" + std::to_string(accounts_made_) + "-" +
                                     std::to_string(k) + "@example.test"));
        ASSERT_TRUE(joined.back().local);
        join(joined.back(), space_);
    }
    open_sheet(space_note());
    ASSERT_TRUE(d().share_list.has_value());
    const ShareAccess& access = *d().share_list;
    EXPECT_EQ(access.space_people, 12u);
    ASSERT_FALSE(access.grantees.empty());
    EXPECT_EQ(recipient_subtitle(access.grantees[0], access), "Team · 12 people");
}

}  // namespace
}  // namespace vorlamen::command::details
