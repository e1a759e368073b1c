/*
 * Checks the date wording shown for a recovery and the calendar arithmetic beneath it. Instants
 * become civil dates and times through a fixed zone offset, next_day decides what counts as
 * tomorrow, and recovery_date_text joins the day word to the formatted moment in English or
 * Portuguese. Hand-written tables cover the edges: leap years, year limits, invalid values and
 * extreme integers. The last test runs the same functions over two years of days and compares each
 * text with ICU's.
 */
#include "account/joining/recovery_dates.h"

#include <gtest/gtest.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorlamen::auth {
namespace {

// Takes plain ints so that the tables need no casts. Nothing is validated, which lets the tables
// build month 13 or minute 60, but values must fit in 8 bits or the cast would change them.
constexpr CivilDateTime at(std::int32_t year, int month, int day, int hour, int minute) {
    return {{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)},
            static_cast<std::uint8_t>(hour),
            static_cast<std::uint8_t>(minute)};
}

constexpr CivilDate on(std::int32_t year, int month, int day) {
    return at(year, month, day, 0, 0).date;
}

TEST(RecoveryDateText, TodayTomorrowOrTheMomentAlone) {
    struct Row {
        const char* name;
        CivilDate today;
        CivilDateTime moment;
        const char* english;
        const char* portuguese;
    };
    // The day word depends on calendar dates, not on elapsed hours: 00:00 on Jan 16 is tomorrow
    // for the whole of Jan 15. A moment on an earlier date gets no word. In 2000 the day after Feb
    // 28 is Feb 29, so Mar 1 stands alone, while in 1900 it is tomorrow. An invalid today merely
    // loses the word, but an invalid moment gives an empty text.
    const Row rows[] = {
        {"same day", on(2025, 1, 15), at(2025, 1, 15, 14, 5), "today, Jan 15, 2:05 PM",
         "hoje, 15 de jan., 14:05"},
        {"the day before", on(2025, 1, 14), at(2025, 1, 15, 14, 5), "tomorrow, Jan 15, 2:05 PM",
         "amanhã, 15 de jan., 14:05"},
        {"days before", on(2025, 1, 10), at(2025, 1, 15, 14, 5), "Jan 15, 2:05 PM",
         "15 de jan., 14:05"},
        {"the day after", on(2025, 1, 16), at(2025, 1, 15, 14, 5), "Jan 15, 2:05 PM",
         "15 de jan., 14:05"},
        {"last minute of today", on(2025, 1, 15), at(2025, 1, 15, 23, 59),
         "today, Jan 15, 11:59 PM", "hoje, 15 de jan., 23:59"},
        {"midnight tomorrow", on(2025, 1, 15), at(2025, 1, 16, 0, 0), "tomorrow, Jan 16, 12:00 AM",
         "amanhã, 16 de jan., 00:00"},
        {"noon", on(2025, 1, 10), at(2025, 1, 15, 12, 0), "Jan 15, 12:00 PM", "15 de jan., 12:00"},
        {"morning", on(2025, 1, 10), at(2025, 1, 15, 9, 5), "Jan 15, 9:05 AM", "15 de jan., 09:05"},
        {"leap day follows 28 February", on(2024, 2, 28), at(2024, 2, 29, 8, 0),
         "tomorrow, Feb 29, 8:00 AM", "amanhã, 29 de fev., 08:00"},
        {"1 March follows 28 February", on(2025, 2, 28), at(2025, 3, 1, 8, 0),
         "tomorrow, Mar 1, 8:00 AM", "amanhã, 1 de mar., 08:00"},
        {"1900 is no leap year", on(1900, 2, 28), at(1900, 3, 1, 8, 0), "tomorrow, Mar 1, 8:00 AM",
         "amanhã, 1 de mar., 08:00"},
        {"2000 is a leap year", on(2000, 2, 28), at(2000, 3, 1, 8, 0), "Mar 1, 8:00 AM",
         "1 de mar., 08:00"},
        {"new year", on(2024, 12, 31), at(2025, 1, 1, 1, 30), "tomorrow, Jan 1, 1:30 AM",
         "amanhã, 1 de jan., 01:30"},
        {"a year apart", on(2024, 1, 14), at(2025, 1, 15, 14, 5), "Jan 15, 2:05 PM",
         "15 de jan., 14:05"},
        {"no day after 9999", on(9999, 12, 31), at(10000, 1, 1, 0, 0), "Jan 1, 12:00 AM",
         "1 de jan., 00:00"},
        {"today in 9999", on(9999, 12, 31), at(9999, 12, 31, 23, 59), "today, Dec 31, 11:59 PM",
         "hoje, 31 de dez., 23:59"},
        {"an invalid today matches nothing", on(2025, 2, 30), at(2025, 3, 1, 8, 0),
         "Mar 1, 8:00 AM", "1 de mar., 08:00"},
        {"an invalid moment", on(2025, 1, 15), at(2025, 13, 1, 8, 0), "", ""},
        {"an invalid hour", on(2025, 1, 15), at(2025, 1, 15, 24, 0), "", ""},
        {"an invalid minute", on(2025, 1, 15), at(2025, 1, 15, 8, 60), "", ""},
        {"29 February of a common year", on(2025, 2, 28), at(2025, 2, 29, 8, 0), "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument picks the language: true gives English with a 12-hour clock and an
        // unpadded hour (9:05 AM), false gives Portuguese with a padded 24-hour clock (09:05).
        EXPECT_EQ(recovery_date_text(row.today, row.moment, true), row.english);
        EXPECT_EQ(recovery_date_text(row.today, row.moment, false), row.portuguese);
    }
}

TEST(CivilDates, FromUnixMillisecondsInAZone) {
    struct Row {
        const char* name;
        std::int64_t unix_ms;
        std::int32_t offset_seconds;
        CivilDateTime expected;
    };
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // The offset is added to UTC, so zones to the west are negative: 17:05 UTC with -10800 s reads
    // 14:05. Instants round down to the minute, which puts -1 ms at 23:59 on the previous day, not
    // at 00:00.
    const Row rows[] = {
        {"epoch", 0, 0, at(1970, 1, 1, 0, 0)},
        {"seconds are dropped", 59'999, 0, at(1970, 1, 1, 0, 0)},
        {"before the epoch rounds down", -1, 0, at(1969, 12, 31, 23, 59)},
        {"west of UTC", 0, -3 * 3600, at(1969, 12, 31, 21, 0)},
        {"east of UTC", 0, 9 * 3600, at(1970, 1, 1, 9, 0)},
        {"a half-hour zone", 0, 5 * 3600 + 1800, at(1970, 1, 1, 5, 30)},
        // 2025-01-15T17:05:00Z.
        {"São Paulo afternoon", 1'736'960'700'000, -3 * 3600, at(2025, 1, 15, 14, 5)},
        {"leap day", 1'709'164'800'000, 0, at(2024, 2, 29, 0, 0)},
        {"last instant of 9999", 253'402'300'799'999, 0, at(9999, 12, 31, 23, 59)},
        {"first instant of year 0", -62'167'219'200'000, 0, at(0, 1, 1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(civil_from_unix_ms(row.unix_ms, row.offset_seconds), row.expected);
    }
    // The extremes stay valid civil values, far outside the years a text names.
    for (const std::int64_t extreme : {max, min}) {
        for (const std::int32_t offset :
             {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
            // The largest instant plus an offset of 2147483647 s, in milliseconds, does not fit in
            // 64 bits, so a plain sum would overflow. Only validity is checked here, not which
            // date comes out.
            EXPECT_TRUE(is_valid(civil_from_unix_ms(extreme, offset)));
        }
    }
}

TEST(CivilDates, NextDay) {
    EXPECT_EQ(next_day(on(2024, 2, 28)), on(2024, 2, 29));
    EXPECT_EQ(next_day(on(2024, 2, 29)), on(2024, 3, 1));
    EXPECT_EQ(next_day(on(2023, 2, 28)), on(2023, 3, 1));
    EXPECT_EQ(next_day(on(2024, 4, 30)), on(2024, 5, 1));
    EXPECT_EQ(next_day(on(2024, 12, 31)), on(2025, 1, 1));
    // Years run straight through zero, so year -1 is followed by year 0.
    EXPECT_EQ(next_day(on(-1, 12, 31)), on(0, 1, 1));
    EXPECT_EQ(next_day(on(9999, 12, 30)), on(9999, 12, 31));
    // An empty result has two meanings: the date is invalid, as with month 0 or April 31, or it
    // lies at or past the last day of 9999. The moment 10000-01-01 still gets a text in the table
    // above, but no day follows it here.
    EXPECT_EQ(next_day(on(9999, 12, 31)), std::nullopt);
    EXPECT_EQ(next_day(on(10000, 1, 1)), std::nullopt);
    EXPECT_EQ(next_day(on(2024, 0, 1)), std::nullopt);
    EXPECT_EQ(next_day(on(2024, 4, 31)), std::nullopt);
}

// ICU is the independent reference for both formats, in the same zone: "MMM d, h:mm a" in en_US
// and "d 'de' MMM, HH:mm" in pt_BR.
class IcuReference {
  public:
    // UDAT_PATTERN in both style places makes ICU use the given pattern, and each -1 says that the
    // string ends at its null character. EXPECT is used because the fatal assertions cannot be
    // used in a constructor.
    IcuReference(const char* locale, const char16_t* pattern, const char16_t* zone) {
        UErrorCode status = U_ZERO_ERROR;
        format_ = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone, -1, pattern, -1, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    }
    // The object owns the ICU formatter and closes it in the destructor, so a copy would close it
    // twice.
    IcuReference(const IcuReference&) = delete;
    IcuReference& operator=(const IcuReference&) = delete;
    ~IcuReference() { udat_close(format_); }

    std::string format(std::int64_t unix_ms) const {
        // One status serves both calls: ICU functions return at once when it already holds an
        // error, so the single check at the end covers formatting and conversion.
        UErrorCode status = U_ZERO_ERROR;
        std::array<UChar, 128> utf16{};
        const int32_t length = udat_format(format_, static_cast<UDate>(unix_ms), utf16.data(),
                                           utf16.size(), nullptr, &status);
        std::array<char, 256> utf8{};
        int32_t utf8_length = 0;
        // The length from udat_format is passed on, so the UTF-16 text needs no terminator.
        u_strToUTF8(utf8.data(), utf8.size(), &utf8_length, utf16.data(), length, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        return std::string(utf8.data(), static_cast<std::size_t>(utf8_length));
    }

  private:
    UDateFormat* format_ = nullptr;
};

TEST(RecoveryDateText, MatchesIcuOnEveryDayOfTwoYears) {
    struct Zone {
        const char16_t* name;
        std::int32_t offset_seconds;  // constant over 2024 and 2025
    };
    constexpr std::int64_t ms_per_day = 86'400'000;
    // 2024-01-01T00:00:00Z and 2026-01-01T00:00:00Z.
    constexpr std::int64_t first_day = 1'704'067'200'000;
    // Exclusive: the loop covers 731 days, 366 in 2024 and 365 in 2025.
    constexpr std::int64_t end_day = 1'767'225'600'000;
    // 00:00, 09:05, 12:00 and 23:59 cover the switch between AM and PM, hour 12 in both halves,
    // and padding of hour and minute.
    constexpr std::array<std::int64_t, 4> minutes_of_day = {0, 9 * 60 + 5, 12 * 60, 23 * 60 + 59};
    for (const Zone zone : {Zone{u"UTC", 0}, Zone{u"America/Sao_Paulo", -3 * 3600}}) {
        const IcuReference english("en_US", u"MMM d, h:mm a", zone.name);
        const IcuReference portuguese("pt_BR", u"d 'de' MMM, HH:mm", zone.name);
        int compared = 0;
        for (std::int64_t day = first_day; day < end_day; day += ms_per_day) {
            for (const std::int64_t minute : minutes_of_day) {
                // Local midnight plus the minute, as an instant.
                const std::int64_t instant =
                    day + minute * 60'000 - std::int64_t{zone.offset_seconds} * 1000;
                // In São Paulo, minute 0 gives the instant 03:00 UTC, and the offset brings it
                // back to 00:00 on the same date.
                const CivilDateTime moment = civil_from_unix_ms(instant, zone.offset_seconds);
                // Going back exactly one day lands on the previous date because the offset is
                // constant over these years.
                const CivilDate before =
                    civil_from_unix_ms(instant - ms_per_day, zone.offset_seconds).date;
                // Three days earlier is neither the same day nor the day before, so the text must
                // equal ICU's with no word in front.
                const CivilDate long_before =
                    civil_from_unix_ms(instant - 3 * ms_per_day, zone.offset_seconds).date;
                const std::string en = english.format(instant);
                const std::string pt = portuguese.format(instant);
                // A fatal assertion stops at the first mismatch and prints its instant, instead of
                // repeating one fault for thousands of texts.
                ASSERT_EQ(recovery_date_text(long_before, moment, true), en) << instant;
                ASSERT_EQ(recovery_date_text(long_before, moment, false), pt) << instant;
                ASSERT_EQ(recovery_date_text(moment.date, moment, true), "today, " + en);
                ASSERT_EQ(recovery_date_text(moment.date, moment, false), "hoje, " + pt);
                ASSERT_EQ(recovery_date_text(before, moment, true), "tomorrow, " + en);
                ASSERT_EQ(recovery_date_text(before, moment, false), "amanhã, " + pt);
                ++compared;
            }
        }
        // Shows that the loops really ran: 731 days with 4 times each make 2924 moments per zone.
        EXPECT_EQ(compared, (366 + 365) * 4);
    }
}

}  // namespace
}  // namespace vorlamen::auth
