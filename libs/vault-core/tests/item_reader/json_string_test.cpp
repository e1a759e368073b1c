/*
 * Checks how a string is written as JSON, from two sides. A table compares exact output for
 * escapes and for bytes that must pass through, and a round trip hands the written text to
 * parse_json_value and expects the same bytes back.
 */
#include "vault/item_reader/json_string.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vault/item_reader/json_value.h"

namespace vorlamen::vault {
namespace {

using namespace std::string_literals;

// A writer that cleared its output would lose the x that starts each expected text below.
std::string written(std::string_view text) {
    std::string out = "x";  // appended to, never replaced
    append_json_string(out, text);
    return out;
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"empty", "", R"(x"")"},
        {"plain", "en-GB", R"(x"en-GB")"},
        {"quote and backslash", R"(a"b\c)", R"(x"a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"(x"\b\f\n\r\t")"},
        {"other controls", "\x01\x1f"s + "\0"s, R"(x"\u0001\u001f\u0000")"},
        {"delete is no control", "\x7f", "x\"\x7f\""},
        {"slash stays", "a/b", R"(x"a/b")"},
        {"non-ASCII kept", "Ação Σ 日本 😀", "x\"Ação Σ 日本 😀\""},
        // Not checked: the bytes go through unchanged, as callers pass UTF-8.
        {"invalid UTF-8 copied", "\xc3(\xff", "x\"\xc3(\xff\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(written(row.text), row.expected);
    }
}

TEST(JsonString, EveryByteBelowDeleteReadsBackAsItself) {
    std::string all;
    // Stops at 0x7F because a lone byte from 0x80 up is not UTF-8, which the parser refuses.
    for (int c = 0; c < 0x80; ++c) {
        all += static_cast<char>(c);
    }
    all += "Ação Σ 日本 😀";
    std::string out;
    append_json_string(out, all);
    // Parses only if the writer added both quotes and left no control character bare.
    auto parsed = parse_json_value(out);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->type(), JsonValue::Type::String);
    EXPECT_EQ(parsed->as_string().view(), all);
}

}  // namespace
}  // namespace vorlamen::vault
