#include "vault/base/unicode.h"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorlamen::vault {
namespace {

TEST(Unicode, WhiteSpaceIsTheUnicodeProperty) {
    for (char32_t cp : {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                        0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    }
    for (char32_t cp : {0x200B, 0x180E, 0xFEFF, 0x41, 0x2D, 0x2013}) {
        EXPECT_FALSE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(Unicode, Trim) {
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view trimmed;
    } rows[] = {
        {"ascii", "  a b \t\n", "a b"},
        {"no-break and ideographic spaces", "\u00A0\u3000x\u3000\u00A0", "x"},
        {"zero width space is kept", "\u200Bx\u200B", "\u200Bx\u200B"},
        {"only white space", " \u2028 ", ""},
        {"empty", "", ""},
        {"invalid UTF-8 is not white space", "\xff x \xc3", "\xff x \xc3"},
        {"inner white space kept", " a\u00A0b ", "a\u00A0b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(trim(row.text), row.trimmed);
        EXPECT_EQ(is_blank(row.text), row.trimmed.empty());
    }
}

// The walk over every code point that `trim` and `is_blank` skip when a text begins and ends
// with a plain ASCII byte, with ICU's property lookup for every code point.
std::string_view trim_by_full_walk(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = code_point_at(text, at);
        if (u_isUWhiteSpace(static_cast<UChar32>(cp.value)) == 0) {
            begin = std::min(begin, at);
            end = at + cp.length;
        }
        at += cp.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// Every ASCII byte at either end, next to white space of other scripts and invalid UTF-8.
TEST(Unicode, AsciiFastPathAgreesWithTheFullWalk) {
    std::vector<std::string> texts = {"", "a", "\u3000", "\xff", "a\u00a0", "\u0085a", "\xe3\x80"};
    for (int c = 0; c < 0x80; ++c) {
        const std::string one(1, static_cast<char>(c));
        texts.push_back(one);
        texts.push_back(one + "x" + one);
        texts.push_back(one + "\u3000");
        texts.push_back("\u2028" + one);
        texts.push_back("\xe3\x80" + one);  // a truncated sequence before the byte
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(trim(text), trim_by_full_walk(text));
        EXPECT_EQ(is_blank(text), trim_by_full_walk(text).empty());
    }
    for (char32_t c = 0; c < 0x3100; ++c) {
        EXPECT_EQ(is_white_space(c), u_isUWhiteSpace(static_cast<UChar32>(c)) != 0)
            << static_cast<unsigned>(c);
    }
}

TEST(Unicode, CodePointAtReadsInvalidBytesAsReplacement) {
    struct Row {
        const char* name;
        std::string_view text;
        char32_t value;
        std::size_t length;
    } rows[] = {
        {"ascii", "a", U'a', 1},
        {"two bytes", "\u00e9", 0xE9, 2},
        {"four bytes", "\U0001F600", 0x1F600, 4},
        {"overlong", "\xc0\xaf", 0xFFFD, 1},
        {"surrogate", "\xed\xa0\x80", 0xFFFD, 1},
        {"truncated", "\xe2\x82", 0xFFFD, 1},
        {"stray continuation", "\x80", 0xFFFD, 1},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 0xFFFD, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CodePoint cp = code_point_at(row.text, 0);
        EXPECT_EQ(cp.value, row.value);
        EXPECT_EQ(cp.length, row.length);
    }
}

// Expected texts from python3's str.lower and str.upper on the same inputs (full mappings; the
// cases below are the same in Unicode 14 and 15).
TEST(Unicode, FullCaseMappings) {
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view lower;
        std::string_view upper;
    } rows[] = {
        {"ascii", "PassWord1!", "password1!", "PASSWORD1!"},
        {"dotted capital I grows", "\u0130STANBUL", "i\u0307stanbul", "\u0130STANBUL"},
        {"final sigma", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2",
         "\u039F\u0394\u039F\u03A3"},
        {"sigma alone", "\u03A3\u0391 \u03A3", "\u03C3\u03B1 \u03C3", "\u03A3\u0391 \u03A3"},
        {"sharp s uppers to SS", "Stra\u00DFe", "stra\u00DFe", "STRASSE"},
        {"title case digraph", "\u01C5", "\u01C6", "\u01C4"},
        {"kelvin sign", "\u212Aelvin", "kelvin", "\u212AELVIN"},
        {"outside the BMP", "\U00010400", "\U00010428", "\U00010400"},
        {"empty", "", "", ""},
        {"invalid bytes read as U+FFFD each", "A\xff\xc3", "a\uFFFD\uFFFD", "A\uFFFD\uFFFD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(to_lower_case(row.text), row.lower);
        EXPECT_EQ(to_upper_case(row.text), row.upper);
        // Appending keeps what was there and adds the same lower-case form.
        SecretString held("Kept ");
        append_lower_case(row.text, held);
        EXPECT_EQ(held.view(), "Kept " + std::string(row.lower));
    }
}

// An all-ASCII text is mapped without ICU; a text with one non-ASCII code point goes through
// ICU, so each ASCII byte must come out the same either way.
TEST(Unicode, AsciiCaseMappingAgreesWithTheFullMapping) {
    for (int byte = 0; byte < 0x80; ++byte) {
        const std::string ascii(1, char(byte));
        const std::string mixed = ascii + "\u00E9";
        SCOPED_TRACE(byte);
        EXPECT_EQ(to_lower_case(ascii).view(), to_lower_case(mixed).view().substr(0, 1));
        EXPECT_EQ(to_upper_case(ascii).view(), to_upper_case(mixed).view().substr(0, 1));
    }
}

TEST(Unicode, CaseMappingOfLongTextLeavesTheStackBuffer) {
    std::string text;
    std::string lower;
    for (int i = 0; i < 400; ++i) {
        text += "\u00DF\u0130";
        lower += "\u00DFi\u0307";
    }
    EXPECT_EQ(to_lower_case(text), lower);
    EXPECT_EQ(to_upper_case(text).size(), 400u * (2 + 2));  // "SS" and U+0130
}

}  // namespace
}  // namespace vorlamen::vault
