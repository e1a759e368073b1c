/*
 * Converts between milliseconds since 1970 and text, using the calendar's day counts. format_day
 * and parse_day handle whole days in one of two styles, day/month/year or year-month-day, and
 * parse_day gives the UTC midnight of the day. parse_timestamp reads a full date and time with a
 * zone and returns the UTC instant. Both parsers return nothing for text they cannot read
 * completely, rather than a partial result.
 */
#include "vault/draft/draft_dates.h"

#include <charconv>
#include <cstdlib>

#include "vault/base/calendar.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {

namespace {

constexpr std::int64_t millis_per_day = 86'400'000;

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// A run of ASCII digits with an optional sign, into a signed 64-bit number; nothing for an empty
// run, a lone sign, another character or overflow.
std::optional<std::int64_t> read_decimal(std::string_view text, bool allow_minus) noexcept {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, whose range is one larger.
    std::int64_t value = 0;
    for (const char c : text) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        // Each digit is subtracted, so "42" goes 0, -4, -42 and is negated at the end. The
        // overflow checks stop at the first digit that does not fit.
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_sub_overflow(value, c - '0', &value)) {
            return std::nullopt;
        }
    }
    if (negative) {
        return value;
    }
    // The lowest value has no positive counterpart, so negating it would overflow.
    if (value == INT64_MIN) {
        return std::nullopt;
    }
    return -value;
}

// Exactly `count` ASCII digits at `at`.
std::optional<int> fixed_digits(std::string_view text, std::size_t at, std::size_t count) noexcept {
    // Checking the length first lets callers index any character before the end of a run that was
    // read successfully.
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string format_day(std::int64_t time, DateStyle style) {
    std::int64_t days = time / millis_per_day;
    // Division rounds toward zero, but days must round down: -1 ms gives 0 with a negative
    // remainder, which becomes day -1, 31 December 1969.
    if (time % millis_per_day < 0) {
        --days;
    }
    const CivilDay day = civil_from_days(days);
    // Written by hand, not through printf: exports write two dates for every item. The year has
    // at least four digits, after a minus sign when negative; month and day have two.
    std::string year;
    if (day.year < 0) {
        year.push_back('-');
    }
    char digits[24];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, day.year < 0 ? -day.year : day.year);
    const auto length = static_cast<std::size_t>(written.ptr - digits);
    // Pads on the left, so year 987 is written as "0987"; longer years are not cut.
    year.append(length < 4 ? 4 - length : 0, '0').append(digits, length);
    const auto two = [](unsigned value) {
        return std::string{static_cast<char>('0' + value / 10 % 10),
                           static_cast<char>('0' + value % 10)};
    };
    if (style == DateStyle::DayFirst) {
        return two(day.day) + '/' + two(day.month) + '/' + year;
    }
    return year + '-' + two(day.month) + '-' + two(day.day);
}

std::optional<std::int64_t> parse_day(std::string_view text, DateStyle style) {
    const char separator = style == DateStyle::DayFirst ? '/' : '-';
    const std::string_view trimmed = trim(text);
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = trimmed.find(separator, start);
        // A fourth part is refused before it is written, which keeps `parts` in bounds:
        // "2024-01-02-03" gives nothing.
        if (count == parts.size()) {
            return std::nullopt;
        }
        // Parts are trimmed one by one and need no leading zeros, so "5 / 1 / 2024" is read in the
        // day-first style.
        parts[count++] =
            trim(trimmed.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (count != parts.size()) {
        return std::nullopt;
    }
    const bool day_first = style == DateStyle::DayFirst;
    const auto year = read_decimal(parts[day_first ? 2 : 0], true);
    const auto month = read_decimal(parts[1], false);
    const auto day = read_decimal(parts[day_first ? 0 : 2], false);
    // The limit of 255 only keeps the casts to unsigned lossless; whether the day exists is
    // settled by the round trip below.
    if (!year || !month || !day || *month > 255 || *day > 255) {
        return std::nullopt;
    }
    // Beyond this no midnight fits in the millisecond range, and the day count below could
    // overflow.
    if (*year > max_day_text_year || *year < -max_day_text_year) {
        return std::nullopt;
    }
    const std::int64_t days =
        days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // Converting back exposes days that do not exist: 30 February 2023 comes back as 2 March,
    // differs from the input and is refused.
    const CivilDay back = civil_from_days(days);
    if (back.year != *year || back.month != *month || back.day != *day) {
        return std::nullopt;
    }
    std::int64_t millis = 0;
    if (__builtin_mul_overflow(days, millis_per_day, &millis)) {
        return std::nullopt;
    }
    return millis;
}

// Reads fields at fixed positions, so each number needs its full width, as in
// "2024-01-02T03:04:05Z". That shortest form has 20 characters, the minimum length required below.
std::optional<std::int64_t> parse_timestamp(std::string_view text) {
    const std::string_view s = trim(text);
    const auto year = fixed_digits(s, 0, 4);
    const auto month = fixed_digits(s, 5, 2);
    const auto day = fixed_digits(s, 8, 2);
    // The three reads must succeed before s[4] and s[7] are looked at, since they prove that the
    // text is long enough.
    if (!year || !month || !day || s[4] != '-' || s[7] != '-' || s.size() < 20) {
        return std::nullopt;
    }
    // The month is checked first, so days_in_month is asked only about months 1 to 12.
    if (*month < 1 || *month > 12 || *day < 1 ||
        static_cast<unsigned>(*day) > days_in_month(*year, static_cast<unsigned>(*month))) {
        return std::nullopt;
    }
    if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') {
        return std::nullopt;
    }
    const auto hour = fixed_digits(s, 11, 2);
    const auto minute = fixed_digits(s, 14, 2);
    const auto second = fixed_digits(s, 17, 2);
    // Second 60 is allowed for leap seconds and counts on into the next minute: 23:59:60 gives the
    // same instant as the following midnight.
    if (!hour || !minute || !second || s[13] != ':' || s[16] != ':' || *hour > 23 || *minute > 59 ||
        *second > 60) {
        return std::nullopt;
    }
    std::size_t at = 19;
    std::int64_t millis_part = 0;
    if (s[at] == '.') {
        ++at;
        const std::size_t digits_start = at;
        while (at < s.size() && is_digit(s[at])) {
            // Digits after the third are checked but cut off, not rounded: ".1239" gives 123 ms.
            if (at - digits_start < 3) {
                millis_part = millis_part * 10 + (s[at] - '0');
            }
            ++at;
        }
        if (at == digits_start) {
            return std::nullopt;
        }
        // Short fractions are scaled up to milliseconds, so ".5" becomes 500.
        for (std::size_t n = at - digits_start; n < 3; ++n) {
            millis_part *= 10;
        }
    }
    // A zone is required; text that ends after the seconds or the fraction is refused.
    if (at >= s.size()) {
        return std::nullopt;
    }
    std::int64_t offset_minutes = 0;
    if (s[at] == 'Z' || s[at] == 'z') {
        ++at;
    } else if (s[at] == '+' || s[at] == '-') {
        const auto offset_hour = fixed_digits(s, at + 1, 2);
        const auto offset_minute = fixed_digits(s, at + 4, 2);
        // Both reads reach past position at + 3, so looking for the colon there stays in bounds.
        if (!offset_hour || !offset_minute || s[at + 3] != ':' || *offset_hour > 23 ||
            *offset_minute > 59) {
            return std::nullopt;
        }
        offset_minutes = *offset_hour * 60 + *offset_minute;
        if (s[at] == '-') {
            offset_minutes = -offset_minutes;
        }
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != s.size()) {
        return std::nullopt;
    }
    const std::int64_t days =
        days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // Local time minus the offset gives UTC: 12:00:00+02:00 is 43200 - 7200 = 36000 seconds, or
    // 10:00. The result may be negative or exceed a day, which the sum below carries into the
    // neighbouring date.
    const std::int64_t seconds = (*hour * 60 + *minute) * 60 + *second - offset_minutes * 60;
    return days * millis_per_day + seconds * 1000 + millis_part;
}

}  // namespace vorlamen::vault
