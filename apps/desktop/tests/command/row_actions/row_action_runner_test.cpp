#include "command/row_actions/row_action_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/entries/testing/plain_entries.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "tests/command/fake_list_host.h"

namespace vorlamen::command {
namespace {

using testing::FakeListHost;

// Logins "a" to "c" that the account manages, and "t" in the trash.
class RowActionRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<testing::PlainEntry> plain;
        for (const char* title : {"a", "b", "c", "t"}) {
            plain.push_back(testing::plain_entry(title));
            plain.back().fields.can_manage = true;
        }
        plain[3].fields.trashed = true;
        plain[3].fields.trashed_at = 0;
        list_ = testing::entry_list_of(plain);
        window_.entries = list_;
        host_.rebuild_list();
        // Row 2 is "a": the home list starts with two quick actions.
        window_.selected_index = 2;
    }
    void set_scope(ListScope scope) {
        window_.scope = scope;
        host_.rebuild_list();
        window_.selected_index = first_entry_row(*window_.rebuild());
    }
    void select_also(std::size_t row) { select_row(window_, host_, row, {.secondary = true}); }
    const std::vector<std::string>& calls() const { return host_.recorded.calls; }
    void subject_of_selected() {
        window_.item_subject =
            host_.recorded.item_subject(window_, *row_entry(window_, clamped_selection(window_)));
    }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    CommandWindow window_;
    FakeListHost host_{window_, context_};
    std::shared_ptr<const EntryList> list_;
};

TEST_F(RowActionRunnerTest, ActionTargetsAreTheMultiSelectionElseTheSelectedEntry) {
    EXPECT_EQ(action_targets(window_), std::vector<std::size_t>{0});
    select_also(4);
    EXPECT_EQ(action_targets(window_), (std::vector<std::size_t>{0, 2}));
    window_.multi_selection.clear();
    window_.selected_index = 0;
    EXPECT_TRUE(action_targets(window_).empty()) << "a quick action is no target";
}

TEST_F(RowActionRunnerTest, TheDeleteKeyAndTheBulkButton) {
    window_.search_text = QStringLiteral("x");
    // The caret inside the text: the key edits the text.
    EXPECT_FALSE(trash_selected(window_, host_, {true, false}));
    // Payload 0 with text outside the trash belongs to the field too.
    EXPECT_FALSE(trash_selected(window_, host_, {false, true}));
    EXPECT_TRUE(calls().empty());
    select_also(3);
    EXPECT_TRUE(trash_selected(window_, host_, {true, true}));
    EXPECT_EQ(calls().back(), "trash a b");
    // The button never looks at the search text.
    EXPECT_TRUE(trash_selected(window_, host_, {std::nullopt, false}));
    EXPECT_EQ(calls().size(), 2u);
    // A prompt or a menu holds the step.
    window_.open_menu = CommandMenuKind::Bulk;
    EXPECT_TRUE(trash_selected(window_, host_, {true, true}));
    window_.open_menu.reset();
    window_.trash_prompt = TrashPrompt{};
    EXPECT_TRUE(trash_selected(window_, host_, {true, true}));
    EXPECT_EQ(calls().size(), 2u);
    // No target: the key goes on.
    window_.trash_prompt.reset();
    window_.multi_selection.clear();
    window_.selected_index = 0;
    EXPECT_FALSE(trash_selected(window_, host_, {true, true}));
}

TEST_F(RowActionRunnerTest, InTheTrashOnlyTheSelectedRowIsDeletedForGood) {
    set_scope(ListScope::Trash);
    window_.search_text = QStringLiteral("x");
    window_.multi_selection.insert((*list_)[0].id);
    window_.multi_selection.insert((*list_)[3].id);
    EXPECT_TRUE(trash_selected(window_, host_, {false, true}));
    EXPECT_EQ(calls(), std::vector<std::string>{"delete t"});
}

TEST_F(RowActionRunnerTest, ItemActionsRunOnTheStoredSubject) {
    struct Row {
        ItemAction action;
        const char* call;
    };
    const Row rows[] = {
        {ItemAction::Edit, "edit a"},
        {ItemAction::Fill, "fill a"},
        {ItemAction::ToggleFavorite, "favorite a"},
        {ItemAction::Share, "share a"},
        {ItemAction::Move, "move a"},
        {ItemAction::History, "history a editable"},
        {ItemAction::ToggleArchive, "archive a"},
        {ItemAction::Trash, "trash a"},
        {ItemAction::Restore, "restore item a"},
        {ItemAction::DeleteForGood, "delete a"},
    };
    for (const Row& row : rows) {
        host_.recorded.calls.clear();
        subject_of_selected();
        window_.open_menu = CommandMenuKind::Item;
        run_item_action(window_, host_, row.action);
        EXPECT_EQ(calls(), std::vector<std::string>{row.call});
        EXPECT_FALSE(window_.item_subject);
        EXPECT_FALSE(window_.open_menu);
    }
    // A view-only item's history opens without editing.
    host_.recorded.calls.clear();
    subject_of_selected();
    window_.item_subject->flags.access = 0;
    run_item_action(window_, host_, ItemAction::History);
    EXPECT_EQ(calls(), std::vector<std::string>{"history a"});
}

TEST_F(RowActionRunnerTest, StaleOrRefusedSubjectsDoNothing) {
    // No subject.
    run_item_action(window_, host_, ItemAction::Edit);
    // Move while only managers may move: the menu stays open with its subject.
    subject_of_selected();
    window_.item_subject->flags.move_rule = 1;
    window_.open_menu = CommandMenuKind::Item;
    run_item_action(window_, host_, ItemAction::Move);
    EXPECT_TRUE(window_.item_subject);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Item);
    // A subject whose item left the list closes the menu and does nothing.
    window_.item_subject->item_id = vault::ItemId{};
    run_item_action(window_, host_, ItemAction::Edit);
    EXPECT_FALSE(window_.item_subject);
    EXPECT_FALSE(window_.open_menu);
    // Save the site without a site to save.
    subject_of_selected();
    run_item_action(window_, host_, ItemAction::SaveSiteAndFill);
    EXPECT_TRUE(calls().empty());
    subject_of_selected();
    window_.item_subject->site_to_save = vault::parse_url("https://shop.example.com/").value();
    run_item_action(window_, host_, ItemAction::SaveSiteAndFill);
    EXPECT_EQ(calls(), std::vector<std::string>{"save site a https://shop.example.com/"});
}

}  // namespace
}  // namespace vorlamen::command
