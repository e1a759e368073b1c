/*
 * Checks which buttons the strip of row actions offers for a given state of the command window,
 * and what a click on one makes the host do. A test loads plain entries, sets the scope and the
 * selected row, and asks row_actions for a StripState. It then compares that state as a list of
 * strings, passes it to click_strip_button, or gives it to a RowActionStrip widget. The fake host
 * records the calls it gets, so a click is judged by that record. Entries have to be loaded before
 * a row is selected, because a row index means nothing without the rows.
 */
#include "command/row_actions/row_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/entries/testing/plain_entries.h"
#include "command/row_actions/row_action_strip.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "tests/command/fake_list_host.h"

namespace vorlamen::command {
namespace {

using testing::FakeListHost;

// A summary of a strip: each button as "id:label[keys]", the count text as "#text".
std::vector<std::string> summary(const StripState& strip) {
    std::vector<std::string> out;
    // The count is not a button of its own: it is written just before the button at index
    // count_at. With count_at 1 it comes second, after the app menu.
    for (std::size_t i = 0; i < strip.buttons.size(); ++i) {
        if (strip.count_text && i == strip.count_at) {
            out.push_back("#" + strip.count_text->toStdString());
        }
        const StripButton& button = strip.buttons[i];
        std::string line = button.id + ":" + button.label.toStdString();
        // A button without keys gets no brackets, so "app-menu:Vorlamen menu" also states that
        // this button shows no keys.
        if (!button.keys.isEmpty()) {
            line += "[" + button.keys.join(QLatin1Char(' ')).toStdString() + "]";
        }
        out.push_back(line);
    }
    return out;
}

class RowActionsTest : public ::testing::Test {
  protected:
    // list_ keeps the same list the window gets, so a test can name an entry by its place in
    // `plain`, as in (*list_)[0].id, whichever rows the scope shows.
    void load(std::vector<testing::PlainEntry> plain) {
        list_ = testing::entry_list_of(plain);
        window_.entries = list_;
        host_.rebuild_list();
    }
    // The row index is taken after the scope has changed and the rows are rebuilt, since an index
    // from the old scope could point at another row.
    void set_scope(ListScope scope) {
        window_.scope = scope;
        host_.rebuild_list();
        window_.selected_index = first_entry_row(*window_.rebuild());
    }
    StripState strip() { return row_actions(window_, sources_); }

    // The order of these members matters: the context takes the scheduler, and the host takes the
    // window and the context. Members are built from top to bottom and destroyed in reverse.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    CommandWindow window_;
    FakeListHost host_{window_, context_};
    std::shared_ptr<const EntryList> list_;
    // By default there is no fill action, and the second function answers true for entries that
    // are not archived. The key lists appear in the summaries as "[Ctrl Shift A]", "[Del]" and
    // "[Ctrl K]".
    StripSources sources_{[](std::size_t) { return std::optional<FillAction>(); },
                          [](const ListEntry& entry) { return !entry.archived; },
                          {"Ctrl", "Shift", "A"},
                          {"Del"},
                          {"Ctrl", "K"}};
};

TEST_F(RowActionsTest, StatesToButtons) {
    // No rows: the app menu alone.
    load({});
    window_.scope = ListScope::Archived;
    host_.rebuild_list();
    EXPECT_EQ(summary(strip()), std::vector<std::string>{"app-menu:Vorlamen menu"});

    std::vector<testing::PlainEntry> plain;
    for (const char* title : {"a", "b", "gone", "key"}) {
        plain.push_back(testing::plain_entry(title));
    }
    // Entries 0 and 1 are archived, 2 and 3 are in the trash: the archive step works on the first
    // pair, the trash steps on the second.
    plain[0].fields.archived = true;
    plain[1].fields.archived = true;
    plain[0].fields.can_manage = true;
    plain[2].fields.trashed = true;
    plain[2].fields.trashed_at = 0;
    plain[2].fields.owner_deleted = true;
    plain[2].fields.can_manage = false;
    plain[3].fields.trashed = true;
    plain[3].fields.trashed_at = 0;
    plain[3].fields.can_manage = true;
    plain[3].fields.kind = 5;
    load(plain);

    // Two selected in the archive: the bulk bar.
    set_scope(ListScope::Archived);
    window_.multi_selection.insert((*list_)[0].id);
    window_.multi_selection.insert((*list_)[1].id);
    EXPECT_EQ(summary(strip()),
              (std::vector<std::string>{
                  "app-menu:Vorlamen menu", "#2 selected", "archive-many:Restore[Ctrl Shift A]",
                  "trash-many:Move to the trash[Del]", "many-more-actions:More actions[Ctrl K]"}));
    // In the trash there is no bulk bar: the owner-deleted entry offers to duplicate it.
    set_scope(ListScope::Trash);
    EXPECT_EQ(summary(strip()),
              (std::vector<std::string>{"app-menu:Vorlamen menu", "restore:Duplicate[↵]"}));
    // The account key in the trash: Restore without Delete for good.
    window_.selected_index += 1;
    EXPECT_EQ(summary(strip()),
              (std::vector<std::string>{"app-menu:Vorlamen menu", "restore:Restore[↵]"}));
}

TEST_F(RowActionsTest, TheSelectedEntryAndAQuickAction) {
    std::vector<testing::PlainEntry> plain = {testing::plain_entry("a"), testing::plain_entry("b")};
    load(plain);
    // The home list starts with its quick actions.
    window_.selected_index = 0;
    EXPECT_EQ(summary(strip()),
              (std::vector<std::string>{"app-menu:Vorlamen menu", "run-action:Open[↵]"}));
    // Entries come after the quick actions in this list: row 2 is "a" and row 3 is "b".
    window_.selected_index = 2;
    sources_.fill_action = [](std::size_t) {
        return std::optional<FillAction>(FillAction{FillKind::SignInOnPage, {}, {}, {}});
    };
    const StripState shown = strip();
    EXPECT_EQ(summary(shown), (std::vector<std::string>{"app-menu:Vorlamen menu", "fill:Sign in[↵]",
                                                        "details:Details[→]",
                                                        "more-actions:More actions[Ctrl K]"}));
    // "details" opens what is selected when clicked; "fill" runs the entry the strip showed.
    window_.selected_index = 3;
    click_strip_button(window_, host_, shown, "details", false);
    click_strip_button(window_, host_, shown, "fill", false);
    // The flag is true just for this click, and the host records the menu as opened from the
    // keyboard.
    click_strip_button(window_, host_, shown, "more-actions", true);
    click_strip_button(window_, host_, shown, "app-menu", false);
    EXPECT_EQ(host_.recorded.calls, (std::vector<std::string>{"open selected b", "fill a",
                                                              "item menu keyboard", "menu 0"}));
}

TEST_F(RowActionsTest, TheBulkTrashButtonIgnoresTheSearchText) {
    std::vector<testing::PlainEntry> plain = {testing::plain_entry("a"), testing::plain_entry("b")};
    plain[0].fields.can_manage = true;
    plain[1].fields.can_manage = true;
    load(plain);
    window_.selected_index = 2;
    window_.multi_selection.insert((*list_)[0].id);
    window_.multi_selection.insert((*list_)[1].id);
    // The text "a" matches one of the two titles, yet both entries must go to the trash, because
    // the bulk button acts on multi_selection.
    window_.search_text = QStringLiteral("a");
    click_strip_button(window_, host_, strip(), "trash-many", false);
    EXPECT_EQ(host_.recorded.calls, std::vector<std::string>{"trash a b"});
}

TEST_F(RowActionsTest, AnUnchangedStripIsNotRebuilt) {
    std::vector<testing::PlainEntry> plain = {testing::plain_entry("a"), testing::plain_entry("b")};
    load(plain);
    window_.selected_index = 2;
    RowActionStrip widget(context_.globals(), {}, nullptr);
    // builds() counts how often the widget made its buttons. An equal state must leave it at 1.
    widget.set_state(strip());
    widget.set_state(strip());
    EXPECT_EQ(widget.builds(), 1);
    // A button's object name is its id, which is how findChild reaches it.
    ASSERT_NE(widget.findChild<QWidget*>(QStringLiteral("fill")), nullptr);
    // Another login with the same buttons keeps the widgets and runs the new entry.
    const std::optional<std::size_t> before = widget.state().fill_entry;
    window_.selected_index = 3;
    widget.set_state(strip());
    EXPECT_EQ(widget.builds(), 1);
    EXPECT_NE(widget.state().fill_entry, before);
    window_.selected_index = 0;
    widget.set_state(strip());
    EXPECT_EQ(widget.builds(), 2);
    EXPECT_NE(widget.findChild<QWidget*>(QStringLiteral("run-action")), nullptr);
}

}  // namespace
}  // namespace vorlamen::command
