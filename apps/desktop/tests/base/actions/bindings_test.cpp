/*
 * Checks the application's default key bindings against a separate copy of the table, so a change
 * made on one side alone shows up as a failing row. The two are compared index by index, which
 * makes the order of the rows part of what is tested. Other tests install the real rows into a
 * keymap and check the parsed keys, lookups from key to action and from action to key, duplicate
 * rows, and the error for a row that does not parse. The last test covers the helpers that build
 * single rows and the range rows.
 */
#include "base/actions/bindings.h"

#include <gtest/gtest.h>

#include <QKeySequence>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"

namespace vorlamen {
namespace {

// Only keystroke, context and action are compared with the real rows. The step serves the trace
// message, where it tells which installation step a failing row belongs to.
struct ExpectedRow {
    std::string step;
    std::string keystroke;
    std::string context;
    framework::ActionBox action;
};

// Boxes an action of type A built from the given field values. The parameter types are deduced
// from the arguments, so callers write std::uint8_t{1} or std::uint64_t{1} where a bare 1 would
// travel as an int.
template <class A, class... Fields>
framework::ActionBox act(Fields... fields) {
    return std::make_unique<A>(fields...);
}

// The binding table of the application, transcribed row by row in installation order with the
// installation step of each row.
std::vector<ExpectedRow> transcribed_table() {
    std::vector<ExpectedRow> t;
    // Takes its arguments by value and moves them into the row, so the boxed action is handed over
    // rather than copied. Rows are appended in call order, and that order is later compared.
    auto add = [&t](std::string step, std::string keystroke, std::string context,
                    framework::ActionBox action) {
        t.push_back({std::move(step), std::move(keystroke), std::move(context), std::move(action)});
    };
    const std::string cw = "CommandWindow";
    const std::string cwi = "CommandWindow > Input";
    using namespace command_window;

    add("1", "ctrl-q", "", act<Quit>());
    add("2", "ctrl-v", "CodeField", act<code_field::PasteCode>());
    add("3.1", "up", cw, act<SelectPrevious>());
    add("3.1", "down", cw, act<SelectNext>());
    add("3.1", "escape", cw, act<Dismiss>());
    add("3.1", "ctrl-g", cw, act<GeneratePassword>());
    add("3.1", "ctrl-n", cw, act<CreateItem>());
    add("3.1", "ctrl-l", cw, act<LockVault>());
    add("3.1", "ctrl-,", cw, act<OpenSettings>());
    add("3.1", "ctrl-k", cw, act<item_details::OpenActions>());
    add("3.1", "enter", "CommandMenu", act<Confirm>());
    add("3.1", "enter", cw, act<Confirm>());
    // The context is the outer loop: all four keys for the window come first, then the same four
    // for its input. Swapping the loops would keep the same eight rows but fail the comparison by
    // index.
    for (const std::string& context : {cw, cwi}) {
        // The true is the caret_at_end condition: a handler can decline the delete while the caret
        // is inside the search text, and the key then edits the text instead.
        add("3.2", "delete", context, act<Delete>(true));
        add("3.2", "ctrl-shift-a", context, act<ToggleArchive>());
        add("3.2", "shift-up", context, act<Extend>(std::uint8_t{0}));
        add("3.2", "shift-down", context, act<Extend>(std::uint8_t{1}));
    }
    add("3.3", "enter", "MoveToSpace", act<move_to_space::Confirm>());
    add("3.3", "left", "MoveToSpace", act<move_to_space::GoBack>());
    // The number carried by the action equals the digit on the key. There is no row for a plain 0
    // in this context, and a lookup test below relies on that.
    add("3.4", "1", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{1}));
    add("3.4", "2", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{2}));
    add("3.4", "3", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{3}));
    add("3.4", "4", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{4}));
    add("3.4", "5", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{5}));
    add("3.4", "6", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{6}));
    add("3.4", "7", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{7}));
    add("3.4", "8", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{8}));
    add("3.4", "9", "MoveToSpace", act<move_to_space::Choose>(std::uint64_t{9}));
    add("3.5", "enter", "ItemDetails", act<item_details::CopySelected>());
    add("3.5", "ctrl-c", "ItemDetails", act<item_details::CopyField>());
    add("3.5", "space", "ItemDetails", act<item_details::ToggleReveal>());
    add("3.5", "left", "ItemDetails", act<item_details::GoBack>());
    add("3.5", "ctrl-k", "ItemDetails", act<item_details::OpenActions>());
    add("3.5", "ctrl-e", "ItemDetails", act<item_details::Edit>());
    add("3.5", "ctrl-enter", "ItemDetails", act<item_details::Fill>());
    add("3.5", "ctrl-d", "ItemDetails", act<item_details::ToggleFavorite>());
    add("3.5", "ctrl-p", "ItemDetails", act<item_details::TogglePin>());
    // These three repeat actions already bound in ItemDetails, so the same keys also work when the
    // focus is elsewhere in the command window. The context strings differ, so they don't count as
    // duplicates.
    add("3.5", "ctrl-e", cw, act<item_details::Edit>());
    add("3.5", "ctrl-d", cw, act<item_details::ToggleFavorite>());
    add("3.5", "ctrl-p", cw, act<item_details::TogglePin>());
    add("3.6", "ctrl-i", "ItemDetails", act<item_share::Share>());
    add("3.6", "ctrl-i", "ItemShare", act<item_share::Share>());
    add("3.6", "ctrl-i", cw, act<item_share::Share>());
    add("3.6", "tab", "ItemShare", act<item_share::PickLevel>());
    add("3.7", "enter", "ItemHistory", act<item_history::Confirm>());
    add("3.7", "space", "ItemHistory", act<item_history::ToggleReveal>());
    add("3.7", "left", "ItemHistory", act<item_history::GoBack>());
    add("3.8", "1", "NewItem", act<new_item::Choose1>());
    add("3.8", "2", "NewItem", act<new_item::Choose2>());
    add("3.8", "3", "NewItem", act<new_item::Choose3>());
    add("3.8", "4", "NewItem", act<new_item::Choose4>());
    add("3.8", "5", "NewItem", act<new_item::Choose5>());
    add("3.8", "6", "NewItem", act<new_item::Choose6>());
    // Unqualified Confirm is command_window::Confirm, found through the using directive above.
    // Here enter therefore shares its action with the command window and does not get one of its
    // own, unlike in MoveToSpace or ItemHistory.
    add("3.8", "enter", "NewItem", act<Confirm>());
    // The form and its inputs have separate rows for tab, shift-tab, ctrl-enter and ctrl-p, while
    // ctrl-g, ctrl-k and enter are listed for the form alone.
    add("3.9", "tab", "ItemForm > Input", act<item_form::NextField>());
    add("3.9", "shift-tab", "ItemForm > Input", act<item_form::PreviousField>());
    add("3.9", "tab", "ItemForm", act<item_form::NextField>());
    add("3.9", "shift-tab", "ItemForm", act<item_form::PreviousField>());
    add("3.9", "ctrl-enter", "ItemForm > Input", act<item_form::Save>());
    add("3.9", "ctrl-enter", "ItemForm", act<item_form::Save>());
    add("3.9", "ctrl-g", "ItemForm", act<item_form::Generate>());
    add("3.9", "ctrl-k", "ItemForm", act<item_form::OpenActions>());
    add("3.9", "ctrl-p", "ItemForm", act<item_form::TogglePin>());
    add("3.9", "ctrl-p", "ItemForm > Input", act<item_form::TogglePin>());
    add("3.9", "enter", "ItemForm", act<item_form::Submit>());
    add("3.10", "enter", "SecurityList", act<security_list::Confirm>());
    add("3.10", "ctrl-backspace", "SecurityList", act<security_list::ToggleIgnored>());
    add("3.10", "left", "SecurityList", act<security_list::GoBack>());
    add("3.11", "enter", "Generator", act<generator::CopyPassword>());
    add("3.11", "ctrl-g", "Generator", act<generator::Another>());
    add("3.11", "ctrl-enter", "Generator", act<generator::SaveAsLogin>());
    add("3.11", "ctrl-enter", "Generator > Input", act<generator::SaveAsLogin>());
    add("3.11", "ctrl-p", "Generator", act<generator::TogglePin>());
    add("3.11", "tab", "Generator", act<generator::NextField>());
    add("3.11", "shift-tab", "Generator", act<generator::PreviousField>());
    add("3.11", "tab", "Generator > Input", act<generator::NextField>());
    add("3.11", "shift-tab", "Generator > Input", act<generator::PreviousField>());
    // The first field is the empty-search condition and the second the jump target. With false,
    // the jump applies whatever the search holds. Unlike step 3.2, the rows here alternate between
    // the two contexts key by key.
    add("3.12", "pageup", cw, act<Jump>(false, std::uint8_t{2}));
    add("3.12", "pageup", cwi, act<Jump>(false, std::uint8_t{2}));
    add("3.12", "pagedown", cw, act<Jump>(false, std::uint8_t{3}));
    add("3.12", "pagedown", cwi, act<Jump>(false, std::uint8_t{3}));
    add("3.12", "ctrl-home", cw, act<Jump>(false, std::uint8_t{0}));
    add("3.12", "ctrl-home", cwi, act<Jump>(false, std::uint8_t{0}));
    add("3.12", "ctrl-end", cw, act<Jump>(false, std::uint8_t{1}));
    add("3.12", "ctrl-end", cwi, act<Jump>(false, std::uint8_t{1}));
    // Plain home and end pass true, so a handler can decline them while the search holds text and
    // leave them to move the caret. Their targets 0 and 1 are the same as those of ctrl-home and
    // ctrl-end.
    add("3.12", "home", cw, act<Jump>(true, std::uint8_t{0}));
    add("3.12", "home", cwi, act<Jump>(true, std::uint8_t{0}));
    add("3.12", "end", cw, act<Jump>(true, std::uint8_t{1}));
    add("3.12", "end", cwi, act<Jump>(true, std::uint8_t{1}));
    add("3.13", "ctrl-0", cw, act<ChooseSpace>(std::uint8_t{0}));
    add("3.13", "ctrl-1", cw, act<ChooseSpace>(std::uint8_t{1}));
    add("3.13", "ctrl-2", cw, act<ChooseSpace>(std::uint8_t{2}));
    add("3.13", "ctrl-3", cw, act<ChooseSpace>(std::uint8_t{3}));
    add("3.13", "ctrl-4", cw, act<ChooseSpace>(std::uint8_t{4}));
    add("3.13", "ctrl-5", cw, act<ChooseSpace>(std::uint8_t{5}));
    add("3.13", "ctrl-6", cw, act<ChooseSpace>(std::uint8_t{6}));
    add("3.13", "ctrl-7", cw, act<ChooseSpace>(std::uint8_t{7}));
    add("3.13", "ctrl-8", cw, act<ChooseSpace>(std::uint8_t{8}));
    add("3.13", "ctrl-9", cw, act<ChooseSpace>(std::uint8_t{9}));
    add("4", "escape", "SettingsWindow", act<settings_window::Dismiss>());
    add("4", "ctrl-w", "SettingsWindow", act<settings_window::CloseWindow>());
    add("5", "escape", "TransferWindow", act<transfer_window::Dismiss>());
    add("5", "ctrl-w", "TransferWindow", act<transfer_window::CloseWindow>());
    // The feedback action is bound under the TransferWindow context, so a window that offers
    // feedback must carry that context for ctrl-enter to work.
    add("6", "ctrl-enter", "TransferWindow", act<feedback_window::SendFeedback>());
    add("6", "ctrl-enter", "TransferWindow > Input", act<feedback_window::SendFeedback>());
    add("7", "escape", "Locked", act<locked::CloseHelp>());
    // An empty context applies in whatever window has the focus. The first two repeat the actions
    // bound in CommandWindow; ctrl-w is the fallback for windows without a ctrl-w row of their
    // own, and its CloseWindow is a different type from those in settings_window and
    // transfer_window.
    add("8", "ctrl-,", "", act<OpenSettings>());
    add("8", "ctrl-l", "", act<LockVault>());
    add("8", "ctrl-w", "", act<CloseWindow>());
    return t;
}

// Each keystroke of the table as Qt's portable notation writes it.
const std::map<std::string, std::string> qt_portable_texts = {
    {"ctrl-q", "Ctrl+Q"},
    {"ctrl-v", "Ctrl+V"},
    {"up", "Up"},
    {"down", "Down"},
    {"escape", "Esc"},
    {"ctrl-g", "Ctrl+G"},
    {"ctrl-n", "Ctrl+N"},
    {"ctrl-l", "Ctrl+L"},
    {"ctrl-,", "Ctrl+,"},
    {"ctrl-k", "Ctrl+K"},
    {"enter", "Return"},
    {"delete", "Del"},
    {"ctrl-shift-a", "Ctrl+Shift+A"},
    {"shift-up", "Shift+Up"},
    {"shift-down", "Shift+Down"},
    {"left", "Left"},
    {"1", "1"},
    {"2", "2"},
    {"3", "3"},
    {"4", "4"},
    {"5", "5"},
    {"6", "6"},
    {"7", "7"},
    {"8", "8"},
    {"9", "9"},
    {"ctrl-c", "Ctrl+C"},
    {"space", "Space"},
    {"ctrl-e", "Ctrl+E"},
    {"ctrl-enter", "Ctrl+Return"},
    {"ctrl-d", "Ctrl+D"},
    {"ctrl-p", "Ctrl+P"},
    {"ctrl-i", "Ctrl+I"},
    {"tab", "Tab"},
    {"shift-tab", "Shift+Tab"},
    {"ctrl-backspace", "Ctrl+Backspace"},
    {"pageup", "PgUp"},
    {"pagedown", "PgDown"},
    {"ctrl-home", "Ctrl+Home"},
    {"ctrl-end", "Ctrl+End"},
    {"home", "Home"},
    {"end", "End"},
    {"ctrl-0", "Ctrl+0"},
    {"ctrl-1", "Ctrl+1"},
    {"ctrl-2", "Ctrl+2"},
    {"ctrl-3", "Ctrl+3"},
    {"ctrl-4", "Ctrl+4"},
    {"ctrl-5", "Ctrl+5"},
    {"ctrl-6", "Ctrl+6"},
    {"ctrl-7", "Ctrl+7"},
    {"ctrl-8", "Ctrl+8"},
    {"ctrl-9", "Ctrl+9"},
    {"ctrl-w", "Ctrl+W"},
};

TEST(DefaultKeyBindings, AreTheTableRowByRowInInstallationOrder) {
    const auto rows = default_key_bindings();
    const auto expected = transcribed_table();
    // Pins the size of the copy itself, so dropping the same row from both tables still fails.
    // Whoever adds or removes a binding has to change this number too.
    ASSERT_EQ(expected.size(), 112u);
    // Must be fatal, because the loop indexes both vectors with the same i.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ", step " + expected[i].step + ", " +
                     expected[i].keystroke + " in " + expected[i].context);
        EXPECT_EQ(rows[i].keystroke, expected[i].keystroke);
        EXPECT_EQ(rows[i].context, expected[i].context);
        // Every box holds its own object, so the actions are compared through equals and not by
        // pointer. On failure the name of the action actually bound is printed.
        EXPECT_TRUE(rows[i].action->equals(*expected[i].action)) << rows[i].action->name();
    }
}

// Compares the keymap's parser with Qt's own. For example, "enter" maps to "Return" and must give
// Qt::Key_Return; Qt's "Enter" would be the keypad key, Qt::Key_Enter.
TEST(DefaultKeyBindings, EachKeystrokeIsTheKeyQtReadsFromItsPortableText) {
    framework::Keymap keymap;
    ASSERT_TRUE(keymap.install(default_key_bindings()));
    for (const auto& binding : keymap.bindings()) {
        // The text comes from the parsed keystroke and not from the row, so the find below also
        // checks that a keystroke is written back in the spelling the table uses.
        const std::string text = binding.keystroke.text();
        SCOPED_TRACE(text);
        const auto reference = qt_portable_texts.find(text);
        // Fatal because the iterator is dereferenced next. A binding with a new keystroke stops
        // the test here until its portable text is added to the map.
        ASSERT_NE(reference, qt_portable_texts.end());
        // PortableText keeps the parse independent of the system's language. Each text holds a
        // single combination, so element 0 is the whole sequence.
        const QKeyCombination combination = QKeySequence::fromString(
            QString::fromStdString(reference->second), QKeySequence::PortableText)[0];
        EXPECT_EQ(binding.keystroke.key, combination.key());
        EXPECT_EQ(binding.keystroke.modifiers, combination.keyboardModifiers());
    }
}

TEST(DefaultKeyBindings, NoKeystrokeIsBoundTwiceInOneContext) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& row : default_key_bindings()) {
        // emplace reports false in second when the pair is already there. The context is compared
        // as an exact string: ctrl-p in "ItemForm" and in "ItemForm > Input" are two different
        // pairs.
        EXPECT_TRUE(seen.emplace(row.keystroke, row.context).second)
            << row.keystroke << " in " << row.context;
    }
}

TEST(DefaultKeyBindings, ResolveTheViewsKeys) {
    framework::Keymap keymap;
    ASSERT_TRUE(keymap.install(default_key_bindings()));
    // The parse result is dereferenced unchecked, so the key passed in has to be well formed. A
    // null result means that no context of the chain binds the key.
    auto resolve = [&](std::string_view key, std::vector<std::string_view> chain) {
        return keymap.resolve(*framework::Keystroke::parse(key), chain);
    };
    // The chain names the view before the window that contains it.
    const std::vector<std::string_view> move_to_space = {"MoveToSpace", "CommandWindow"};
    const framework::Action* four = resolve("4", move_to_space);
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(four->equals(move_to_space::Choose(4)));
    // Only ctrl-0 is bound in CommandWindow, and the modifier is part of the match, so a plain 0
    // finds nothing in either context.
    EXPECT_EQ(resolve("0", move_to_space), nullptr);
    // The same digits mean something else here: 3 gives Choose(3) in MoveToSpace but Choose3 in
    // NewItem, so the context decides.
    const framework::Action* three = resolve("3", {"NewItem", "CommandWindow"});
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->equals(new_item::Choose3()));

    EXPECT_EQ(keymap.keystroke_for(item_form::Submit(), "ItemForm"),
              std::vector<std::string>{"enter"});
    // The reverse lookup gives the keystroke in parts, modifiers first, so "ctrl-shift-a" becomes
    // three strings and "enter" above just one.
    EXPECT_EQ(keymap.keystroke_for(command_window::ToggleArchive(), "CommandWindow"),
              (std::vector<std::string>{"ctrl", "shift", "a"}));
}

TEST(DefaultKeyBindings, AMistypedRowInstallsNothingAndNamesItself) {
    auto rows = default_key_bindings();
    // The size stands for "not found". Should the keystroke ever leave the table, the ASSERT_LT
    // below stops the test before it checks an error that cannot occur.
    std::size_t mistyped = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].keystroke == "ctrl-shift-a") {
            rows[i].keystroke = "ctrl-shfit-a";
            mistyped = i;
            // Two rows have this keystroke, and only the first, in CommandWindow, is altered. The
            // expected message names that context. By the table above its index is 13: one row
            // each for steps 1 and 2, ten for step 3.1, then delete.
            break;
        }
    }
    ASSERT_LT(mistyped, rows.size());

    framework::Keymap keymap;
    const auto installed = keymap.install(rows);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().row, mistyped);
    // Installation is all or nothing: the valid rows ahead of the mistyped one must not stay
    // behind in the keymap.
    EXPECT_TRUE(keymap.bindings().empty());
    // Checks the whole log line down to its newline. The message quotes the full keystroke and its
    // context, then singles out the part that was not understood, here "shfit".
    EXPECT_EQ(platform::format_log_line("vorlamen: ", key_bindings_failure,
                                        framework::describe(installed.error())),
              "vorlamen: the key bindings built into the app parse: \"ctrl-shfit-a\" in "
              "\"CommandWindow\": an unknown modifier \"shfit\"\n");
}

TEST(KeyBindingConstructors, MakeTheirFixedKeystrokeInTheGivenContext) {
    struct Row {
        framework::BindingRow made;
        const char* keystroke;
        framework::ActionBox action;
    };
    // The context "X" occurs nowhere in the real table, which shows that the helper passes on the
    // context it is given while the keystroke follows from the action type alone.
    std::vector<Row> rows;
    rows.push_back(
        {make_binding<item_details::OpenActions>("X"), "ctrl-k", act<item_details::OpenActions>()});
    rows.push_back(
        {make_binding<command_window::Confirm>("X"), "enter", act<command_window::Confirm>()});
    rows.push_back({make_binding<item_details::Edit>("X"), "ctrl-e", act<item_details::Edit>()});
    rows.push_back({make_binding<item_details::ToggleFavorite>("X"), "ctrl-d",
                    act<item_details::ToggleFavorite>()});
    rows.push_back(
        {make_binding<item_details::TogglePin>("X"), "ctrl-p", act<item_details::TogglePin>()});
    rows.push_back({make_binding<item_share::Share>("X"), "ctrl-i", act<item_share::Share>()});
    rows.push_back({make_binding<item_form::NextField>("X"), "tab", act<item_form::NextField>()});
    rows.push_back({make_binding<item_form::PreviousField>("X"), "shift-tab",
                    act<item_form::PreviousField>()});
    rows.push_back({make_binding<item_form::Save>("X"), "ctrl-enter", act<item_form::Save>()});
    rows.push_back(
        {make_binding<item_form::TogglePin>("X"), "ctrl-p", act<item_form::TogglePin>()});
    rows.push_back(
        {make_binding<generator::SaveAsLogin>("X"), "ctrl-enter", act<generator::SaveAsLogin>()});
    rows.push_back({make_binding<generator::NextField>("X"), "tab", act<generator::NextField>()});
    rows.push_back({make_binding<generator::PreviousField>("X"), "shift-tab",
                    act<generator::PreviousField>()});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action->name());
        EXPECT_EQ(row.made.keystroke, row.keystroke);
        EXPECT_EQ(row.made.context, "X");
        EXPECT_TRUE(row.made.action->equals(*row.action));
    }

    // Two contexts give eight rows, grouped by context as in step 3.2 of the table. The second
    // name shows that a nested context is carried through unchanged.
    const std::vector<std::string_view> contexts = {"A", "B > Input"};
    const auto range = command_window_range_bindings(contexts);
    std::vector<std::string> made;
    for (const auto& binding : range) {
        made.push_back(binding.keystroke + " in " + binding.context);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"delete in A", "ctrl-shift-a in A", "shift-up in A",
                                              "shift-down in A", "delete in B > Input",
                                              "ctrl-shift-a in B > Input", "shift-up in B > Input",
                                              "shift-down in B > Input"}));
    // Index 0 is delete and index 3 is shift-down, both in context A. This checks the field
    // values, which the strings above leave out.
    EXPECT_TRUE(range[0].action->equals(command_window::Delete(true)));
    EXPECT_TRUE(range[3].action->equals(command_window::Extend(1)));
}

}  // namespace
}  // namespace vorlamen
