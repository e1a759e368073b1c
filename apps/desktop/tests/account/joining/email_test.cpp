/*
 * Checks the e-mail shape test with hand-written rows and with Unicode's white space and its
 * neighbours. utf8() writes each code point as bytes into an address that would otherwise pass, so
 * that one character decides the result.
 */
#include "account/joining/email.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::account::joining {
namespace {

// The UTF-8 form of one code point.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00A0 gives 0xC0 | 2 = 0xC2 and then 0x80 | 0x20 = 0xA0.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+3000 gives 0xE3, 0x80, 0x80. Surrogates are not checked for; the lists below hold
        // none.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+1F600 gives 0xF0, 0x9F, 0x98, 0x80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(LooksLikeEmail, ReadsTheShapeOfTheText) {
    struct Row {
        const char* name;
        std::string text;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"shortest", "a@b.c", true},
        {"two dots in a row", "a@b..c", true},
        {"dot in the local part", "first.last@example.org", true},
        {"non-ASCII letters", "jos\xC3\xA9@exemplo.com.br", true},
        {"empty", "", false},
        {"no at sign", "ab.c", false},
        {"at sign first", "@b.c", false},
        {"second at sign", "a@b@c.d", false},
        {"no dot after the at sign", "a.b@c", false},
        {"dot right after the at sign", "a@.bc", false},
        {"only dot last", "a@bc.", false},
        {"space inside", "a b@c.d", false},
        {"spaces around, untrimmed", " a@b.c ", false},
        {"invalid UTF-8", "a\xFF@b.c", false},
        {"truncated UTF-8", "a@b.c\xC3", false},
        {"encoded surrogate", "a\xED\xA0\x80@b.c", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(looks_like_email(row.text), row.expected);
    }
}

// Unicode 15's PropList.txt lists these 25 code points as White_Space.
TEST(LooksLikeEmail, RefusesEveryWhiteSpaceCodePointAndNoNeighbour) {
    const std::vector<char32_t> white_space = {
        0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
        0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
    };
    // Guards the typed list against a lost or doubled entry.
    ASSERT_EQ(white_space.size(), 25u);
    for (char32_t c : white_space) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        // Tried inside the local part and at the very end, where a check that trims first would
        // miss it.
        EXPECT_FALSE(looks_like_email("a" + utf8(c) + "@b.c"));
        EXPECT_FALSE(looks_like_email("a@b.c" + utf8(c)));
    }
    // Neighbours of the list, and characters that look blank but are not White_Space (U+180E
    // left the property in Unicode 6.3).
    const std::vector<char32_t> not_white_space = {
        0x0008, 0x000E, 0x001F, 0x0021, 0x0084, 0x0086, 0x009F, 0x00A1,
        0x167F, 0x1681, 0x180E, 0x1FFF, 0x200B, 0x200C, 0x2027, 0x202A,
        0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0x1F600,
    };
    for (char32_t c : not_white_space) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        // These must pass, so a check that refuses a whole range, such as U+2000 to U+200F, would
        // fail at U+200B.
        EXPECT_TRUE(looks_like_email("a" + utf8(c) + "@b.c"));
    }
}

}  // namespace
}  // namespace vorlamen::account::joining
