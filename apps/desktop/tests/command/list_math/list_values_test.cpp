/*
 * Checks the small values a list row shows: days left in the trash, the countdown ring of a code,
 * the code split in two, and a search text without its last word. Each function works from its
 * arguments alone, the clock included, so the tables can reach the ends of the 64-bit range and
 * malformed text.
 */
#include "command/list_math/list_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlamen::command {
namespace {

// A fixed clock in milliseconds, so that no result depends on when the test runs.
constexpr std::int64_t now = 1'750'000'000'000;
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

TEST(TrashDays, CountsWholeDaysLeft) {
    struct Row {
        const char* name;
        std::int64_t trashed_at;
        std::int64_t now_ms;
        std::int64_t days;
    };
    // Part days are dropped: after 28.5 days 1.5 are left, shown as 1. A date ahead adds to the
    // 30, and a period that has run out stops at 0. Between the highest time and the lowest clock
    // the difference does not fit 64 bits, so it is held at int64_max, and the 30 is added to the
    // days after the division.
    const Row rows[] = {
        {"trashed now", now, now, 30},
        {"29 days and 1 ms ago", now - 29 * day_ms - 1, now, 0},
        {"31 days ago", now - 31 * day_ms, now, 0},
        {"28.5 days ago", now - 28 * day_ms - day_ms / 2, now, 1},
        {"2 days ahead", now + 2 * day_ms, now, 32},
        {"clock before 1970", 0, -5, 30},
        {"lowest time", int64_min, now, 0},
        {"highest time", int64_max, now, 106'751'970'942},
        {"highest time, lowest clock", int64_max, int64_min, int64_max / day_ms + 30},
        {"lowest time, highest clock", int64_min, int64_max, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(trash_days(row.trashed_at, row.now_ms), row.days);
    }
}

TEST(Countdown, FractionStaysInside) {
    // The time left is in nanoseconds and the period in seconds: 7.5 s of 30 s is a quarter.
    EXPECT_DOUBLE_EQ(countdown_fraction(7'500'000'000, 30), 0.25);
    EXPECT_EQ(countdown_fraction(0, 30), 0.0);
    EXPECT_EQ(countdown_fraction(-1, 30), 0.0);
    EXPECT_EQ(countdown_fraction(std::numeric_limits<std::int64_t>::min(), 0), 0.0);
    // A period of 0 counts as one second: a code with a second or more left is full.
    EXPECT_EQ(countdown_fraction(1'000'000'000, 0), 1.0);
    EXPECT_DOUBLE_EQ(countdown_fraction(999'000'000, 0), 0.999);
    // More time left than the period holds is capped at a full ring.
    EXPECT_EQ(countdown_fraction(std::numeric_limits<std::int64_t>::max(), 1), 1.0);
}

TEST(Countdown, ArcEndsAtTheTop) {
    const RingArc quarter = countdown_arc(0.25);
    EXPECT_TRUE(quarter.present);
    // 90 degrees is the top, and a negative sweep turns back towards it: 180 - 90 = 90.
    EXPECT_DOUBLE_EQ(quarter.start_deg, 180.0);
    EXPECT_DOUBLE_EQ(quarter.sweep_deg, -90.0);
    EXPECT_FALSE(quarter.large);
    const RingArc full = countdown_arc(1.0);
    // A full ring stops at 0.9999 of the circle, so that its two ends remain distinct points.
    EXPECT_DOUBLE_EQ(full.sweep_deg, -0.9999 * 360);
    EXPECT_TRUE(full.large);
    EXPECT_FALSE(countdown_arc(0.0).present);
    EXPECT_FALSE(countdown_arc(-1.0).present);
    EXPECT_FALSE(countdown_arc(std::nan("")).present);
}

TEST(SpacedCode, SplitsLongCodesInHalves) {
    struct Row {
        const char* code;
        const char* shown;
    };
    // Codes under six bytes stay whole. An odd length gives the second part the extra character: 7
    // splits into 3 and 4.
    const Row rows[] = {
        {"12345", "12345"},
        {"123456", "123 456"},
        {"1234567", "123 4567"},
        {"", ""},
        {"12345678", "1234 5678"},
        // Half of "ééé" (6 bytes) falls inside the second "é": unchanged.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    // One buffer serves all rows, so spaced_code must replace what the row before left in it.
    vault::SecretString out;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        spaced_code(row.code, out);
        EXPECT_EQ(out.view(), row.shown);
    }
}

TEST(CutLastWord, LeavesTheWordsBefore) {
    struct Row {
        const char* text;
        const char* cut;
    };
    // White space at the end is skipped before the word is cut, and the run of white space before
    // the word becomes one plain space, whatever it was made of. Space further left stays as
    // written, as in "a  b". A lone word leaves nothing, not even a space.
    const Row rows[] = {
        {"mail #wo", "mail "},
        {"#wo", ""},
        {"", ""},
        {"   ", ""},
        {"a  b\t #x", "a  b "},
        {"mail #wo ", "mail "},
        // U+3000 and U+00A0 are white space too.
        {"mail\xE3\x80\x80#wo", "mail "},
        {"x\xC2\xA0y", "x "},
        // Bad UTF-8 reads as characters, never as space.
        {"\xFF\xFE #t", "\xFF\xFE "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(cut_last_word(row.text), row.cut);
    }
}

}  // namespace
}  // namespace vorlamen::command
