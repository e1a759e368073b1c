/*
 * Drives the command window's menus against a fake host and a fake clock, then checks the window's
 * state and the calls the host recorded. Each test starts with fresh objects. The functions under
 * test keep what they know in the shared window: which menu is open, which row is highlighted and
 * which entry or selection the menu acts on. A typical test opens a menu, moves or hovers, runs a
 * row and then reads that state back together with the last recorded call. Because the state
 * carries over between steps, a menu left open changes what the next open request does.
 */
#include "command/menus/command_menus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "command/entries/testing/plain_entries.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "tests/command/fake_list_host.h"

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;
using testing::FakeListHost;

// Logins "a" to "c" that the account manages, a favourite among them, and "t" in the trash.
class CommandMenusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<testing::PlainEntry> plain;
        for (const char* title : {"a", "b", "c", "t"}) {
            plain.push_back(testing::plain_entry(title));
            plain.back().fields.can_manage = true;
        }
        plain[1].fields.favorite = true;
        plain[3].fields.trashed = true;
        plain[3].fields.trashed_at = 0;
        // Entries keep the order of the titles, so index 0 of the list is "a" and index 1 is "b";
        // the tests take ids and subject indexes from it.
        list_ = testing::entry_list_of(plain);
        window_.entries = list_;
        // The rows must be rebuilt from the new entries before row_of can find "a" among them.
        host_.rebuild_list();
        window_.selected_index = row_of("a");
    }
    // Turns a title into its window row, which is not the same as its index in the entry list,
    // since rows without an entry also count and are skipped here. An unknown title fails the test
    // without stopping it and yields row 0.
    std::size_t row_of(std::string_view title) {
        for (std::size_t row = 0; row < window_rows(window_).size(); ++row) {
            if (const ListEntry* entry = row_entry(window_, row); entry && entry->title == title) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << title;
        return 0;
    }
    // Stands for the pointer entering or leaving a row. A delayed switch it starts waits on the
    // fake scheduler, so it happens only when a test advances the time.
    void hover(CommandMenuKind kind, std::size_t row, bool entered) {
        hover_menu_row(window_, host_, scheduler_, &owner_, kind, row, entered);
    }
    void add_spaces(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            SpaceRef space;
            space.name = "space " + std::to_string(i);
            // Counting from 1 gives each space its own id and keeps the first one from being all
            // zeros. The single byte holds for up to 255 spaces.
            space.id[0] = static_cast<std::uint8_t>(i + 1);
            window_.spaces.push_back(space);
        }
    }
    // The record grows through a whole test and is not cleared, so tests read its last element for
    // the latest call and compare sizes to show that nothing ran. Reading the last element needs
    // at least one call before it.
    const std::vector<std::string>& calls() const { return host_.recorded.calls; }

    // The order of these members matters: the context is built on the scheduler, and the host on
    // the window and the context, so each must be declared after what it uses.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    QObject owner_;
    CommandWindow window_;
    FakeListHost host_{window_, context_};
    std::shared_ptr<const EntryList> list_;
};

TEST_F(CommandMenusTest, TheSameButtonOpensAndClosesItsMenu) {
    show_menu(window_, host_, CommandMenuKind::Scope, false);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Scope);
    EXPECT_FALSE(window_.menu_highlight) << "a mouse click highlights nothing";
    show_menu(window_, host_, CommandMenuKind::Scope, false);
    EXPECT_FALSE(window_.open_menu);
    EXPECT_EQ(host_.focuses, 1) << "closing gives the search the focus";

    // The app-menu button closes a submenu and its app menu at once.
    show_menu(window_, host_, CommandMenuKind::App, true);
    EXPECT_EQ(window_.menu_highlight, 0u);
    // Running the transfer row replaces the open app menu with its submenu, so the request for the
    // app menu below arrives while another kind is open and must still close everything.
    run_menu_row(window_, host_, CommandMenuKind::App, transfer_row);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Transfer);
    show_menu(window_, host_, CommandMenuKind::App, false);
    EXPECT_FALSE(window_.open_menu);
}

TEST_F(CommandMenusTest, TheScopeMenuStartsAtTheScopeInForce) {
    add_spaces(5);
    // All, mine, shared with me, shared by me, five spaces, new space, archived, trash.
    ASSERT_EQ(scope_menu_rows(window_.spaces).size(), 12u);
    EXPECT_FALSE(scope_menu_rows(window_.spaces)[9]) << "the new-space row";
    EXPECT_EQ(menu_row_count(window_, CommandMenuKind::Scope), 12u);
    window_.scope = ListScope::OneSpace;
    // Four fixed scopes come before the spaces, so the space at index 1 is row 4 + 1 = 5, the
    // highlight expected below.
    window_.scope_space = window_.spaces[1].id;
    show_menu(window_, host_, CommandMenuKind::Scope, true);
    EXPECT_EQ(window_.menu_highlight, 5u);
    // Without this close, the next request for the same kind would shut the menu instead of
    // opening it afresh.
    close_open_menu(window_, host_);

    // Opened by the mouse: the first Down moves from the scope in force.
    show_menu(window_, host_, CommandMenuKind::Scope, false);
    move_menu_highlight(window_, host_, +1);
    EXPECT_EQ(window_.menu_highlight, 6u);
    close_open_menu(window_, host_);

    window_.scope = ListScope::All;
    show_menu(window_, host_, CommandMenuKind::Scope, false);
    // The scope in force is row 0 of 12, so one step up lands on row 11 and one step down from
    // there returns to 0.
    move_menu_highlight(window_, host_, -1);
    EXPECT_EQ(window_.menu_highlight, 11u) << "up on row 0 wraps";
    move_menu_highlight(window_, host_, +1);
    EXPECT_EQ(window_.menu_highlight, 0u) << "down on the last wraps";
}

TEST_F(CommandMenusTest, ScopeRowsChooseAScopeOrOpenTheNewSpaceWindow) {
    add_spaces(1);
    show_menu(window_, host_, CommandMenuKind::Scope, true);
    // All, mine, shared with me, shared by me, the space, new space.
    run_menu_row(window_, host_, CommandMenuKind::Scope, 5);
    EXPECT_EQ(calls().back(), "target 8");
    EXPECT_EQ(window_.scope, ListScope::All) << "the new-space row keeps the scope";
    EXPECT_FALSE(window_.open_menu);

    // Running the new-space row closed the menu, so this request opens it again.
    show_menu(window_, host_, CommandMenuKind::Scope, true);
    run_menu_row(window_, host_, CommandMenuKind::Scope, 4);
    EXPECT_EQ(window_.scope, ListScope::OneSpace);
    EXPECT_EQ(window_.scope_space, window_.spaces[0].id);
    EXPECT_FALSE(window_.open_menu);
}

TEST_F(CommandMenusTest, AppRowsRunTheirTargetsAndLockLeavesTheFocusAlone) {
    struct Row {
        CommandMenuKind kind;
        std::size_t row;
        std::string call;
    };
    // App rows 2 and 4 are left out because they open submenus, and row 5 is run on its own below
    // because its effect on the focus is checked too.
    const std::vector<Row> rows = {
        {CommandMenuKind::App, 0, "target 0"},       {CommandMenuKind::App, 1, "target 1"},
        {CommandMenuKind::App, 3, "target 2"},       {CommandMenuKind::LearnMore, 0, "target 3"},
        {CommandMenuKind::LearnMore, 1, "target 4"}, {CommandMenuKind::LearnMore, 2, "target 5"},
        {CommandMenuKind::Transfer, 0, "target 6"},  {CommandMenuKind::Transfer, 1, "target 7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        // Each run closes the menu, so it is set open again for every row; setting the field
        // directly avoids the open-or-close toggle of show_menu.
        window_.open_menu = row.kind;
        run_menu_row(window_, host_, row.kind, row.row);
        EXPECT_EQ(calls().back(), row.call);
        EXPECT_FALSE(window_.open_menu);
    }
    const int focuses = host_.focuses;
    window_.open_menu = CommandMenuKind::App;
    run_menu_row(window_, host_, CommandMenuKind::App, 5);
    EXPECT_EQ(calls().back(), "target 9");
    EXPECT_FALSE(window_.open_menu);
    EXPECT_EQ(host_.focuses, focuses);

    // Rows past a menu's end run nothing.
    const std::size_t before = calls().size();
    // A menu is left open on purpose: a row past the end must return before the step that closes
    // the menu, not merely skip the call.
    window_.open_menu = CommandMenuKind::LearnMore;
    run_menu_row(window_, host_, CommandMenuKind::LearnMore, 3);
    run_menu_row(window_, host_, CommandMenuKind::App, 6);
    EXPECT_EQ(calls().size(), before);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::LearnMore);
}

TEST_F(CommandMenusTest, EnterOnASubmenuRowHighlightsItsFirstRowAndEscapeComesBack) {
    show_menu(window_, host_, CommandMenuKind::App, true);
    // confirm_menu_row takes no row of its own; it acts on the open menu and this highlight.
    window_.menu_highlight = transfer_row;
    confirm_menu_row(window_, host_);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Transfer);
    EXPECT_EQ(window_.menu_highlight, 0u) << "\"Import…\"";
    // Dismissing goes back one level at a time and puts the highlight on the row that led into the
    // submenu; only the second dismissal closes the menu.
    dismiss_menu(window_, host_);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::App);
    EXPECT_EQ(window_.menu_highlight, transfer_row);
    dismiss_menu(window_, host_);
    EXPECT_FALSE(window_.open_menu);
    EXPECT_GE(host_.focuses, 1);

    // A click on a submenu row opens it without a highlight.
    show_menu(window_, host_, CommandMenuKind::App, false);
    run_menu_row(window_, host_, CommandMenuKind::App, learn_more_row);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::LearnMore);
    EXPECT_FALSE(window_.menu_highlight);
    // Enter with nothing highlighted runs nothing.
    confirm_menu_row(window_, host_);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::LearnMore);
}

TEST_F(CommandMenusTest, ThePointerSwitchesBackFromASubmenuAfterItsRest) {
    show_menu(window_, host_, CommandMenuKind::App, false);
    // With no submenu open there is nothing to switch away from, so this one opens without the
    // rest.
    hover(CommandMenuKind::App, learn_more_row, true);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::LearnMore) << "at once";
    hover(CommandMenuKind::App, learn_more_row, false);

    // Resting on "Send feedback" closes the submenu with that row highlighted.
    hover(CommandMenuKind::App, 3, true);
    // The rest is 250 ms: at 249 the submenu must still stand, and the one millisecond more closes
    // it.
    scheduler_.advance(249ms);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::LearnMore);
    scheduler_.advance(1ms);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::App);
    EXPECT_EQ(window_.menu_highlight, 3u);

    // Back on the parent row within the rest keeps the submenu.
    hover(CommandMenuKind::App, learn_more_row, true);
    ASSERT_EQ(window_.open_menu, CommandMenuKind::LearnMore);
    hover(CommandMenuKind::App, 3, true);
    scheduler_.advance(100ms);
    hover(CommandMenuKind::App, 3, false);
    hover(CommandMenuKind::App, learn_more_row, true);
    // Far longer than the 250 ms rest, so a switch that survived the pointer's return would show
    // itself here.
    scheduler_.advance(1s);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::LearnMore);

    // Resting on "Transfer data" switches to its submenu.
    hover(CommandMenuKind::App, transfer_row, true);
    scheduler_.advance(250ms);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Transfer);

    // A keyboard move drops a pending switch.
    hover(CommandMenuKind::App, 0, true);
    move_menu_highlight(window_, host_, +1);
    scheduler_.advance(1s);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Transfer);

    // The submenu's own rows highlight and unhighlight; rows of a closed menu do nothing.
    hover(CommandMenuKind::Transfer, 1, true);
    EXPECT_EQ(window_.menu_highlight, 1u);
    // Leaving a row clears the highlight only if it is still on that row. Here row 1 was entered
    // before row 0 was left, and the late leave must not wipe the newer highlight.
    hover(CommandMenuKind::Transfer, 0, false);
    EXPECT_EQ(window_.menu_highlight, 1u);
    hover(CommandMenuKind::Transfer, 1, false);
    EXPECT_FALSE(window_.menu_highlight);
    hover(CommandMenuKind::Scope, 0, true);
    EXPECT_FALSE(window_.menu_highlight);
}

TEST_F(CommandMenusTest, TheItemMenuActsOnTheSelectedEntry) {
    open_item_menu(window_, host_, true);
    ASSERT_EQ(window_.open_menu, CommandMenuKind::Item);
    ASSERT_TRUE(window_.item_subject);
    EXPECT_EQ(window_.item_subject->item_id, (*list_)[0].id);
    EXPECT_EQ(window_.menu_highlight, 0u);
    // Edit, favourite, share, move, history, archive, trash for a managed live login.
    const std::size_t rows = menu_row_count(window_, CommandMenuKind::Item);
    ASSERT_GT(rows, 0u);
    // Counting from the end reaches the trash row without fixing how many rows come before it.
    window_.menu_highlight = rows - 1;
    confirm_menu_row(window_, host_);
    EXPECT_EQ(calls().back(), "trash a");
    EXPECT_FALSE(window_.open_menu);
    EXPECT_FALSE(window_.item_subject) << "the subject lives as long as its menu";

    // Open: the same request closes it.
    open_item_menu(window_, host_, false);
    open_item_menu(window_, host_, false);
    EXPECT_FALSE(window_.open_menu);
    // A quick action row has no item menu.
    window_.selected_index = 0;
    while (row_entry(window_, window_.selected_index) != nullptr) {
        ++window_.selected_index;
    }
    // Makes sure the search stopped at a real row without an entry and did not run past the last
    // one.
    ASSERT_LT(window_.selected_index, window_rows(window_).size());
    open_item_menu(window_, host_, false);
    EXPECT_FALSE(window_.open_menu);
}

TEST_F(CommandMenusTest, OpenActionsPicksTheBulkMenuForSeveralEntriesOutsideTheTrash) {
    SelectionSummary summary;
    // The host answers with this prepared summary rather than working one out. It names no entries
    // to edit and allows no move, so those two rows are missing and favourite becomes row 0.
    summary.entry_indexes = {0, 2};
    summary.favorite_ids = {(*list_)[0].id, (*list_)[2].id};
    summary.any_managed = true;
    summary.all_archived = ArchiveState::SomeNot;
    host_.recorded.summary = summary;

    // One selected: the item menu.
    open_actions(window_, host_);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Item);
    close_open_menu(window_, host_);

    select_row(window_, host_, row_of("c"), {.secondary = true});
    open_actions(window_, host_);
    ASSERT_EQ(window_.open_menu, CommandMenuKind::Bulk);
    // Favourite, archive, trash.
    EXPECT_EQ(menu_row_count(window_, CommandMenuKind::Bulk), 3u);
    run_menu_row(window_, host_, CommandMenuKind::Bulk, 0);
    EXPECT_EQ(calls().back(), "favorite many 2 on");
    EXPECT_FALSE(window_.bulk_subject);

    // Nothing offered: no menu.
    host_.recorded.summary = SelectionSummary{};
    open_bulk_menu(window_, host_, true);
    EXPECT_FALSE(window_.open_menu);
}

TEST_F(CommandMenusTest, BulkActionsHandTheSubjectOn) {
    SelectionSummary summary;
    summary.entry_indexes = {0, 1};
    summary.edit_ids = {(*list_)[0].id};
    summary.favorite_ids = {(*list_)[0].id, (*list_)[1].id};
    // As every entry is already a favourite, the favourite action turns it off for both, where the
    // test above, without this flag, turns it on.
    summary.all_favorite = true;
    summary.any_move = true;
    const struct {
        BulkAction action;
        std::string call;
    } rows[] = {
        {BulkAction::BulkEdit, "bulk edit 1"},
        {BulkAction::BulkFavorite, "favorite many 2 off"},
        {BulkAction::BulkArchive, "archive a b"},
        {BulkAction::BulkTrash, "trash a b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        window_.open_menu = CommandMenuKind::Bulk;
        // The action reads the subject stored in the window, and running it closes the menu, so
        // both are set again for each pass.
        window_.bulk_subject = summary;
        run_bulk_action(window_, host_, row.action);
        EXPECT_EQ(calls().back(), row.call);
        EXPECT_FALSE(window_.open_menu);
    }
    // A move none of the selection may make keeps the menu.
    const std::size_t before = calls().size();
    window_.open_menu = CommandMenuKind::Bulk;
    window_.bulk_subject = summary;
    // The summary allows moves in general but lists no ids to move, so nothing is called.
    run_bulk_action(window_, host_, BulkAction::BulkMove);
    EXPECT_EQ(calls().size(), before);
    EXPECT_EQ(window_.open_menu, CommandMenuKind::Bulk);
    // The refused move must have kept the subject as well as the menu, since it is changed in
    // place here; with one id listed the same action goes through.
    window_.bulk_subject->move_ids = {(*list_)[0].id};
    run_bulk_action(window_, host_, BulkAction::BulkMove);
    EXPECT_EQ(calls().back(), "move many 1");
}

}  // namespace
}  // namespace vorlamen::command
