/*
 * Drives the selection, search and dismissal logic of the command window without drawing a list.
 * Tests set fields of a CommandWindow, call the free functions under test with it and a
 * FakeListHost, then read back the window's state and what the host recorded. The window's rows
 * come from a rebuild, so a change of entries or scope made directly on the window needs
 * host_.rebuild_list() before rows are read. Row indexes count the quick actions as well as the
 * entries, which is why the first entry is row 2 in the home list and row 0 in the trash.
 */
#include "command/list/list_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/globals/code_links.h"
#include "command/entries/testing/plain_entries.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "tests/command/fake_list_host.h"

namespace vorlamen::command {
namespace {

using testing::FakeListHost;

// row_name looks up entry indexes in list_, so list_ and window_.entries must be the same list. A
// test that replaces one has to replace the other and rebuild.
class ListSelectionTest : public ::testing::Test {
  protected:
    // Five logins, "a" to "e", tagged "work" (the first three) and "World".
    void SetUp() override {
        std::vector<testing::PlainEntry> plain;
        for (const char* title : {"a", "b", "c", "d", "e"}) {
            plain.push_back(testing::plain_entry(title));
        }
        plain[0].tags = {"work"};
        plain[1].tags = {"work"};
        plain[2].tags = {"work", "World"};
        // "e" is trashed, so it is missing from the home list and is the one row of the trash.
        plain[4].fields.trashed = true;
        plain[4].fields.trashed_at = 0;
        list_ = testing::entry_list_of(plain);
        window_.entries = list_;
        host_.rebuild_list();
        // The rebuild above has been counted; tests start from zero.
        host_.rebuilds = 0;
    }

    // Gives tests one text per row: "quick N" for an action, the title for an entry and "-" past
    // the end, so that a missing row shows up as a failed comparison and not as an out-of-range
    // read.
    std::string row_name(std::size_t row) const {
        const std::span<const ListRow> rows = window_rows(window_);
        if (row >= rows.size()) {
            return "-";
        }
        if (rows[row].quick_action) {
            return "quick " + std::to_string(static_cast<int>(rows[row].action));
        }
        return std::string((*list_)[rows[row].entry].title);
    }
    // Goes through clamped_selection, so an index past the end reads as a real row; tests that
    // care about the raw index read selected_index.
    std::string selected() const { return row_name(clamped_selection(window_)); }
    // Walks the rows, so the titles come in list order whatever the order of the clicks. A
    // selected entry that has no row in the current list is left out.
    std::vector<std::string> multi() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < window_rows(window_).size(); ++i) {
            const ListEntry* entry = row_entry(window_, i);
            if (entry != nullptr && window_.multi_selection.contains(entry->id)) {
                out.emplace_back(entry->title);
            }
        }
        return out;
    }
    void set_scope(ListScope scope) {
        window_.scope = scope;
        host_.rebuild_list();
    }
    // Takes the same path as an edit of the search field, including the opening of the tag picker.
    // It does not set host_.shown_text itself.
    void type(const char* text) { on_search_input(window_, host_, QString::fromUtf8(text)); }

    // The declaration order matters: context_ is built from scheduler_, and host_ from window_ and
    // context_. Members are destroyed in reverse, so host_ goes before what it was given.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    CommandWindow window_;
    FakeListHost host_{window_, context_};
    std::shared_ptr<const EntryList> list_;
};

TEST_F(ListSelectionTest, TheHomeListStartsWithTheActions) {
    // Actions (new item, generator), then the scope's entries.
    EXPECT_EQ(row_name(0), "quick 0");
    EXPECT_EQ(row_name(1), "quick 1");
    EXPECT_EQ(row_name(2), "a");
    EXPECT_EQ(row_name(5), "d");
    // "a" to "d" take rows 2 to 5, and the trashed "e" gets none.
    EXPECT_EQ(row_name(6), "-");
}

TEST_F(ListSelectionTest, SelectNextAndPreviousWrap) {
    window_.selected_index = 5;
    move_selection(window_, host_, +1);
    EXPECT_EQ(window_.selected_index, 0u);
    move_selection(window_, host_, -1);
    EXPECT_EQ(window_.selected_index, 5u);
    // An index left past the end after a rebuild counts as the last row.
    window_.selected_index = 99;
    // 99 is first taken as 5, the last row, and the step of -1 then gives 4.
    move_selection(window_, host_, -1);
    EXPECT_EQ(window_.selected_index, 4u);
    EXPECT_EQ(window_.list_scroll.offset, 0.0);
}

TEST_F(ListSelectionTest, TheArrowsMoveAnOpenPickersHighlight) {
    // "#wo" matches both "work" and "World", as case is ignored. The word before it plays no part
    // in the match.
    type("mail #wo");
    ASSERT_TRUE(window_.picker.has_value());
    const std::size_t n = window_.picker->size();
    ASSERT_EQ(n, 2u);
    window_.selected_index = 3;
    move_selection(window_, host_, -1);
    // The highlight wraps like the rows do: up from choice 0 of two gives 1, and down from 1 gives
    // 0. The row selection below stays at 3 meanwhile.
    EXPECT_EQ(window_.picker_highlight, 1u);
    move_selection(window_, host_, +1);
    EXPECT_EQ(window_.picker_highlight, 0u);
    EXPECT_EQ(window_.selected_index, 3u);
}

TEST_F(ListSelectionTest, ExtendSkipsQuickActionsAndWraps) {
    window_.selected_index = 1;
    // The last argument is a direction: 1 walks down, 0 walks up, and other values are ignored.
    extend_selection(window_, host_, 1);
    EXPECT_EQ(window_.selected_index, 1u) << "nothing from a quick action";
    EXPECT_FALSE(window_.range_anchor);
    window_.selected_index = 4;
    extend_selection(window_, host_, 1);
    EXPECT_EQ(selected(), "d");
    // The row where the walk began becomes the anchor and stays there while the range is rebuilt
    // around it at each step.
    EXPECT_EQ(window_.range_anchor, std::optional<std::size_t>(4));
    EXPECT_EQ(multi(), (std::vector<std::string>{"c", "d"}));
    // Past the last entry the walk wraps over the actions to the first entry row.
    extend_selection(window_, host_, 1);
    // From row 5 the walk passes rows 0 and 1 and lands on row 2. The range then runs from 2 to
    // the anchor at 4, so "d" drops out.
    EXPECT_EQ(selected(), "a");
    EXPECT_EQ(multi(), (std::vector<std::string>{"a", "b", "c"}));
    extend_selection(window_, host_, 0);
    // Up from row 2 it passes the actions again and wraps to row 5, which makes the range 4 to 5.
    EXPECT_EQ(selected(), "d");
    for (const std::uint8_t bad : {std::uint8_t{2}, std::uint8_t{255}}) {
        extend_selection(window_, host_, bad);
        EXPECT_EQ(selected(), "d");
    }
}

TEST_F(ListSelectionTest, JumpsAndPages) {
    window_.multi_selection.insert((*list_)[0].id);
    // The last argument is the target: 0 is the first row, 1 the last, 2 a page up and 3 a page
    // down. The flag before it makes the jump depend on an empty search text. The result tells
    // whether the key was used up, not whether the selection moved.
    EXPECT_TRUE(jump_selection(window_, host_, false, 1));
    EXPECT_EQ(window_.selected_index, 5u);
    // A jump drops the multi-selection.
    EXPECT_TRUE(window_.multi_selection.empty());
    EXPECT_TRUE(jump_selection(window_, host_, true, 0));
    EXPECT_EQ(window_.selected_index, 0u);
    // A page is seven rows at 540 px: longer than this list.
    EXPECT_TRUE(jump_selection(window_, host_, false, 3));
    // Pages stop at the ends and do not wrap: 0 + 7 is cut to 5, and 5 - 7 below to 0.
    EXPECT_EQ(window_.selected_index, 5u);
    EXPECT_TRUE(jump_selection(window_, host_, false, 2));
    EXPECT_EQ(window_.selected_index, 0u);
    // "home" with text moves the caret; "ctrl-home" selects row 0 whatever the text.
    type("a");
    window_.selected_index = 1;
    EXPECT_FALSE(jump_selection(window_, host_, true, 0));
    EXPECT_EQ(window_.selected_index, 1u);
    EXPECT_TRUE(jump_selection(window_, host_, false, 0));
    EXPECT_EQ(window_.selected_index, 0u);
    EXPECT_TRUE(jump_selection(window_, host_, false, 7)) << "an unknown target does nothing";
}

TEST_F(ListSelectionTest, PageDownFromTheTopOfALongList) {
    std::vector<testing::PlainEntry> plain;
    for (int i = 0; i < 40; ++i) {
        // Counting from 100 gives all titles three digits, so sorting by title would keep them in
        // numeric order.
        plain.push_back(testing::plain_entry("item " + std::to_string(100 + i)));
    }
    list_ = testing::entry_list_of(plain);
    window_.entries = list_;
    window_.scope = ListScope::Mine;
    host_.rebuild_list();
    // The offsets expected below depend on this height, so it is set before the first jump.
    window_.list_scroll.viewport = 540;
    jump_selection(window_, host_, false, 3);
    EXPECT_EQ(window_.selected_index, 7u);
    // The list scrolls just far enough to show the selected row. One row further down adds one row
    // height: 20 + 44 = 64.
    EXPECT_EQ(window_.list_scroll.offset, 20.0);
    move_selection(window_, host_, +1);
    EXPECT_EQ(window_.list_scroll.offset, 64.0);
    jump_selection(window_, host_, false, 0);
    EXPECT_EQ(window_.list_scroll.offset, 0.0);
}

TEST_F(ListSelectionTest, ClicksSelectRangeAndToggle) {
    window_.selected_index = 2;
    // The first toggling click also takes in the row that was selected before it, so "a" joins "c"
    // although only row 4 was clicked.
    select_row(window_, host_, 4, {.secondary = true});
    EXPECT_EQ(multi(), (std::vector<std::string>{"a", "c"}));
    // Clicking a chosen row again takes it out.
    select_row(window_, host_, 2, {.secondary = true});
    EXPECT_EQ(multi(), (std::vector<std::string>{"c"}));
    // A plain click clears the multi-selection.
    select_row(window_, host_, 3, {});
    EXPECT_TRUE(window_.multi_selection.empty());
    EXPECT_FALSE(window_.range_anchor);
    // Shift without an anchor ranges from the selected row.
    select_row(window_, host_, 5, {.shift = true});
    EXPECT_EQ(multi(), (std::vector<std::string>{"b", "c", "d"}));
    // The anchor stays at row 3, so the next shift click ranges from there and not from row 5.
    // Rows 0 to 3 then give "a" and "b", and the earlier "c" and "d" are dropped.
    EXPECT_EQ(window_.range_anchor, std::optional<std::size_t>(3));
    // A range over the actions keeps only items.
    select_row(window_, host_, 0, {.shift = true});
    EXPECT_EQ(multi(), (std::vector<std::string>{"a", "b"}));
    // Single clicks change the selection and run nothing.
    EXPECT_TRUE(host_.recorded.calls.empty());
}

TEST_F(ListSelectionTest, DoubleClicksAndRightReachTheirCallouts) {
    select_row(window_, host_, 3, {.mouse_clicks = 2});
    select_row(window_, host_, 0, {.mouse_clicks = 2});
    // A shift double click does not confirm, nor does a click made with the keyboard.
    select_row(window_, host_, 4, {.shift = true, .mouse_clicks = 2});
    // Neither of these two clicks confirms, but row 4 is left selected, which is why Right opens
    // "c" below.
    select_row(window_, host_, 4, {.mouse_clicks = 0});
    EXPECT_TRUE(on_search_key_down(window_, host_, SearchFieldKey::Right, false, true));
    // Right opens the entry with the flags false and true. With the other two pairs tried here it
    // returns false and nothing is recorded.
    EXPECT_FALSE(on_search_key_down(window_, host_, SearchFieldKey::Right, false, false));
    EXPECT_FALSE(on_search_key_down(window_, host_, SearchFieldKey::Right, true, true));
    EXPECT_EQ(host_.recorded.calls, (std::vector<std::string>{"fill b", "quick 0", "open c"}));
}

TEST_F(ListSelectionTest, TheTrashRestoresOnConfirm) {
    set_scope(ListScope::Trash);
    // The trash has no quick actions, so row 0 is "e". Confirming there restores the entry where
    // the home list would fill it.
    window_.selected_index = 0;
    confirm(window_, host_);
    EXPECT_EQ(host_.recorded.calls, (std::vector<std::string>{"restore e"}));
}

TEST_F(ListSelectionTest, ConfirmTakesThePromptsFirst) {
    window_.purge_prompt = PurgePrompt{(*list_)[0].id, "a"};
    confirm(window_, host_);
    // Cleared by hand so that the second confirm can meet only the trash prompt.
    window_.purge_prompt.reset();
    window_.trash_prompt = TrashPrompt{{(*list_)[0].id, (*list_)[1].id}, "a"};
    confirm(window_, host_);
    EXPECT_EQ(host_.trash_confirmed, 2u);
    // An open prompt takes the confirm, so the row selected beneath it is neither filled nor run.
    EXPECT_TRUE(host_.recorded.calls.empty());
}

TEST_F(ListSelectionTest, ChooseSpaceByNumber) {
    window_.spaces = {{"Family", vault::IdBytes{1}}};
    window_.open_menu = CommandMenuKind::Scope;
    // Choosing a scope also closes the scope menu.
    choose_scope_by_number(window_, host_, 9);
    EXPECT_EQ(window_.scope, ListScope::Trash);
    EXPECT_FALSE(window_.open_menu);
    // The spaces are numbered from 4, so 4 is "Family", the first one.
    choose_scope_by_number(window_, host_, 4);
    EXPECT_EQ(window_.scope, ListScope::OneSpace);
    EXPECT_EQ(window_.scope_space, (vault::IdBytes{1}));
    window_.scope = ListScope::Mine;
    // With a single space 5 names nothing, and 10 and 255 lie beyond the last number. The scope
    // stays as it was for all three.
    for (const std::uint8_t n : {std::uint8_t{5}, std::uint8_t{10}, std::uint8_t{255}}) {
        choose_scope_by_number(window_, host_, n);
        EXPECT_EQ(window_.scope, ListScope::Mine);
    }
    // Only the first four spaces are numbered.
    std::vector<SpaceRef> spaces(6);
    const std::vector<ScopeChoice> entries = scope_menu_entries(spaces);
    // Six spaces plus six fixed choices. The spaces sit at indexes 4 to 9 and the first four take
    // the numbers 4 to 7; the two after them have none, so the choice at index 10 goes on with 8.
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries[7].number, std::optional<std::uint8_t>(7));
    EXPECT_EQ(entries[8].number, std::nullopt);
    EXPECT_EQ(entries[10].number, std::optional<std::uint8_t>(8));
}

TEST_F(ListSelectionTest, ActionsOnTheSelection) {
    window_.selected_index = 2;
    // Row 2 is already selected, so the two toggling clicks give three chosen entries: "a", "b"
    // and "c".
    for (const std::size_t row : {3u, 4u}) {
        select_row(window_, host_, row, {.secondary = true});
    }
    ASSERT_EQ(window_.multi_selection.size(), 3u);
    const vault::ItemId a = (*list_)[0].id;
    const vault::ItemId b = (*list_)[1].id;
    const vault::ItemId c = (*list_)[2].id;
    SelectionSummary editable;
    editable.entry_indexes = {0, 1, 2};
    // Fewer editable ids than entries, so the count in the recorded call shows which id list was
    // used.
    editable.edit_ids = {a};
    editable.favorite_ids = {a, b, c};
    SelectionSummary all_favorite = editable;
    all_favorite.all_favorite = true;
    // View-only items: the marks are offered, editing is not.
    SelectionSummary view_only;
    view_only.entry_indexes = {0, 1};
    view_only.favorite_ids = {a, b};
    struct Case {
        const char* name;
        std::optional<SelectionSummary> summary;
        ItemAction action;
        std::vector<std::string> calls;
    };
    // The number in a call is the size of the id list handed over: three favourite ids give
    // "favorite many 3", one editable id gives "bulk edit 1". The favourite mark is switched on
    // unless all of the chosen entries already have it.
    const std::vector<Case> cases{
        {"share is never bulk", editable, ItemAction::Share, {}},
        {"no summary", std::nullopt, ItemAction::Edit, {}},
        {"favourite on", editable, ItemAction::ToggleFavorite, {"favorite many 3 on"}},
        {"favourite off", all_favorite, ItemAction::ToggleFavorite, {"favorite many 3 off"}},
        {"edit takes the editable ids", editable, ItemAction::Edit, {"bulk edit 1"}},
        {"no bulk edit offered", view_only, ItemAction::Edit, {}},
        {"view-only favourite", view_only, ItemAction::ToggleFavorite, {"favorite many 2 on"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        host_.recorded.calls.clear();
        // The summary comes from the host, so each case can offer different actions for the same
        // chosen rows.
        host_.recorded.summary = test.summary;
        // Without the reset a subject stored by an earlier case would still be there in a case
        // that runs nothing.
        window_.bulk_subject.reset();
        run_action_on_selection(window_, host_, test.action);
        EXPECT_EQ(host_.recorded.calls, test.calls);
        EXPECT_EQ(window_.bulk_subject.has_value(), !test.calls.empty())
            << "the subject is stored only when the action runs";
    }

    host_.recorded.calls.clear();
    // The plain click empties the multi-selection, so the action now goes to the single entry "a".
    select_row(window_, host_, 2, {});
    run_action_on_selection(window_, host_, ItemAction::Edit);
    window_.trash_prompt = TrashPrompt{};
    // With a trash prompt open the action is ignored, so one call is recorded and not two.
    run_action_on_selection(window_, host_, ItemAction::Edit);
    EXPECT_EQ(host_.recorded.calls, (std::vector<std::string>{"item 1 a"}));
}

TEST_F(ListSelectionTest, PickingATagLeavesTheWordsBefore) {
    type("mail #wo");
    ASSERT_TRUE(window_.picker.has_value());
    EXPECT_EQ((*window_.picker)[0].tag, "work");
    EXPECT_TRUE(pick_choice(window_, host_, 0));
    // Only the "#wo" part is cut; the space before it stays. The host is given the new text too,
    // so that the visible field matches search_text.
    EXPECT_EQ(window_.search_text, QStringLiteral("mail "));
    EXPECT_EQ(host_.shown_text, QStringLiteral("mail "));
    EXPECT_EQ(window_.tag_filters, (std::vector<QString>{QStringLiteral("work")}));
    EXPECT_FALSE(pick_choice(window_, host_, 0)) << "the picker closed";
    type("#wo");
    ASSERT_TRUE(window_.picker.has_value());
    // An index past the last choice picks nothing and leaves the picker open for the next call.
    EXPECT_FALSE(pick_choice(window_, host_, 5));
    // "work" is already a filter and is no longer offered, so choice 0 is now "World".
    EXPECT_TRUE(pick_choice(window_, host_, 0));
    EXPECT_EQ(window_.search_text, QString());
    EXPECT_EQ(window_.tag_filters,
              (std::vector<QString>{QStringLiteral("work"), QStringLiteral("World")}));
}

TEST_F(ListSelectionTest, ChipsGoNewestFirst) {
    // 0 is a set filter here, so the checks below ask has_value() and not whether the value is
    // zero.
    window_.kind_filter = 0;
    window_.tag_filters = {QStringLiteral("work"), QStringLiteral("World")};
    EXPECT_FALSE(on_search_key_down(window_, host_, SearchFieldKey::Backspace, true, true));
    // Tags go before the kind: "World", then "work", then the kind filter, one for each key press.
    EXPECT_TRUE(on_search_key_down(window_, host_, SearchFieldKey::Backspace, false, true));
    EXPECT_EQ(window_.tag_filters, (std::vector<QString>{QStringLiteral("work")}));
    EXPECT_TRUE(on_search_key_down(window_, host_, SearchFieldKey::Backspace, false, true));
    EXPECT_TRUE(window_.tag_filters.empty());
    EXPECT_TRUE(window_.kind_filter.has_value());
    EXPECT_TRUE(on_search_key_down(window_, host_, SearchFieldKey::Backspace, false, true));
    EXPECT_FALSE(window_.kind_filter.has_value());
    EXPECT_FALSE(on_search_key_down(window_, host_, SearchFieldKey::Backspace, false, true));
    // The three presses that removed a chip each returned the focus to the search field; the two
    // that returned false did not.
    EXPECT_EQ(host_.focuses, 3);
    // With text the key goes on to the field.
    window_.tag_filters = {QStringLiteral("work")};
    type("x");
    EXPECT_FALSE(on_search_key_down(window_, host_, SearchFieldKey::Backspace, false, true));
    // The chip handlers: removing a tag keeps the others' order.
    window_.tag_filters = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    remove_tag_filter(window_, host_, QStringLiteral("b"));
    EXPECT_EQ(window_.tag_filters,
              (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    const int rebuilds = host_.rebuilds;
    // Tags are compared with their case, so "B" does not remove a "b". No kind filter is set
    // either, so neither call may rebuild.
    remove_tag_filter(window_, host_, QStringLiteral("B"));
    clear_kind_filter(window_, host_);
    EXPECT_EQ(host_.rebuilds, rebuilds) << "nothing removed, nothing rebuilt";
}

TEST_F(ListSelectionTest, EscapeUndoesOneThingAtATime) {
    window_.scope = ListScope::Mine;
    window_.kind_filter = 0;
    type("b #wo");
    ASSERT_TRUE(window_.picker.has_value());
    window_.multi_selection.insert((*list_)[0].id);
    window_.range_anchor = 2;
    host_.side_panel_open = true;
    const int focuses = host_.focuses;
    struct Step {
        const char* name;
        bool multi;
        bool picker;
        bool text;
        bool chips;
        ListScope scope;
        int hides;
    };
    // The flags give what is still there after the step, so from one line to the next one thing is
    // gone. "chips" is checked through kind_filter alone, as no tag filter is set.
    const Step steps[] = {
        {"the side panel", true, true, true, true, ListScope::Mine, 0},
        {"the selection", false, true, true, true, ListScope::Mine, 0},
        {"the picker", false, false, true, true, ListScope::Mine, 0},
        {"the text", false, false, false, true, ListScope::Mine, 0},
        {"the chips", false, false, false, false, ListScope::Mine, 0},
        {"the scope", false, false, false, false, ListScope::All, 0},
        {"hide", false, false, false, false, ListScope::All, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        dismiss_step(window_, host_);
        EXPECT_EQ(!window_.multi_selection.empty(), step.multi);
        if (std::string(step.name) == "the side panel") {
            EXPECT_FALSE(host_.side_panel_open);
            EXPECT_EQ(host_.focuses, focuses + 1) << "the search field has the focus back";
            EXPECT_TRUE(window_.range_anchor) << "nothing else is undone";
            // The anchor is still set after this step, so the checks below would fail; they hold
            // from the next step on, where it goes together with the multi-selection.
            continue;
        }
        EXPECT_FALSE(window_.range_anchor);
        EXPECT_EQ(window_.picker.has_value(), step.picker);
        EXPECT_EQ(!window_.search_text.isEmpty(), step.text);
        EXPECT_EQ(window_.kind_filter.has_value(), step.chips);
        EXPECT_EQ(window_.scope, step.scope);
        EXPECT_EQ(host_.hides, step.hides);
        if (std::string(step.name) == "the picker") {
            EXPECT_TRUE(window_.picker_dismissed);
            // Rebuilds keep the dismissed picker closed until the text changes.
            host_.rebuild_list();
            EXPECT_FALSE(window_.picker.has_value());
        }
    }
}

TEST_F(ListSelectionTest, EscapeDropsAWaitingCodeLinkThenHides) {
    auto totp = vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                        vault::TotpAlgorithm::SHA1, 6, 30);
    ASSERT_TRUE(totp.has_value());
    // The link is stored through context_, the same context host_ was built with, which is how
    // code_link_waiting() can see it.
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString("Acme"), {}, std::move(*totp)});
    window_.kind_filter = 0;
    // One step both drops the link and hides the window. The kind filter would otherwise have been
    // the next thing undone.
    dismiss_step(window_, host_);
    EXPECT_EQ(host_.hides, 1);
    EXPECT_FALSE(host_.code_link_waiting());
    EXPECT_TRUE(window_.kind_filter.has_value()) << "the chips stay for the next time";
}

TEST_F(ListSelectionTest, TypingWhiteSpaceOnlyClears) {
    window_.selected_index = 4;
    window_.list_scroll.offset = 30;
    // Stands for white space the user sees in the field; search_text alone being empty would not
    // show that the field was cleared as well.
    host_.shown_text = QStringLiteral("typed");
    type(" \t ");
    EXPECT_TRUE(window_.search_text.isEmpty());
    EXPECT_TRUE(host_.shown_text.isEmpty()) << "the field itself is cleared";
    // The selection goes to the first entry and not to the quick action at row 0.
    EXPECT_EQ(window_.selected_index, 2u) << "the first entry row";
    EXPECT_EQ(window_.list_scroll.offset, 0.0);
    const QString paste(100'000, QChar('x'));
    on_search_input(window_, host_, paste);
    // Long text is kept whole. It matches no title, and the quick actions are not listed either,
    // so no row is left.
    EXPECT_EQ(window_.search_text.size(), 100'000);
    EXPECT_EQ(window_rows(window_).size(), 0u);
}

// The taller bottom (list padding and scrollbar) follows the notices drawn under the list and
// the spare-key status, not those at its top.
TEST(BottomNotices, FollowTheBannerKindsAndTheSpareKeyStatus) {
    struct Case {
        const char* name;
        std::vector<Notice> notices;
        bool spare_key_status;
        bool shows;
    };
    // The recovery and received notices are drawn under the list, the invitation and the backup
    // request at its top. The mixed case makes sure that the whole list of notices is looked
    // through, not just the first. The last case needs no notice at all.
    const std::vector<Case> cases{
        {"none", {}, false, false},
        {"invitation", {Notice{Notice::SpaceInvitation{"ana", "Home"}}}, false, false},
        {"asked", {Notice{Notice::BackupAsked{"ana@example.com", {}, {}}}}, false, false},
        {"recovery", {Notice{Notice::Recovery{"soon"}}}, false, true},
        {"received behind an invitation",
         {Notice{Notice::SpaceInvitation{"ana", "Home"}}, Notice{Notice::Received{}}},
         false,
         true},
        {"spare-key status", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no notice or status carries over.
        CommandWindow window;
        window.notices = c.notices;
        if (c.spare_key_status) {
            window.spare_key_status = SpareKeyStatus{};
        }
        EXPECT_EQ(bottom_notices_show(window), c.shows);
    }
}

}  // namespace
}  // namespace vorlamen::command
