/*
 * Converts dates to day counts and back in integer arithmetic, and gives leap years and month
 * lengths. Both conversions start the year on 1 March, which puts the leap day last, so one
 * formula covers all month starts. No argument is checked.
 */
#pragma once

// Days since 1970-01-01 and proleptic Gregorian dates, by eras of 400 years (146097 days).
// Callers keep years within ±300 million, where no step overflows.

#include <cstdint>

namespace vorlamen::vault {

struct CivilDay {
    std::int64_t year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
};

// 1970-01-01 counts as year 1969, shifted month 10: era 4, day of era 135080, and 584388 + 135080
// - 719468 = 0.
[[nodiscard]] constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month,
                                                     unsigned day) noexcept {
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero; subtracting 399 first rounds down, so year -1 falls in era
    // -1 as year_of_era 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t shifted_month =
        month > 2 ? std::int64_t{month} - 3 : std::int64_t{month} + 9;
    const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + std::int64_t{day} - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

[[nodiscard]] constexpr CivilDay civil_from_days(std::int64_t days) noexcept {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    // Takes out leap days before dividing: the era's last day, 146096, becomes 145999 and gives
    // year 399, not 400.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month =
        static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

[[nodiscard]] constexpr bool is_leap_year(std::int64_t year) noexcept {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// `month` indexes the table, so it must be 1 to 12.
[[nodiscard]] constexpr unsigned days_in_month(std::int64_t year, unsigned month) noexcept {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

}  // namespace vorlamen::vault
