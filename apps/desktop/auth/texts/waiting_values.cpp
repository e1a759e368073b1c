/*
 * Turns a pending recovery and the current time into the minutes, text key and progress of the
 * wait, then into a readable text. `waiting_values` does the arithmetic without any locale, and
 * `time_left_text` looks up the key it chose and fills in the numbers.
 */
#include "auth/texts/waiting_values.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"

namespace vorlamen::auth {
namespace {

constexpr std::int64_t ms_per_minute = 60'000;
constexpr std::uint64_t minutes_per_hour = 60;

std::int64_t saturating_difference(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        // A subtraction overflows only when the signs differ: a negative `b` means the true result
        // is too large, otherwise it is too small.
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

}  // namespace

WaitingValues waiting_values(std::int64_t now_ms,
                             const account::joining::StoredRecovery& recovery) noexcept {
    WaitingValues values;
    const std::int64_t left = saturating_difference(recovery.available_at, now_ms);
    // 61,000 ms left gives 1 + 1 = 2 minutes, 120,000 ms exactly 2; zero or less keeps the default
    // 0.
    if (left >= 1) {
        // Rounded up without adding first, so the largest difference cannot wrap.
        values.minutes_left = static_cast<std::uint64_t>(left / ms_per_minute) +
                              (left % ms_per_minute != 0 ? 1U : 0U);
    }
    // 62 minutes become 1 hour and 2 minutes, while 120 become 2 hours with the key that has no
    // minutes. Below 60 the default key stays.
    if (values.minutes_left >= minutes_per_hour) {
        values.hours = values.minutes_left / minutes_per_hour;
        values.minutes = values.minutes_left % minutes_per_hour;
        values.time_left_key = values.minutes != 0 ? i18n::TextKey("recovery.hoursMinutes")
                                                   : i18n::TextKey("recovery.hours");
    } else {
        values.minutes = values.minutes_left;
    }

    const std::int64_t total = saturating_difference(recovery.available_at, recovery.started_at);
    // Also keeps the division below away from a zero total.
    if (total < 1) {
        values.progress = 1.0F;
    } else {
        const std::int64_t elapsed = saturating_difference(now_ms, recovery.started_at);
        // A clock before the start gives a negative share, clamped to 0; one past the end is
        // clamped to 1. With 25,000 of 100,000 ms gone it is 0.25.
        values.progress =
            std::clamp(static_cast<float>(elapsed) / static_cast<float>(total), 0.0F, 1.0F);
    }
    return values;
}

std::string time_left_text(const WaitingValues& values, bool english) {
    const std::string_view locale = english ? i18n::english_locale : i18n::portuguese_locale;
    const std::string_view key = values.time_left_key.view();
    const std::string hours = std::to_string(values.hours);
    const std::string minutes = std::to_string(values.minutes);
    const i18n::NamedValue named[] = {{"hours", hours}, {"minutes", minutes}};
    // If the locale has no text for the key, the key itself is shown.
    return i18n::fill_placeholders(i18n::translate_for_locale(locale, key).value_or(key), named);
}

}  // namespace vorlamen::auth
