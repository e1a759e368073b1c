/*
 * Checks how the text of a form field is rewritten while the user types, and what happens when an
 * expiry date or a tag is finished. typed_replacement gets the field, the typed text, the caret as
 * a byte offset, the phone region and the card number; it returns a new text, a caret and a
 * region, each only where there is something to set. The tables compare what the field would show,
 * using after to fall back on the typed text. Further tests apply the function to its own result,
 * feed it very long pastes, and check the helpers for code point boundaries, expiry dates and
 * tags.
 */
#include "command/form/model/typed_replacement.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::command::form {
namespace {

using vault::FieldId;

// The text after the change: the replacement, or the typed text when there is none.
std::string after(const TypedReplacement& r, std::string_view typed) {
    return std::string(r.text ? r.text->view() : typed);
}

TEST(TypedReplacement, CardFieldsWhileTyping) {
    struct Row {
        FieldId field;
        std::string_view typed;
        std::string_view card_number;
        std::string_view shown;
    };
    // Card numbers keep their digits only, at most 19 in groups of four; the 3782 number is cut to
    // 15 digits in groups of 4, 6 and 5. In an expiry, 5 becomes 05 at once because no month
    // starts with 5, and 13 becomes 01/3 because there is no month 13, while 1 waits for a second
    // digit. A security code may have four digits when the card number is empty or the 3782 one,
    // and three for 4111.
    const Row rows[] = {
        {FieldId::CardNumber, "4111-1111 1111x1111", "", "4111 1111 1111 1111"},
        {FieldId::CardNumber, "41111111111111111111", "", "4111 1111 1111 1111 111"},
        {FieldId::CardNumber, "3782822463100051", "", "3782 822463 10005"},
        {FieldId::CardNumber, "30569309025904", "", "3056 930902 5904"},
        {FieldId::CardNumber, "", "", ""},
        {FieldId::Expiry, "1", "", "1"},
        {FieldId::Expiry, "12", "", "12"},
        {FieldId::Expiry, "123", "", "12/3"},
        {FieldId::Expiry, "5", "", "05"},
        {FieldId::Expiry, "13", "", "01/3"},
        {FieldId::Expiry, "0830", "", "08/30"},
        {FieldId::Expiry, "8/2030", "", "08/2030"},
        {FieldId::Expiry, "1/2030", "", "1/2030"},
        {FieldId::Expiry, "2030/8", "", "08/2030"},
        {FieldId::Expiry, "08/2030x5", "", "08/2030"},
        {FieldId::Expiry, "08/203", "", "08/203"},
        {FieldId::SecurityCode, "12a34", "", "1234"},
        {FieldId::SecurityCode, "12a34", "3782 822463 10005", "1234"},
        {FieldId::SecurityCode, "12a34", "4111 1111", "123"},
        {FieldId::Notes, "4111-1111", "", "4111-1111"},
        {FieldId::Email, "ANA", "", "ANA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " in field " +
                     std::to_string(static_cast<int>(row.field)));
        const auto r = typed_replacement(row.field, row.typed, 0, "BR", row.card_number);
        EXPECT_EQ(after(r, row.typed), row.shown);
        // Only a text that differs is written back.
        EXPECT_EQ(r.text.has_value(), row.shown != row.typed);
        EXPECT_FALSE(r.caret);
        EXPECT_FALSE(r.region);
    }
}

TEST(TypedReplacement, CardholderNameKeepsTheCaretAfterTheTypedCharacter) {
    struct Row {
        const char* name;
        std::string_view typed;
        std::size_t caret;  // bytes
        std::string_view shown;
        std::optional<std::size_t> target;
    };
    // The new caret equals the byte length of the upper-cased text before the old one. In "STRAße"
    // the caret 6 follows ß, which takes two bytes just as SS does, so it stays at 6. An offset of
    // 1 inside ß first goes back to 0, and 99 is cut to the end of the text. When nothing is
    // rewritten, no caret is returned either.
    const Row rows[] = {
        {"lower case", "jane doe", 8, "JANE DOE", 8},
        {"typed in the middle", "JANe DOE", 4, "JANE DOE", 4},
        {"sharp s grows", "straße", 7, "STRASSE", 7},
        {"sharp s typed before e", "STRAße", 6, "STRASSE", 6},
        {"non-BMP letter before it", "𝒜straße", 11, "𝒜STRASSE", 11},
        {"caret inside a sequence goes back", "ßa", 1, "SSA", 0},
        {"caret past the end", "ab", 99, "AB", 2},
        {"already upper case", "JANE", 2, "JANE", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = typed_replacement(FieldId::CardholderName, row.typed, row.caret, "", "");
        EXPECT_EQ(after(r, row.typed), row.shown);
        EXPECT_EQ(r.caret, row.target);
    }
}

TEST(TypedReplacement, PhoneTakesTheRegionOfItsCallingCode) {
    struct Row {
        const char* name;
        std::string_view typed;
        std::string_view region;
        std::optional<std::string> new_region;
        std::string_view shown;
    };
    // A number starting with a plus sign is grouped by the country of its own code, not by the
    // region passed in: +5511987654321 typed under US comes out in Brazilian form and moves the
    // region to BR. The code +800 belongs to no country, so the region stays.
    const Row rows[] = {
        {"plus 55 is Brazil", "+55", "US", "BR", "+55"},
        {"grouped as Brazilian", "+5511987654321", "US", "BR", "+55 11 98765-4321"},
        {"leading white space", "  +1 650", "BR", "US", "+1 650"},
        {"non-geographic code keeps the region", "+800 1234", "PT", std::nullopt, "+800 1234"},
        {"a letter is left as typed", "12a", "BR", std::nullopt, "12a"},
        {"national number in its region", "11987654321", "BR", std::nullopt, "(11) 98765-4321"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = typed_replacement(FieldId::Phone, row.typed, 0, row.region, "");
        EXPECT_EQ(r.region, row.new_region);
        EXPECT_EQ(after(r, row.typed), row.shown);
    }
}

// A second pass over the result changes nothing, so the view's own write needs no guard.
TEST(TypedReplacement, SecondPassChangesNothing) {
    struct Row {
        FieldId field;
        std::string_view typed;
    };
    const Row rows[] = {
        {FieldId::CardNumber, "3782-8224-6310-0051"},
        {FieldId::Expiry, "2030/8"},
        {FieldId::Expiry, "13"},
        {FieldId::SecurityCode, "99a99"},
        {FieldId::CardholderName, "straße ǆ"},
        {FieldId::Phone, "+5511987654321"},
        {FieldId::Phone, "11987654321"},
        {FieldId::Phone, "+351912345678"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const auto first = typed_replacement(row.field, row.typed, row.typed.size(), "BR", "");
        const std::string shown = after(first, row.typed);
        // The second pass must see the region the first one chose, as the form would by then;
        // without a new one, BR still holds.
        const std::string region = first.region.value_or("BR");
        const auto second = typed_replacement(row.field, shown, shown.size(), region, "");
        EXPECT_FALSE(second.text) << shown;
    }
}

// A 1 MB paste into any field: cut or kept by the field's rule, never anything else.
TEST(TypedReplacement, LongPastes) {
    const std::string digits(1 << 20, '4');
    const std::string letters(1 << 20, 'a');
    // Of 1,048,576 digits only 19 remain, which makes four full groups and one of three.
    const auto number = typed_replacement(FieldId::CardNumber, digits, 0, "BR", "");
    ASSERT_TRUE(number.text);
    EXPECT_EQ(number.text->view(), "4444 4444 4444 4444 444");
    const auto phone = typed_replacement(FieldId::Phone, "+55" + letters, 0, "BR", "");
    EXPECT_FALSE(phone.text);  // letters: left as typed
    const auto name =
        typed_replacement(FieldId::CardholderName, letters, letters.size() / 2, "", "");
    ASSERT_TRUE(name.text);
    // ASCII letters keep their length in upper case, so the caret in the middle must come back at
    // the same offset.
    EXPECT_EQ(name.text->size(), letters.size());
    EXPECT_EQ(name.caret, letters.size() / 2);
    // The card number is just as long here and does not start like the four-digit case, so the
    // code is cut to three.
    const auto code = typed_replacement(FieldId::SecurityCode, digits, 0, "", digits);
    ASSERT_TRUE(code.text);
    EXPECT_EQ(code.text->view(), "444");
}

TEST(CodePointBoundary, StepsBackToTheStart) {
    // The starts are a at 0, ß at 1, the four-byte letter at 3 and the lone byte FF at 7, which
    // counts as a character of its own. The end is 8, and the offset 9 beyond it is brought back
    // to 8.
    const std::string_view text = "a\xC3\x9F\xF0\x9D\x92\x9C\xFF";
    const std::size_t expected[] = {0, 1, 1, 3, 3, 3, 3, 7, 8, 8};
    for (std::size_t offset = 0; offset < std::size(expected); ++offset) {
        EXPECT_EQ(code_point_boundary(text, offset), expected[offset]) << offset;
    }
}

TEST(NormalizedCardExpiry, OnLeavingTheField) {
    struct Row {
        std::string_view typed;
        std::optional<std::string_view> shown;  // nothing: left as typed
    };
    // A two-digit year gets 20 in front and a one-digit month a zero, so the 1/2030 that typing
    // leaves alone is completed here. No value stands both for a date already in full form and for
    // a text that cannot be read as one, such as month 13 or a three-digit year.
    const Row rows[] = {
        {"08/30", "08/2030"},       {"3/27", "03/2027"},       {"1/2030", "01/2030"},
        {" 08 / 2030 ", "08/2030"}, {"08/2030", std::nullopt}, {"08/203", std::nullopt},
        {"13/30", std::nullopt},    {"", std::nullopt},        {"08-30", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const auto normal = normalized_card_expiry(row.typed);
        ASSERT_EQ(normal.has_value(), row.shown.has_value());
        if (normal) {
            EXPECT_EQ(normal->view(), *row.shown);
        }
    }
}

TEST(CommittedTag, TrimmedOnceAndCaseKept) {
    // A tag is refused only if it is blank or exactly equal to one in the list after trimming.
    // Work is therefore accepted beside work, although tag_suggestions would offer no create row
    // for it.
    const std::vector<std::string> tags{"work", "Home"};
    EXPECT_EQ(committed_tag({}, "  work  "), "work");
    EXPECT_EQ(committed_tag(tags, "  work  "), std::nullopt);
    EXPECT_EQ(committed_tag(tags, "Work"), "Work");
    EXPECT_EQ(committed_tag(tags, " \t"), std::nullopt);
    EXPECT_EQ(committed_tag(tags, ""), std::nullopt);
}

}  // namespace
}  // namespace vorlamen::command::form
