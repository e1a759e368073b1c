/*
 * Checks the small steps behind the form's lists and its phone and address fields: moving a
 * highlight, choosing the row to open on, laying out a phone number for a country, and taking over
 * received place suggestions. The functions are called directly with plain values, and nearly all
 * expectations sit in tables. An empty optional means that there is nothing to highlight, write or
 * show, depending on the function.
 */
#include "command/form/model/list_moves.h"

#include <gtest/gtest.h>

#include <limits>

#include "command/form/model/address_suggestion.h"

namespace vorlamen::command::form {
namespace {

TEST(StepHighlight, WrapsModuloTheRows) {
    struct Row {
        std::int64_t highlighted;
        int step;
        std::size_t count;
        std::int64_t expected;
    };
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    // The result is a true modulo, never negative: -5 with step -1 over 3 rows is -6, which gives
    // 0. With no rows the value comes back unchanged. The extreme values need reducing before the
    // step is added, as most + 1 would overflow: most % 245 is 147, so the expected row is 148.
    const Row rows[] = {
        {0, +1, 3, 1},  {2, +1, 3, 0},      {0, -1, 3, 2},    {7, +1, 3, 2},
        {-1, +1, 3, 0}, {-5, -1, 3, 0},     {4, 1, 0, 4},     {most, +1, 245, most % 245 + 1},
        {0, +1, 1, 0},  {least, -1, 10, 1}, {most, -1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.highlighted << " " << row.step << " " << row.count);
        EXPECT_EQ(step_highlight(row.highlighted, row.step, row.count), row.expected);
    }
}

TEST(MoveEmailChoice, OpensAtTheEndsAndWraps) {
    struct Row {
        bool open;
        std::size_t choice;
        int step;
        std::size_t count;
        std::optional<std::size_t> expected;
    };
    // With the list closed the old choice is ignored, and the step alone picks the first or last
    // row. With it open, 9 in a list of 4 is first taken as 3, and one step down then wraps to 0.
    // No rows gives no choice at all.
    const Row rows[] = {
        {false, 0, -1, 4, 3},  // up with the list closed highlights the last
        {false, 2, +1, 4, 0},
        {true, 3, +1, 4, 0},
        {true, 0, -1, 4, 3},
        {true, 9, +1, 4, 0},  // a choice beyond a shorter list counts as its last row
        {true, 1, +1, 0, std::nullopt},
        {false, 0, -1, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(move_email_choice(row.open, row.choice, row.step, row.count), row.expected);
    }
}

TEST(OpeningHighlight, IsTheCurrentCountry) {
    const auto rows = phone_country_rows("", CountryNameLanguage::English);
    // The code must match in exact case. Without a match the answer is 0, also for an empty list,
    // where 0 is no valid index, so a caller must check the list before using it.
    const auto at = opening_highlight(rows, "BR");
    EXPECT_EQ(rows[at].code, "BR");
    EXPECT_EQ(opening_highlight(rows, "br"), 0u);
    EXPECT_EQ(opening_highlight(rows, ""), 0u);
    EXPECT_EQ(opening_highlight({}, "BR"), 0u);
}

TEST(PhoneTextForCountry, LaysOutNationalNumbersOnly) {
    struct Row {
        const char* name;
        std::string_view phone;
        std::string_view region;
        std::optional<std::string_view> expected;
    };
    // The digits are taken out and laid out for the new region: 91234-5678 has nine and fits
    // Portugal as 912 345 678, while eleven digits do not fit and stay bare. No value means the
    // field keeps its text.
    const Row rows[] = {
        {"Brazilian national number as Portuguese", "91234-5678", "PT", "912 345 678"},
        {"too long for Portugal: bare digits", "(11) 98765-4321", "PT", "11987654321"},
        {"a plus number keeps its text", "+55 11 98765-4321", "PT", std::nullopt},
        {"a letter keeps its text", "12a", "PT", std::nullopt},
        {"unchanged layout writes nothing", "912 345 678", "PT", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto text = phone_text_for_country(row.phone, row.region);
        // Both sides must agree on having a value before *row.expected may be read below.
        ASSERT_EQ(text.has_value(), row.expected.has_value()) << (text ? text->view() : "");
        if (text) {
            EXPECT_EQ(text->view(), *row.expected);
        }
    }
}

TEST(CountryButton, OnlyForTableRegions) {
    const auto brazil = country_button("BR");
    ASSERT_TRUE(brazil);
    EXPECT_EQ(brazil->code, "BR");
    EXPECT_EQ(brazil->calling_code, 55);
    EXPECT_EQ(country_button("XK")->calling_code, 383);
    EXPECT_FALSE(country_button("br"));  // regions are kept upper case
    EXPECT_FALSE(country_button("001"));
    EXPECT_FALSE(country_button("ZZ"));
    EXPECT_FALSE(country_button(""));
}

TEST(TakeSuggestions, KeepsOrderAndEmptiesWhatWasReceived) {
    std::vector<sync::PlaceSuggestion> received{{"place-4", "Rua Augusta, 1500", "São Paulo"},
                                                {"place-5", "Rua Augusta, 274", ""}};
    const auto kept = take_suggestions(std::move(received));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, std::string_view("place-4"));
    EXPECT_EQ(kept[0].secondary, std::string_view("São Paulo"));
    EXPECT_EQ(kept[1].main, std::string_view("Rua Augusta, 274"));
    EXPECT_TRUE(kept[1].secondary.empty());

    // Every value given is non-empty, so a field that was not cleared would make the comparison
    // with a fresh address fail.
    sync::PlaceAddress address{"a", "b", "c", "d", "e", "f", "g"};
    wipe_received(address);
    EXPECT_EQ(address, sync::PlaceAddress{});
}

}  // namespace
}  // namespace vorlamen::command::form
