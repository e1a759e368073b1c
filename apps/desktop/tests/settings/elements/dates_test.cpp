/*
 * Checks the date texts of the settings pages against fixed strings and against ICU. A test builds
 * Instants from wall-clock times with at(), picks a language through i18n::set_current_locale and
 * compares what format_date, format_date_with_year and short_day_month return. The locale is state
 * shared by the tests, so the fixture puts English back after each one. The exhaustive test goes
 * through icu_format, which asks ICU for its own pattern and text, so expected values there are
 * computed instead of written by hand.
 */
#include "settings/elements/dates.h"

#include <gtest/gtest.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>
#include <QDate>
#include <QDateTime>

#include <limits>
#include <string>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen::settings {
namespace {

QTimeZone zone(const char* name) {
    return QTimeZone(QByteArray(name));
}

// Reads the hour as wall-clock time in the given zone and converts it to Unix seconds, so the same
// arguments with another zone give another instant. Only whole hours fit; a caller adds seconds
// for anything finer.
Instant at(int year, int month, int day, int hour, const QTimeZone& in) {
    return {QDateTime(QDate(year, month, day), QTime(hour, 0), in).toSecsSinceEpoch(), 0};
}

class DatesTest : public ::testing::Test {
  protected:
    // Runs even after a failed assertion, so a test that stopped while in pt-BR does not change
    // the texts the next one expects.
    void TearDown() override { i18n::set_current_locale("en"); }
};

TEST_F(DatesTest, YearShownOnlyForAnotherYear) {
    const QTimeZone sao_paulo = zone("America/Sao_Paulo");
    const Instant march_2026 = at(2026, 3, 5, 12, sao_paulo);
    // The year is compared with this instant: 2026 against 2026 drops it, 2024 against 2026 keeps
    // it.
    const Instant now = at(2026, 11, 20, 9, sao_paulo);
    const Instant march_2024 = at(2024, 3, 5, 12, sao_paulo);
    EXPECT_EQ(format_date(march_2026, now, sao_paulo), "March 5");
    EXPECT_EQ(format_date(march_2024, now, sao_paulo), "March 5, 2024");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(format_date(march_2026, now, sao_paulo), "5 de março");
    EXPECT_EQ(format_date(march_2024, now, sao_paulo), "5 de março de 2024");
    // On the first of a month format_date keeps the plain number in Portuguese, whereas
    // format_date_with_year and short_day_month write "1º".
    EXPECT_EQ(format_date(at(2026, 3, 1, 12, sao_paulo), now, sao_paulo), "1 de março");
}

TEST_F(DatesTest, WithYearAndThePortugueseOrdinal) {
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(format_date_with_year(at(2025, 1, 1, 10, utc), utc), "January 1, 2025");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(format_date_with_year(at(2025, 1, 1, 10, utc), utc), "1º de janeiro de 2025");
    // Days 11 and 21 end in 1 but take no ordinal, so the rule must test the whole day number, not
    // its last digit.
    EXPECT_EQ(format_date_with_year(at(2025, 1, 11, 10, utc), utc), "11 de janeiro de 2025");
    EXPECT_EQ(format_date_with_year(at(2025, 1, 21, 10, utc), utc), "21 de janeiro de 2025");
}

TEST_F(DatesTest, TheZoneDecidesTheDay) {
    // 23:30 on 31 December UTC: still that day in UTC and with no zone, already 1 January in
    // Tokyo, and earlier that evening in São Paulo.
    const Instant late = {at(2024, 12, 31, 23, QTimeZone::utc()).seconds + 1800, 0};
    // With now in 2024, 31 December carries no year. In Tokyo, at UTC+9, the instant is 08:30 on 1
    // January 2025, so the year appears as well.
    const Instant now = at(2024, 6, 1, 0, QTimeZone::utc());
    EXPECT_EQ(format_date(late, now, QTimeZone()), "December 31");
    EXPECT_EQ(format_date(late, now, QTimeZone::utc()), "December 31");
    EXPECT_EQ(format_date(late, now, zone("America/Sao_Paulo")), "December 31");
    EXPECT_EQ(format_date(late, now, zone("Asia/Tokyo")), "January 1, 2025");
}

TEST_F(DatesTest, InstantsOutsideTheCalendarGiveNothing) {
    const QTimeZone utc = QTimeZone::utc();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(format_date({max, 0}, {0, 0}, utc), "");
    EXPECT_EQ(format_date({min, 0}, {0, 0}, utc), "");
    // The reference instant counts too: when now has no calendar year to compare with, the result
    // is empty even though the date itself is valid.
    EXPECT_EQ(format_date({0, 0}, {max, 0}, utc), "");
    EXPECT_EQ(format_date_with_year({max, 0}, utc), "");
    // Zero seconds is an ordinary date, not a mark for a missing one.
    EXPECT_EQ(format_date_with_year({0, 0}, utc), "January 1, 1970");
}

// ICU's own formatting of the best patterns for "MMMMd" and "yMMMMd" agrees on every day of two
// years, in both languages, in the same zone.
std::string icu_format(const char* locale, const char* skeleton, double millis,
                       const char* zone_name) {
    // ICU functions return at once when the status already holds a failure, so one status passes
    // through the whole chain and is checked at the end.
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(locale, &status);
    std::u16string wide_skeleton(skeleton, skeleton + std::char_traits<char>::length(skeleton));
    UChar pattern[64];
    const int32_t length =
        udatpg_getBestPattern(generator, wide_skeleton.data(),
                              static_cast<int32_t>(wide_skeleton.size()), pattern, 64, &status);
    udatpg_close(generator);
    std::u16string zone16(zone_name, zone_name + std::char_traits<char>::length(zone_name));
    // UDAT_PATTERN in both style places makes ICU use the pattern argument instead of a predefined
    // date or time style.
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone16.data(),
                                    static_cast<int32_t>(zone16.size()), pattern, length, &status);
    UChar out[128];
    const int32_t out_length = udat_format(format, millis, out, 128, nullptr, &status);
    udat_close(format);
    char utf8[256];
    int32_t utf8_length = 0;
    u_strToUTF8(utf8, 256, &utf8_length, out, out_length, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return std::string(utf8, static_cast<std::size_t>(utf8_length));
}

TEST_F(DatesTest, EveryDayMatchesIcu) {
    const char* zone_name = "America/Sao_Paulo";
    const QTimeZone sao_paulo = zone(zone_name);
    // The reference year is 2025, so the days of 2024 cover the form with a year and those of 2025
    // the form without. The skeleton chosen below follows the same split.
    const Instant now = at(2025, 7, 1, 12, sao_paulo);
    for (const auto& [ours, theirs] :
         std::vector<std::pair<const char*, const char*>>{{"en", "en_US"}, {"pt-BR", "pt_BR"}}) {
        i18n::set_current_locale(ours);
        for (QDate day(2024, 1, 1); day.year() < 2026; day = day.addDays(1)) {
            const Instant noon = at(day.year(), day.month(), day.day(), 12, sao_paulo);
            // ICU takes milliseconds since the epoch as a double, while Instant holds seconds.
            const double millis = static_cast<double>(noon.seconds) * 1000;
            const char* skeleton = day.year() == 2025 ? "MMMMd" : "yMMMMd";
            ASSERT_EQ(format_date(noon, now, sao_paulo),
                      icu_format(theirs, skeleton, millis, zone_name))
                << ours << ' ' << day.toString(Qt::ISODate).toStdString();
        }
    }
}

// The local days come from GNU date (TZ=… date -d TEXT "+%b %-d").
TEST_F(DatesTest, ShortDayAndMonthInTheZone) {
    struct Case {
        std::int64_t seconds;
        const char* zone;
        const char* english;
        const char* portuguese;
    };
    // The first three rows share one instant: 23:30 UTC on 31 March is 08:30 on 1 April in Tokyo
    // and 16:30 on 31 March in Los Angeles. The May row covers a Portuguese month that is written
    // whole, without the full stop of "abr." or "set.".
    const Case cases[] = {
        {1774999800, "Asia/Tokyo", "Apr 1", "1º de abr."},  // 2026-03-31T23:30:00Z
        {1774999800, "America/Los_Angeles", "Mar 31", "31 de mar."},
        {1774999800, "UTC", "Mar 31", "31 de mar."},
        {1777618800, "UTC", "May 1", "1º de maio"},                   // 2026-05-01T09:00:00+02:00
        {1789473600, "America/Los_Angeles", "Sep 15", "15 de set."},  // 2026-09-15T12:00:00Z
    };
    for (const Case& c : cases) {
        i18n::set_current_locale("en");
        EXPECT_EQ(short_day_month({c.seconds, 0}, zone(c.zone)), c.english) << c.zone;
        i18n::set_current_locale("pt-BR");
        EXPECT_EQ(short_day_month({c.seconds, 0}, zone(c.zone)), c.portuguese) << c.zone;
    }
    EXPECT_EQ(short_day_month({std::numeric_limits<std::int64_t>::max(), 0}, QTimeZone::utc()), "");
}

}  // namespace
}  // namespace vorlamen::settings
