/*
 * Checks the rules that the en and pt-BR text tables must meet, and how strictly their JSON is
 * read. Small checks on key names, placeholders and the word "Mac" come first, then
 * check_table_texts, which compares two whole tables and returns its faults as a list of messages.
 * read_json_tables is tested last: it gives the pairs in file order, or an error whose kind tells
 * why the text was refused.
 */
#include "base/i18n/table_checks.h"

#include <gtest/gtest.h>

namespace vorlamen::i18n {
namespace {

TEST(TableChecks, KeyNames) {
    struct Row {
        std::string_view key;
        bool ok;
    };
    // A key is made of parts joined by single dots. Each part starts with a lower-case ASCII
    // letter, and letters, digits and underscores may follow, so "appName" passes but
    // "common.Cancel" and "1st.key" fail.
    const Row rows[] = {
        {"appName", true},
        {"common.cancel", true},
        {"vault.kinds.credit_card", true},
        {"a1.b2", true},
        {"", false},
        {".common", false},
        {"common.", false},
        {"common..cancel", false},
        {"Common.cancel", false},
        {"common.Cancel", false},
        {"1st.key", false},
        {"common.sign-in", false},
        {"common.sign in", false},
        {"común.x", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(is_key_name(row.key), row.ok) << row.key;
    }
}

TEST(TableChecks, PlaceholderNames) {
    using Names = std::set<std::string>;
    EXPECT_EQ(placeholder_names("Quit %{name}"), Names{"name"});
    EXPECT_EQ(placeholder_names("%{name} v%{version} %{name}"), (Names{"name", "version"}));
    EXPECT_EQ(placeholder_names("100% sure {x}"), Names{});
    // An empty name is still a name: the result holds one empty string, which differs from the
    // empty set for a text without placeholders.
    EXPECT_EQ(placeholder_names("%{}"), Names{""});
    EXPECT_EQ(placeholder_names("Quit %{name"), std::nullopt);
    // One unclosed "%{" spoils the whole text, so the well-formed "a" before it is not returned
    // either.
    EXPECT_EQ(placeholder_names("%{a} and %{"), std::nullopt);
}

// The match respects case, and a letter on either side breaks the word: "iMac" fails on the left,
// "MacBook" on the right. A comma or the end of the text is a boundary.
TEST(TableChecks, MacOnlyAsAWholeWord) {
    EXPECT_TRUE(names_mac("This Mac"));
    EXPECT_TRUE(names_mac("Mac"));
    EXPECT_TRUE(names_mac("on a Mac, or"));
    EXPECT_FALSE(names_mac("Machine"));
    EXPECT_FALSE(names_mac("macOS"));
    EXPECT_FALSE(names_mac("MacBook"));
    EXPECT_FALSE(names_mac("iMac"));
    EXPECT_FALSE(names_mac("mac"));
}

TEST(TableChecks, SoundTablesPass) {
    // The two tables list their keys in different order, which is no fault; only the keys and the
    // placeholders have to agree.
    EXPECT_TRUE(check_table_texts(R"({"a.b": "Quit %{name}", "c": "x"})",
                                  R"({"c": "y", "a.b": "Sair do %{name}"})")
                    .empty());
}

TEST(TableChecks, ReportsEveryFault) {
    const auto faults = check_table_texts(R"({"a": "%{x}", "b": "1", "Bad": "2", "d": "%{"})",
                                          R"({"a": "%{y}", "c": "1", "Bad": "2", "d": "%{"})");
    // The order is part of the result: faults within en, faults within pt-BR, keys missing on one
    // side, then differing placeholders. "d" is broken in both tables, so it is reported for each
    // but not compared again.
    const std::vector<std::string> expected = {
        "en: \"Bad\" is not a key name",
        "en: the text of \"d\" has a \"%{\" without \"}\"",
        "pt-BR: \"Bad\" is not a key name",
        "pt-BR: the text of \"d\" has a \"%{\" without \"}\"",
        "\"b\" is missing in pt-BR",
        "\"c\" is missing in en",
        "the placeholders of \"a\" differ between en and pt-BR",
    };
    EXPECT_EQ(faults, expected);
}

TEST(JsonTables, ReadsPairsInOrderAsWritten) {
    // The doubled backslashes leave the escapes for the JSON reader to decode. "b" stays ahead of
    // "a", so pairs are not sorted, and white space after the object is allowed.
    const auto pairs = read_json_tables("{\"b\": \"This Mac\", \"a\": \"\\u00e9\\n\"}\r\n\t ");
    ASSERT_TRUE(pairs.has_value());
    const TablePairs expected = {{"b", "This Mac"}, {"a", "é\n"}};
    EXPECT_EQ(*pairs, expected);
}

TEST(JsonTables, Refusals) {
    struct Row {
        const char* name;
        std::string_view json;
        JsonTableErrorKind kind;
    };
    // A repeated key is refused even when both values are equal. The byte C3 opens a two-byte
    // UTF-8 sequence, and the quote after it cannot complete one.
    const Row rows[] = {
        {"empty", "", JsonTableErrorKind::NotJson},
        {"trailing text", "{} x", JsonTableErrorKind::NotJson},
        {"second object", "{} {}", JsonTableErrorKind::NotJson},
        {"byte order mark", "\xEF\xBB\xBF{}", JsonTableErrorKind::NotJson},
        {"invalid UTF-8", "{\"a\": \"\xC3\"}", JsonTableErrorKind::NotJson},
        {"array", "[]", JsonTableErrorKind::NotAnObject},
        {"string", "\"a\"", JsonTableErrorKind::NotAnObject},
        {"null value", "{\"a\": null}", JsonTableErrorKind::NotAString},
        {"number value", "{\"a\": 1}", JsonTableErrorKind::NotAString},
        {"array value", "{\"a\": []}", JsonTableErrorKind::NotAString},
        {"object value", "{\"a\": {}}", JsonTableErrorKind::NotAString},
        {"repeated key", "{\"a\": \"1\", \"a\": \"1\"}", JsonTableErrorKind::RepeatedKey},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pairs = read_json_tables(row.json);
        // An error may be read only when no value is held, so the test stops here instead of going
        // on.
        ASSERT_FALSE(pairs.has_value());
        EXPECT_EQ(pairs.error().kind, row.kind);
    }
}

}  // namespace
}  // namespace vorlamen::i18n
