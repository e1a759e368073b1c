#include "vault/item_reader/uuid_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vorlamen::vault {
namespace {

constexpr std::string_view canonical = "0f1e2d3c-4b5a-4968-8776-655443322110";

TEST(UuidText, TheFourFormsGiveOneId) {
    const auto expected = parse_uuid_text(canonical);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(expected->to_string(), canonical);
    struct Row {
        const char* name;
        std::string_view text;
    };
    const Row rows[] = {
        {"plain digits", "0f1e2d3c4b5a49688776655443322110"},
        {"upper-case digits", "0F1E2D3C4B5A49688776655443322110"},
        {"upper-case hyphenated", "0F1E2D3C-4B5A-4968-8776-655443322110"},
        {"braces", "{0f1e2d3c-4b5a-4968-8776-655443322110}"},
        {"urn", "urn:uuid:0f1e2d3c-4b5a-4968-8776-655443322110"},
        {"urn in capitals", "URN:UUID:0F1E2D3C-4B5A-4968-8776-655443322110"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_uuid_text(row.text), expected);
    }
}

TEST(UuidText, RefusesOtherTexts) {
    struct Row {
        const char* name;
        std::string_view text;
    };
    const Row rows[] = {
        {"empty", ""},
        {"31 digits", "0f1e2d3c4b5a4968877665544332211"},
        {"33 digits", "0f1e2d3c4b5a49688776655443322110a"},
        {"hyphen misplaced", "0f1e2d3-c4b5a-4968-8776-655443322110"},
        {"non-hex digit", "0f1e2d3c-4b5a-4968-8776-65544332211g"},
        {"braces without hyphens", "{0f1e2d3c4b5a49688776655443322110}"},
        {"one brace", "{0f1e2d3c-4b5a-4968-8776-655443322110)"},
        {"urn without hyphens", "urn:uuid:0f1e2d3c4b5a49688776655443322110"},
        {"other urn", "urn:uuix:0f1e2d3c-4b5a-4968-8776-655443322110"},
        {"surrounding space", " 0f1e2d3c-4b5a-4968-8776-655443322110"},
        {"plus sign digit", "+f1e2d3c-4b5a-4968-8776-655443322110"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_uuid_text(row.text), std::nullopt);
    }
}

}  // namespace
}  // namespace vorlamen::vault
