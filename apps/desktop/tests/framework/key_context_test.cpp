/*
 * Tests the short notation that says where a key binding applies, and the context names of widgets
 * it is matched against. A predicate is either one name or an outer and an inner name joined by "
 * > "; parsing gives the predicate or an error that carries the full text and a reason. Matching
 * takes a chain of names and returns the position of the match, which lets callers compare how
 * deep two matches are.
 */
#include "framework/key_context.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorlamen::framework {
namespace {

TEST(ContextPredicate, RefusesMalformedTexts) {
    struct Row {
        const char* name;
        const char* text;
        const char* reason;
    };
    // The separator is one ">" with exactly one space on each side. The doubled space is therefore
    // reported as a badly written separator, not as a space inside a name.
    const Row rows[] = {
        {"empty", "", "an empty name"},
        {"empty outer", " > Input", "an empty name"},
        {"empty inner", "ItemForm > ", "an empty name"},
        {"unspaced", "ItemForm>Input", "a \">\" not written as \" > \""},
        {"spaced before only", "ItemForm >Input", "a \">\" not written as \" > \""},
        {"double space", "ItemForm  > Input", "a \">\" not written as \" > \""},
        {"three names", "CommandWindow > ItemForm > Input", "more than two names"},
        {"space in a name", "Item Form", "a space inside a name"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto predicate = ContextPredicate::parse(row.text);
        ASSERT_FALSE(predicate);
        EXPECT_EQ(predicate.error(), (TextError{row.text, row.reason}));
    }
}

TEST(ContextPredicate, MatchesByDepthInTheChain) {
    struct Row {
        const char* predicate;
        std::vector<std::string_view> chain;  // innermost first
        std::optional<std::size_t> depth;
    };
    // Positions count from the innermost name, so a smaller number is a deeper match. A pair takes
    // the position of its inner name and needs the outer one directly around it: "CommandWindow >
    // Input" gives 0 for Input, CommandWindow, but nothing once ItemForm stands between them.
    const Row rows[] = {
        {"ItemForm", {"Input", "ItemForm", "CommandWindow"}, 1},
        {"CommandWindow", {"Input", "ItemForm", "CommandWindow"}, 2},
        {"ItemForm > Input", {"Input", "ItemForm", "CommandWindow"}, 0},
        {"CommandWindow > Input", {"Input", "ItemForm", "CommandWindow"}, std::nullopt},
        {"CommandWindow > Input", {"Input", "CommandWindow"}, 0},
        {"ItemForm > Input", {"ItemForm", "CommandWindow"}, std::nullopt},
        {"Locked", {"Input", "CommandWindow"}, std::nullopt},
        {"Input", {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.predicate);
        const auto predicate = ContextPredicate::parse(row.predicate);
        ASSERT_TRUE(predicate);
        EXPECT_EQ(predicate->text(), row.predicate);
        EXPECT_EQ(predicate->match_depth(row.chain), row.depth);
    }
}

TEST(KeyContext, TextInputsAreInputUnlessTheyDeclareOne) {
    QWidget plain;
    QLineEdit line;
    QTextEdit text;
    QPlainTextEdit plain_text;
    QLineEdit declared;
    // A declared name takes the place of the "Input" that a line edit has by default.
    set_key_context(&declared, "CodeField");

    EXPECT_EQ(key_context_of(&plain), std::nullopt);
    EXPECT_EQ(key_context_of(&line), "Input");
    EXPECT_EQ(key_context_of(&text), "Input");
    EXPECT_EQ(key_context_of(&plain_text), "Input");
    EXPECT_EQ(key_context_of(&declared), "CodeField");

    set_key_context(&plain, "ItemDetails");
    EXPECT_EQ(key_context_of(&plain), "ItemDetails");
    // The context is kept apart from the object name, so style sheets and child lookups that go by
    // object name are not affected.
    EXPECT_TRUE(plain.objectName().isEmpty());
    set_key_context(&plain, "ItemShare");
    EXPECT_EQ(key_context_of(&plain), "ItemShare");
    // An empty name removes the declaration, and a plain widget has no default to fall back on.
    set_key_context(&plain, "");
    EXPECT_EQ(key_context_of(&plain), std::nullopt);
}

}  // namespace
}  // namespace vorlamen::framework
