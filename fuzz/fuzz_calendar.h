#pragma once

// The proleptic Gregorian calendar as the targets' models count it, written apart from the
// readers they check: whole years of 365 days, their leap days, then the months.

#include <cstdint>

namespace vorlamen::fuzz {

[[nodiscard]] inline std::int64_t floor_divide(std::int64_t a, std::int64_t b) noexcept {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

[[nodiscard]] inline bool is_leap(std::int64_t year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The days in `month` (1 to 12) of `year`.
[[nodiscard]] inline unsigned month_days(std::int64_t year, unsigned month) noexcept {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
}

// Days from 1970-01-01 to the date, `month` 1 to 12.
[[nodiscard]] inline std::int64_t days_of(std::int64_t year, unsigned month,
                                          unsigned day) noexcept {
    constexpr unsigned before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const auto leaps_before = [](std::int64_t y) {
        const std::int64_t p = y - 1;
        return floor_divide(p, 4) - floor_divide(p, 100) + floor_divide(p, 400);
    };
    return 365 * (year - 1970) + leaps_before(year) - leaps_before(1970) + before[month - 1] +
           (month > 2 && is_leap(year) ? 1 : 0) + day - 1;
}

}  // namespace vorlamen::fuzz
