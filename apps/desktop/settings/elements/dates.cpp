/*
 * Writes instants as calendar dates in English or Portuguese, with month names from its own
 * tables. Each public form turns seconds into a QDate in the chosen zone through date_in, and an
 * invalid date becomes an empty string. format_date decides whether the year is written by
 * comparing with `now`; format_date_with_year reuses it with a made-up later `now`. The overloads
 * without a zone pass in the system's.
 */
#include "settings/elements/dates.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "base/i18n/locale.h"

namespace vorlamen::settings {

namespace {

// The tables are indexed by month number minus one, so each must run from January to December.
constexpr std::array<std::string_view, 12> english_months = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> portuguese_months = {
    "janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

constexpr std::array<std::string_view, 12> english_short_months = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> portuguese_short_months = {
    "jan.", "fev.", "mar.", "abr.", "maio", "jun.", "jul.", "ago.", "set.", "out.", "nov.", "dez."};

// Two years last at most 732 days, so 800 days on is a different year: 1 January 2025 is compared
// with 12 March 2027.
constexpr std::int64_t days_always_a_year_ahead = 800;
constexpr std::int64_t seconds_per_day = 86400;

// The date of `seconds` in `zone`, or an invalid date when QDateTime cannot hold the instant
// (its milliseconds must fit in 64 bits).
constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;

QDate date_in(std::int64_t seconds, const QTimeZone& zone) {
    if (seconds > limit || seconds < -limit) {
        return {};
    }
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, zone);
    return time.isValid() ? time.date() : QDate();
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Signed overflow is undefined in C++, so the builtin reports it instead. A sum can overflow
    // only when both terms have the same sign, so the sign of `b` tells which end to stop at.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

}  // namespace

QTimeZone system_date_zone() {
    QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.isValid() ? zone : QTimeZone::utc();
}

std::string format_date(Instant instant, Instant now, const QTimeZone& zone) {
    const QTimeZone used = zone.isValid() ? zone : QTimeZone::utc();
    const QDate date = date_in(instant.seconds, used);
    const QDate today = date_in(now.seconds, used);
    if (!date.isValid() || !today.isValid()) {
        return {};
    }
    const auto month = static_cast<std::size_t>(date.month() - 1);
    const std::string day = std::to_string(date.day());
    // Both years are taken in the same zone, because the zone can move a date across New Year:
    // 23:30 UTC on 31 December 2024 is already 2025 at UTC+1.
    const bool same_year = date.year() == today.year();
    const std::string year = std::to_string(date.year());
    if (i18n::current_locale_is_portuguese()) {
        std::string text = day + " de " + std::string(portuguese_months[month]);
        return same_year ? text : text + " de " + year;
    }
    std::string text = std::string(english_months[month]) + ' ' + day;
    return same_year ? text : text + ", " + year;
}

std::string format_date(Instant instant, Instant now) {
    return format_date(instant, now, system_date_zone());
}

std::string format_date_with_year(Instant instant, const QTimeZone& zone) {
    // Past the calendar's end the later date stops there, so the year is still written.
    const Instant later{
        std::min(saturating_add(instant.seconds, days_always_a_year_ahead * seconds_per_day),
                 limit),
        instant.nanos};
    std::string text = format_date(instant, later, zone);
    // format_date writes a plain "1", so the ordinal is put in afterwards. The space in the
    // pattern keeps it to the first day: "11 de" does not match.
    if (i18n::current_locale_is_portuguese() && text.starts_with("1 de")) {
        text.replace(0, 1, "1º");
    }
    return text;
}

std::string format_date_with_year(Instant instant) {
    return format_date_with_year(instant, system_date_zone());
}

std::string short_day_month(Instant instant, const QTimeZone& zone) {
    const QDate date = date_in(instant.seconds, zone.isValid() ? zone : QTimeZone::utc());
    if (!date.isValid()) {
        return {};
    }
    const auto month = static_cast<std::size_t>(date.month() - 1);
    const std::string day = std::to_string(date.day());
    if (i18n::current_locale_is_portuguese()) {
        // The ordinal is chosen from the day number here, as the text is built directly and not
        // through format_date. The short Portuguese names bring their own full stops, and "maio",
        // unshortened, has none.
        return (date.day() == 1 ? std::string("1º") : day) + " de " +
               std::string(portuguese_short_months[month]);
    }
    return std::string(english_short_months[month]) + ' ' + day;
}

std::string short_day_month(Instant instant) {
    return short_day_month(instant, system_date_zone());
}

}  // namespace vorlamen::settings
