#include "account/joining/recovery_dates.h"

#include <array>
#include <limits>
#include <string_view>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "vault/base/calendar.h"

namespace vorlamen::auth {
namespace {

constexpr std::array<std::string_view, 12> english_months = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> portuguese_months = {
    "jan.", "fev.", "mar.", "abr.", "mai.", "jun.", "jul.", "ago.", "set.", "out.", "nov.", "dez."};

constexpr std::int64_t ms_per_minute = 60'000;
constexpr std::int64_t minutes_per_day = 24 * 60;

std::uint8_t days_in_month(std::int64_t year, std::uint8_t month) noexcept {
    return static_cast<std::uint8_t>(vault::days_in_month(year, month));
}

CivilDate civil_from_days(std::int64_t days) noexcept {
    const vault::CivilDay day = vault::civil_from_days(days);
    // int64 milliseconds span under 300 million years: the year fits.
    return {static_cast<std::int32_t>(day.year), static_cast<std::uint8_t>(day.month),
            static_cast<std::uint8_t>(day.day)};
}

// Floor division for a positive divisor.
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) noexcept {
    const std::int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

void append_two_digits(std::string& out, unsigned value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

std::string format_moment(const CivilDateTime& moment, bool english) {
    std::string out;
    const unsigned day = moment.date.day;
    const unsigned minute = moment.minute;
    if (english) {
        out += english_months[moment.date.month - 1U];
        out += ' ';
        out += std::to_string(day);
        out += ", ";
        const unsigned hour = moment.hour % 12 == 0 ? 12U : moment.hour % 12U;
        out += std::to_string(hour);
        out += ':';
        append_two_digits(out, minute);
        out += moment.hour < 12 ? " AM" : " PM";
    } else {
        out += std::to_string(day);
        out += " de ";
        out += portuguese_months[moment.date.month - 1U];
        out += ", ";
        append_two_digits(out, moment.hour);
        out += ':';
        append_two_digits(out, minute);
    }
    return out;
}

std::string day_word(i18n::TextKey key, bool english) {
    const std::string_view locale = english ? i18n::english_locale : i18n::portuguese_locale;
    return std::string(i18n::translate_for_locale(locale, key.view()).value_or(key.view()));
}

}  // namespace

bool is_valid(CivilDate date) noexcept {
    return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= days_in_month(date.year, date.month);
}

bool is_valid(CivilDateTime moment) noexcept {
    return is_valid(moment.date) && moment.hour < 24 && moment.minute < 60;
}

std::optional<CivilDate> next_day(CivilDate date) noexcept {
    if (!is_valid(date) || date.year > latest_civil_year) {
        return std::nullopt;
    }
    if (date.day < days_in_month(date.year, date.month)) {
        return CivilDate{date.year, date.month, static_cast<std::uint8_t>(date.day + 1)};
    }
    if (date.month < 12) {
        return CivilDate{date.year, static_cast<std::uint8_t>(date.month + 1), 1};
    }
    if (date.year >= latest_civil_year) {
        return std::nullopt;
    }
    return CivilDate{date.year + 1, 1, 1};
}

CivilDateTime civil_from_unix_ms(std::int64_t unix_ms, std::int32_t offset_seconds) noexcept {
    // Whole minutes first: a minute count plus any 32-bit offset in minutes cannot overflow.
    const std::int64_t minutes = floor_div(unix_ms, ms_per_minute) + floor_div(offset_seconds, 60);
    const std::int64_t days = floor_div(minutes, minutes_per_day);
    const std::int64_t minute_of_day = minutes - days * minutes_per_day;
    return {civil_from_days(days), static_cast<std::uint8_t>(minute_of_day / 60),
            static_cast<std::uint8_t>(minute_of_day % 60)};
}

std::string recovery_date_text(CivilDate today, CivilDateTime moment, bool english) {
    if (!is_valid(moment)) {
        return {};
    }
    std::string formatted = format_moment(moment, english);
    if (!is_valid(today)) {
        return formatted;
    }
    if (moment.date == today) {
        return day_word("recovery.today", english) + ", " + formatted;
    }
    if (next_day(today) == moment.date) {
        return day_word("recovery.tomorrow", english) + ", " + formatted;
    }
    return formatted;
}

}  // namespace vorlamen::auth
