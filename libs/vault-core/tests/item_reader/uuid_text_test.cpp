/*
 * Pins which texts the UUID parser accepts and which bytes it yields. One canonical id serves as
 * the reference: the other accepted spellings must parse to an equal value, near misses must give
 * an empty optional, and a last sweep puts every byte value at every digit place. The small index
 * helpers let that sweep find the half byte in the parsed id that a changed character ends up in.
 */
#include "vault/item_reader/uuid_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "vault/base/ascii.h"

namespace vorlamen::vault {
namespace {

constexpr std::string_view canonical = "0f1e2d3c-4b5a-4968-8776-655443322110";

// The digit's place among the 32, for a text with or without hyphens.
std::size_t digit_index(std::size_t at, bool hyphenated) {
    // Hyphens stand at 8, 13, 18 and 23, so each one already passed takes one off: place 9 is
    // digit 8, and the last place, 35, is digit 31.
    return hyphenated ? at - (at > 8) - (at > 13) - (at > 18) - (at > 23) : at;
}
std::size_t at_byte(std::size_t at, bool hyphenated) {
    return digit_index(at, hyphenated) / 2;
}
bool at_high_half(std::size_t at, bool hyphenated) {
    return digit_index(at, hyphenated) % 2 == 0;
}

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
    // Several rows keep the length of a valid form, so a length check alone would let them
    // through: the misplaced hyphen still gives 36 characters, and the one-brace row ends in a
    // parenthesis.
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

// Every byte at every digit place: the id reads back only when the byte is a hex digit.
TEST(UuidText, EachDigitPlaceTakesHexDigitsAlone) {
    const auto expected = parse_uuid_text(canonical);
    ASSERT_TRUE(expected.has_value());
    const std::string digits = "0f1e2d3c4b5a49688776655443322110";
    for (const bool hyphenated : {false, true}) {
        const std::string base = hyphenated ? std::string(canonical) : digits;
        for (std::size_t at = 0; at < base.size(); ++at) {
            if (base[at] == '-') {
                continue;
            }
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = base;
                // The string keeps its length even when the byte is zero, so the parser sees the
                // full text for every value.
                text[at] = static_cast<char>(byte);
                const int value = ascii_hex_value(byte);
                const auto parsed = parse_uuid_text(text);
                SCOPED_TRACE(testing::Message() << text << " at " << at);
                ASSERT_EQ(parsed.has_value(), value >= 0);
                if (parsed) {
                    const std::uint8_t held = parsed->bytes()[at_byte(at, hyphenated)];
                    // With 'B' at hyphenated place 9, digit 8 is the high half of byte 4; that
                    // byte turns from 0x4b to 0xbb, and the shift gives 11, the value of 'B'.
                    const int half = at_high_half(at, hyphenated) ? held >> 4 : held & 0x0F;
                    EXPECT_EQ(half, value);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
