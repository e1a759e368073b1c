#pragma once

// The small values a list row and the search field work out: the trash countdown, the code
// ring's fraction and arc, a code in two halves and the search text without its last word.
// Every input is taken as it comes (any int64, any bytes); none of these fails.

#include <cstdint>
#include <string>
#include <string_view>

#include "vault/base/secret.h"

namespace vorlamen::command {

inline constexpr std::int64_t day_ms = 86'400'000;
// How long an item stays in the trash.
inline constexpr std::int64_t trash_keep_ms = 30 * day_ms;

// Whole days left before an item trashed at `trashed_at` (ms since 1970) goes, at `now_ms`
// (a time before 1970 counts as 0): (trashed_at − now + 30 days) ÷ 1 day, truncated, worked out
// in 128 bits so that no stored value overflows; never below 0.
[[nodiscard]] std::int64_t trash_days(std::int64_t trashed_at, std::int64_t now_ms) noexcept;

// The part of a code's period left: `remaining_ns` (negative counts as 0) over `period_s`
// seconds (0 counts as 1), capped to [0, 1].
[[nodiscard]] double countdown_fraction(std::int64_t remaining_ns, std::uint32_t period_s) noexcept;

// The coloured arc of the ring in Qt's angles (degrees counter-clockwise from three o'clock):
// it starts `sweep` degrees before the top and runs clockwise to the top. None for a fraction of
// 0 (or NaN); the sweep is at most 0.9999 of a turn.
struct RingArc {
    bool present = false;
    double start_deg = 90.0;
    // Negative: clockwise.
    double sweep_deg = 0.0;
    // Above half a turn.
    bool large = false;
};
[[nodiscard]] RingArc countdown_arc(double fraction) noexcept;

// A code as a row shows it: one of more than 5 bytes split at half its length (rounded down)
// with one space when that is a character boundary ("123456" gives "123 456", "1234567" gives
// "123 4567"); every other code unchanged. Into `out`, replacing what it held.
void spaced_code(std::string_view code, vault::SecretString& out);

// The search text without its last word: cut before the last run of characters that are not
// Unicode White_Space, trailing white space removed, then one space when something is left
// ("mail #wo" gives "mail ", "#wo" gives "").
[[nodiscard]] std::string cut_last_word(std::string_view text);

}  // namespace vorlamen::command
