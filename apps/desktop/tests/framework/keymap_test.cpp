/*
 * Tests the table that leads from a keystroke and a chain of contexts to an action. install takes
 * a whole set of rows or none of it, resolve picks the action for a pressed key, and keystroke_for
 * goes the other way, from an action to the names of the keys that trigger it in a context. A row
 * with an empty context applies everywhere but yields to a row whose context matches.
 */
#include "framework/keymap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_actions.h"

namespace vorlamen::framework {
namespace {

using namespace test_actions;

// The actions are moved out of the by-value argument into the rows, so callers hand their table
// over with std::move and cannot use it again.
std::vector<BindingRow> rows_of(std::vector<std::tuple<std::string, std::string, ActionBox>> in) {
    std::vector<BindingRow> rows;
    for (auto& [keystroke, context, action] : in) {
        rows.push_back({keystroke, context, std::move(action)});
    }
    return rows;
}

// Only for texts that are known to parse, since the result is dereferenced without a check.
Keystroke key(std::string_view text) {
    return *Keystroke::parse(text);
}

TEST(Keymap, TheDeepestMatchingBindingWins) {
    Keymap keymap;
    std::vector<std::tuple<std::string, std::string, ActionBox>> table;
    table.emplace_back("enter", "", std::make_unique<Close>());
    table.emplace_back("enter", "Outer", std::make_unique<Open>());
    table.emplace_back("enter", "Inner", std::make_unique<Move>(1));
    table.emplace_back("enter", "Outer > Input", std::make_unique<Move>(2));
    table.emplace_back("enter", "Inner", std::make_unique<Move>(3));  // same depth: first wins
    ASSERT_TRUE(keymap.install(rows_of(std::move(table))));

    struct Row {
        const char* name;
        std::vector<std::string_view> chain;
        std::optional<Move> move;
        const char* other;
    };
    // For Input, Outer the pair "Outer > Input" matches at depth 0 and beats "Outer" at 1. With
    // Inner in between the pair no longer matches, so "Inner" at 1 beats "Outer" at 2, and its
    // earlier row, Move(1), beats Move(3).
    const Row rows[] = {
        {"inner inside outer", {"Inner", "Outer"}, Move(1), nullptr},
        {"outer alone", {"Outer"}, std::nullopt, "test::Open"},
        {"no context", {}, std::nullopt, "test::Close"},
        {"outer's input", {"Input", "Outer"}, Move(2), nullptr},
        {"input of inner inside outer", {"Input", "Inner", "Outer"}, Move(1), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Action* action = keymap.resolve(key("enter"), row.chain);
        ASSERT_NE(action, nullptr);
        // A row fills either move or other. Moves are compared with equals because several
        // bindings differ only in their field; the rest are told apart by name.
        if (row.move) {
            EXPECT_TRUE(action->equals(*row.move));
        } else {
            EXPECT_EQ(action->name(), row.other);
        }
    }
    EXPECT_EQ(keymap.resolve(key("x"), std::vector<std::string_view>{"Outer"}), nullptr);
}

TEST(Keymap, InstallsAllRowsOrNone) {
    Keymap keymap;
    std::vector<std::tuple<std::string, std::string, ActionBox>> good;
    // The row that has to survive each failed install below.
    good.emplace_back("ctrl-o", "", std::make_unique<Open>());
    ASSERT_TRUE(keymap.install(rows_of(std::move(good))));

    struct Row {
        const char* name;
        const char* keystroke;
        const char* context;
        const char* described;
    };
    // "shfit" is the unknown modifier under test, so its spelling has to stay. The last row shows
    // that an empty context is described as "in every window".
    const Row rows[] = {
        {"bad keystroke", "ctrl-shfit-a", "Outer",
         "\"ctrl-shfit-a\" in \"Outer\": an unknown modifier \"shfit\""},
        {"bad context", "ctrl-a", "Outer>Input",
         "\"ctrl-a\" in \"Outer>Input\": a \">\" not written as \" > \""},
        {"bad keystroke without context", "ctrl-", "",
         "\"ctrl-\" in every window: a trailing \"-\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The bad row stands between two valid ones, hence the error index 1, counted from zero.
        // "ctrl-w" comes before it and must still not be installed, which the lookup at the end of
        // the loop checks.
        std::vector<std::tuple<std::string, std::string, ActionBox>> table;
        table.emplace_back("ctrl-w", "", std::make_unique<Close>());
        table.emplace_back(row.keystroke, row.context, std::make_unique<Move>(1));
        table.emplace_back("ctrl-m", "", std::make_unique<Move>(2));
        const auto installed = keymap.install(rows_of(std::move(table)));
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().row, 1u);
        EXPECT_EQ(installed.error().keystroke, row.keystroke);
        EXPECT_EQ(installed.error().context, row.context);
        EXPECT_EQ(describe(installed.error()), row.described);

        ASSERT_EQ(keymap.bindings().size(), 1u);
        EXPECT_EQ(keymap.bindings()[0].action->name(), "test::Open");
        EXPECT_EQ(keymap.resolve(key("ctrl-w"), {}), nullptr);
    }
}

TEST(Keymap, KeystrokeForNamesOnlyKeysThatDispatchTheActionThere) {
    Keymap keymap;
    std::vector<std::tuple<std::string, std::string, ActionBox>> table;
    table.emplace_back("ctrl-w", "", std::make_unique<Close>());
    table.emplace_back("ctrl-w", "Settings", std::make_unique<Open>());
    table.emplace_back("shift-enter", "Form", std::make_unique<Move>(1));
    ASSERT_TRUE(keymap.install(rows_of(std::move(table))));

    // In "Other" only the row without a context applies, so Close is on ctrl-w. In "Settings" the
    // same key triggers Open, so Close has no key there and the result is empty.
    EXPECT_EQ(keymap.keystroke_for(Close(), "Other"), (std::vector<std::string>{"ctrl", "w"}));
    EXPECT_EQ(keymap.keystroke_for(Close(), "Settings"), std::vector<std::string>{});
    EXPECT_EQ(keymap.keystroke_for(Open(), "Settings"), (std::vector<std::string>{"ctrl", "w"}));
    EXPECT_EQ(keymap.keystroke_for(Move(1), "Form"), (std::vector<std::string>{"shift", "enter"}));
    // The action is looked up by equality, fields included: the table binds Move(1) but not
    // Move(2).
    EXPECT_EQ(keymap.keystroke_for(Move(2), "Form"), std::vector<std::string>{});
    EXPECT_EQ(keymap.keystroke_for(Move(1), "Other"), std::vector<std::string>{});
    EXPECT_EQ(keymap.keystroke_for(Close(), ""), (std::vector<std::string>{"ctrl", "w"}));
    // An empty context matches only rows that have none, and Open is bound only in "Settings".
    EXPECT_EQ(keymap.keystroke_for(Open(), ""), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorlamen::framework
