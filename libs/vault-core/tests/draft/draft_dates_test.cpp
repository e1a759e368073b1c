/*
 * Checks the conversion between milliseconds since 1970 and a calendar day or timestamp written as
 * text. Tables of chosen rows pin the edges: days before 1970, leap days, malformed text and years
 * too large to count. Two further tests read lines from Python scripts through reference_lines and
 * compare the results with Python's own calendar, which would expose a mistake shared by the
 * tables and the code. Those two check the number of lines first, because a script that yields
 * nothing would otherwise pass without a single comparison.
 */
#include "vault/draft/draft_dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "reference_script.h"

namespace vorlamen::vault {
namespace {

constexpr std::int64_t day_millis = 86'400'000;

// A time anywhere in a day gives that day, so the division must round down, not toward zero: -1 /
// 86,400,000 is 0 in C++ and would name 1 January 1970 instead of 31 December 1969. Years are
// padded to four digits, and the sign of a negative year stands outside the padding, as in -0001.
TEST(FormatDay, WritesBothStyles) {
    struct Row {
        const char* name;
        std::int64_t time;
        const char* day_first;
        const char* year_first;
    };
    const Row rows[] = {
        {"epoch", 0, "01/01/1970", "1970-01-01"},
        {"one millisecond before", -1, "31/12/1969", "1969-12-31"},
        {"last millisecond of the first day", 86'399'999, "01/01/1970", "1970-01-01"},
        {"a whole day before", -day_millis, "31/12/1969", "1969-12-31"},
        {"2030-12-31", 1'924'905'600'000, "31/12/2030", "2030-12-31"},
        {"leap day", 1'709'164'800'000, "29/02/2024", "2024-02-29"},
        {"year 10000", 253'402'300'800'000, "01/01/10000", "10000-01-01"},
        {"year 1", -62'135'596'800'000, "01/01/0001", "0001-01-01"},
        {"year 0", -62'167'219'200'000, "01/01/0000", "0000-01-01"},
        {"year -1", -62'198'755'200'000, "01/01/-0001", "-0001-01-01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(format_day(row.time, DateStyle::DayFirst), row.day_first);
        EXPECT_EQ(format_day(row.time, DateStyle::YearFirst), row.year_first);
        // Any byte other than 0 is the year-first style.
        EXPECT_EQ(format_day(row.time, static_cast<DateStyle>(7)), row.year_first);
    }
}

// A result is the midnight that starts the day: 2030-12-31 is day 22,279 after 1970-01-01, and
// 22,279 * 86,400,000 is 1,924,905,600,000. Spaces around a part, leading zeros and plus signs are
// accepted, but the day must exist and the separator must fit the style. Month 257 has a row
// because, cut to 8 bits, it would become 1 and pass as January.
TEST(ParseDay, ReadsTypedDays) {
    struct Row {
        const char* name;
        const char* text;
        DateStyle style;
        std::optional<std::int64_t> expected;
    };
    constexpr auto year_first = DateStyle::YearFirst;
    constexpr auto day_first = DateStyle::DayFirst;
    // A failed read has to be an empty optional and not 0, since 0 is the valid time of 1 January
    // 1970.
    const std::optional<std::int64_t> none;
    const Row rows[] = {
        {"plain", "2030-12-31", year_first, 1'924'905'600'000},
        {"parts trimmed", "  2030 - 1 - 5 ", year_first, 1'893'801'600'000},
        {"plus signs", "+2030-+1-+5", year_first, 1'893'801'600'000},
        {"leading zeros", "02030-001-005", year_first, 1'893'801'600'000},
        {"unicode spaces trimmed", "\u30002030-12-31\u00a0", year_first, 1'924'905'600'000},
        {"leap day", "2024-02-29", year_first, 1'709'164'800'000},
        {"day first", "31/12/2030", day_first, 1'924'905'600'000},
        {"day first negative year", "01/01/-1", day_first, -62'198'755'200'000},
        {"29 February of a common year", "2030-02-29", year_first, none},
        {"29 February 1900", "1900-02-29", year_first, none},
        {"29 February 2000", "2000-02-29", year_first, 951'782'400'000},
        {"month 13", "2030-13-01", year_first, none},
        {"month 0", "2030-00-10", year_first, none},
        {"day 0", "2030-01-00", year_first, none},
        {"31 April", "2030-04-31", year_first, none},
        {"two parts", "2030-12", year_first, none},
        {"four parts", "2030-12-31-1", year_first, none},
        {"empty part", "2030--31", year_first, none},
        {"sign only", "+-12-31", year_first, none},
        {"minus month", "2030--1-05", year_first, none},
        {"minus day in day first", "-5/01/2030", day_first, none},
        {"other character", "2030-1a-05", year_first, none},
        {"non-ASCII digit", "2030-\u0661-05", year_first, none},
        {"month above 8 bits", "2030-257-05", year_first, none},
        {"year-first text in day-first style", "2030-12-31", day_first, none},
        {"day-first text in year-first style", "31/12/2030", year_first, none},
        {"empty", "", year_first, none},
        {"blank", " \t ", year_first, none},
        // Years far beyond what a millisecond count holds: the day count itself would overflow.
        {"largest 64-bit year", "9223372036854775807-12-31", year_first, none},
        {"year past 64 bits", "9223372036854775808-12-31", year_first, none},
        {"smallest 64-bit year", "31/12/-9223372036854775808", day_first, none},
        {"year 300 million", "300000000-01-01", year_first, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_day(row.text, row.style), row.expected);
    }
}

TEST(ParseDay, ReadsEveryDayUpToTheEndOfTheMillisecondRange) {
    // The last day whose midnight fits reads back; the day after it does not.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The remainder is 25,975,807, so the last midnight is 9,223,372,036,828,800,000. One more day
    // would pass the 64-bit maximum.
    const std::int64_t last_midnight = max - max % day_millis;
    EXPECT_EQ(parse_day(format_day(max, DateStyle::YearFirst), DateStyle::YearFirst),
              last_midnight);
    EXPECT_EQ(parse_day(format_day(max, DateStyle::DayFirst), DateStyle::DayFirst), last_midnight);
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // In C++ a remainder takes the sign of the dividend, here -25,975,808, so subtracting it moves
    // up from min to a midnight and cannot overflow.
    const std::int64_t first_midnight = min - min % day_millis;  // the first whole day after min
    EXPECT_EQ(parse_day(format_day(first_midnight, DateStyle::DayFirst), DateStyle::DayFirst),
              first_midnight);
    // The day of `min` itself starts before it.
    EXPECT_EQ(parse_day(format_day(min, DateStyle::DayFirst), DateStyle::DayFirst), std::nullopt);
}

// Every day of 800 years around 1970 against Python's date.fromordinal, both ways and in both
// styles, and every year's 29 February against calendar.isleap.
TEST(DayTexts, MatchPythonDatetime) {
    const std::vector<std::string> lines = reference_lines("calendar_reference.py");
    ASSERT_GT(lines.size(), 290'000U) << "python3 reference did not run";
    int failures = 0;
    std::size_t days = 0;
    std::size_t years = 0;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "day") {
            std::int64_t n = 0;
            std::string iso;
            in >> n >> iso;
            // Fixed positions work because these years have four digits: 2030-12-31 is cut into
            // 31, 12 and 2030 and joined as 31/12/2030.
            const std::string day_first =
                iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
            const std::int64_t midnight = n * day_millis;
            // Formatting is tried at the first and the last millisecond of the day, and reading
            // either style must return the first. An empty result is unequal to midnight, so a
            // refused day counts as a failure too.
            const bool ok =
                format_day(midnight, DateStyle::YearFirst) == iso &&
                format_day(midnight + day_millis - 1, DateStyle::DayFirst) == day_first &&
                parse_day(iso, DateStyle::YearFirst) == midnight &&
                parse_day(day_first, DateStyle::DayFirst) == midnight;
            // The counter rises on each failure but only the first ten are printed, so a broken
            // conversion does not flood the log.
            if (!ok && failures++ < 10) {
                ADD_FAILURE() << "day " << n << " (" << iso << ")";
            }
            ++days;
        } else if (tag == "leap") {
            std::string year;
            int leap = 0;
            in >> year >> leap;
            const bool reads = parse_day(year + "-02-29", DateStyle::YearFirst).has_value();
            if (reads != (leap == 1) && failures++ < 10) {
                ADD_FAILURE() << "29 February " << year;
            }
            ++years;
        }
    }
    // The Gregorian calendar repeats after 400 years, or 146,097 days. Two cycles and one closing
    // day make 292,195 days, and the years include both ends, hence 801.
    EXPECT_EQ(days, 2U * 146097U + 1U);
    EXPECT_EQ(years, 801U);
    EXPECT_EQ(failures, 0);
}

// The offset is subtracted to reach UTC: 12:00:00.5 at +01:00 is 11:00:00.5, so the day's
// 1,709,164,800,000 grows by 39,600,500. Fractions are padded or cut to three digits, giving 10
// for .01 and 123 for .123456789. Second 60 is accepted and equals the start of the next minute,
// while 61 is refused. Unlike parse_day, it refuses a five-digit year and a sign inside a field.
TEST(ParseTimestamp, ReadsRfc3339DateTimes) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const std::optional<std::int64_t> none;
    const Row rows[] = {
        {"offset and half a second", "2024-02-29T12:00:00.5+01:00", 1'709'204'400'500},
        {"epoch", "1970-01-01T00:00:00Z", 0},
        {"lower-case letters", "1970-01-01t00:00:00z", 0},
        {"space separator", "1970-01-01 00:00:01Z", 1000},
        {"trimmed", " \u30001970-01-01T00:00:01Z\n", 1000},
        {"negative offset", "1969-12-31T23:00:00-01:00", 0},
        {"second 60", "2016-12-31T23:59:60Z", 1'483'228'800'000},
        {"nine fraction digits", "1970-01-01T00:00:00.123456789Z", 123},
        {"fraction padded", "1970-01-01T00:00:00.01Z", 10},
        {"before 1970", "1969-12-31T23:59:59.999Z", -1},
        {"29 February of a common year", "2023-02-29T00:00:00Z", none},
        {"date only", "2024-01-01", none},
        {"no zone", "2024-01-01T00:00:00", none},
        {"no seconds", "2024-01-01T00:00Z", none},
        {"dot without digits", "2024-01-01T00:00:00.Z", none},
        {"hour 24", "2024-01-01T24:00:00Z", none},
        {"minute 60", "2024-01-01T00:60:00Z", none},
        {"second 61", "2024-01-01T00:00:61Z", none},
        {"offset without colon", "2024-01-01T00:00:00+0100", none},
        {"offset with seconds", "2024-01-01T00:00:00+01:00:00", none},
        {"offset hour 24", "2024-01-01T00:00:00+24:00", none},
        {"other separator", "2024-01-01X00:00:00Z", none},
        {"five-digit year", "12024-01-01T00:00:00Z", none},
        {"trailing text", "2024-01-01T00:00:00Zx", none},
        {"month 13", "2024-13-01T00:00:00Z", none},
        {"day 0", "2024-01-00T00:00:00Z", none},
        {"sign in a field", "2024-+1-01T00:00:00Z", none},
        {"empty", "", none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_timestamp(row.text), row.expected);
    }
}

// Generated RFC 3339 texts against Python's datetime.fromisoformat.
TEST(ParseTimestamp, MatchesPythonDatetime) {
    const std::vector<std::string> lines = reference_lines("timestamp_reference.py");
    ASSERT_EQ(lines.size(), 5000U) << "python3 reference did not run";
    int failures = 0;
    for (const std::string& line : lines) {
        // The expected milliseconds stand before the tab and the text to read after it.
        const std::size_t tab = line.find('\t');
        const std::int64_t expected = std::stoll(line.substr(0, tab));
        const std::string text = line.substr(tab + 1);
        // An empty result differs from any number, so a refused text is a failure here; the
        // script's lines therefore have to be timestamps that parse_timestamp accepts.
        if (parse_timestamp(text) != expected && failures++ < 10) {
            ADD_FAILURE() << text;
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vorlamen::vault
