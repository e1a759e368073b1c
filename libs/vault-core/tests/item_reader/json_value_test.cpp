/*
 * Checks the JSON tree that parse_json_value builds: which number type a text gets, that repeated
 * keys survive in order, and which error kind and position a faulty text yields. The error rows
 * separate faults inside the value from text left over after a complete one. The last test builds
 * its tree by hand, since the parser's depth limit would refuse a text nested that far.
 */
#include "vault/item_reader/json_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "vault/item_reader/item_reader.h"

namespace vorlamen::vault {
namespace {

// The innermost array is empty: a depth of 2 gives [[]].
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonValue, NumbersFollowTheValueModel) {
    struct Row {
        const char* name;
        std::string_view text;
        JsonValue::Type type;
    };
    // The edges are 2^64 - 1 and -2^63. One step past either gives a Float instead of an error,
    // and a point or exponent gives a Float even for a whole number such as 1.0.
    const Row rows[] = {
        {"zero", "0", JsonValue::Type::Unsigned},
        {"minus zero is not below zero", "-0", JsonValue::Type::Unsigned},
        {"largest unsigned", "18446744073709551615", JsonValue::Type::Unsigned},
        {"beyond unsigned", "18446744073709551616", JsonValue::Type::Float},
        {"smallest signed", "-9223372036854775808", JsonValue::Type::Signed},
        {"below signed", "-9223372036854775809", JsonValue::Type::Float},
        {"fraction", "1.0", JsonValue::Type::Float},
        {"exponent", "1e3", JsonValue::Type::Float},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = parse_json_value(row.text);
        ASSERT_TRUE(value.has_value()) << value.error().debug();
        EXPECT_EQ(value->type(), row.type);
    }
    EXPECT_EQ(parse_json_value("-9223372036854775808")->as_signed(),
              std::numeric_limits<std::int64_t>::min());
    // A signed 5 built in code gets the type that the text 5 would get, so the two forms do not
    // differ by type.
    EXPECT_EQ(JsonValue(std::int64_t{5}).type(), JsonValue::Type::Unsigned);
}

TEST(JsonValue, KeepsMembersInOrderWithRepeatedKeys) {
    auto value = parse_json_value(R"({"b":1,"a":"x","b":[true,null]})");
    ASSERT_TRUE(value.has_value());
    const JsonObject& object = value->as_object();
    // Both b members stay, with the later one at index 2, so rejecting repeats is left to whoever
    // reads the tree.
    ASSERT_EQ(object.size(), 3U);
    EXPECT_EQ(object[0].key.view(), "b");
    EXPECT_EQ(object[1].key.view(), "a");
    EXPECT_EQ(object[1].value.as_string().view(), "x");
    EXPECT_EQ(object[2].key.view(), "b");
    EXPECT_EQ(object[2].value.as_array().size(), 2U);
}

TEST(JsonValue, TextFaultsHaveTheirKinds) {
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    // The NUL row passes its length, 3 + 1 + 3 = 7, because a plain literal would end at the NUL
    // and read as a valid [1].
    const Row rows[] = {
        {"empty", "", ReadErrorKind::SyntaxError},
        {"all white", " \t\r\n", ReadErrorKind::SyntaxError},
        {"cut off", "[1,", ReadErrorKind::SyntaxError},
        {"invalid UTF-8", "\"\xff\"", ReadErrorKind::SyntaxError},
        {"bad escape", R"("\x")", ReadErrorKind::SyntaxError},
        {"control character", "\"a\x01\"", ReadErrorKind::SyntaxError},
        {"byte order mark", "\xEF\xBB\xBF{}", ReadErrorKind::SyntaxError},
        {"comment", "[1] // no", ReadErrorKind::TrailingText},
        {"second value", "{} {}", ReadErrorKind::TrailingText},
        {"form feed is no white space", "[1]\f", ReadErrorKind::TrailingText},
        {"text after a NUL byte", std::string("[1]\0[2]", 7), ReadErrorKind::TrailingText},
        {"128 levels", nested_arrays(128), ReadErrorKind::TooDeep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = parse_json_value(row.text);
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error().kind, row.kind) << value.error().debug();
        EXPECT_TRUE(value.error().line.has_value());
    }
    EXPECT_TRUE(parse_json_value(nested_arrays(max_json_depth)).has_value());
    EXPECT_TRUE(parse_json_value(" \t\r\n[1]\n ").has_value());
}

TEST(JsonValue, PlacesFailuresByLineAndColumn) {
    auto value = parse_json_value("[1,\n  2,\n  x]");
    ASSERT_FALSE(value.has_value());
    // Both counts start at 1: x stands on the third line after two spaces, hence column 3.
    EXPECT_EQ(value.error().line, 3U);
    EXPECT_EQ(value.error().column, 3U);
}

TEST(JsonValue, ReleasesDeepTreesWithoutRecursion) {
    JsonValue value(JsonArray{});
    // Each pass moves the tree into a new one-element array, so 200,001 arrays end up nested and
    // nothing is copied on the way.
    for (int i = 0; i < 200'000; ++i) {
        JsonArray outer;
        outer.push_back(std::move(value));
        value = JsonValue(std::move(outer));
    }
    // Reaching the end of the test is the check: a recursive release would overflow the stack.
    EXPECT_EQ(value.type(), JsonValue::Type::Array);
}

}  // namespace
}  // namespace vorlamen::vault
