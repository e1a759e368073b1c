#pragma once

// What the recovery's waiting step shows, counted from the clock and the pending recovery:
// the whole minutes left, the time-left text's key and numbers, and how far the wait has gone.
// Qt-free, so the command window's banner, benchmarks and fuzzing use it without widgets.

#include <cstdint>
#include <string>

#include "account/joining/pending_recovery.h"
#include "base/i18n/text_key.h"

namespace vorlamen::auth {

struct WaitingValues {
    // Whole minutes left, rounded up; 0 once the wait is over.
    std::uint64_t minutes_left = 0;
    // "recovery.hoursMinutes" with `hours` and `minutes`, "recovery.hours" with `hours`, or
    // "recovery.minutes" with `minutes`.
    i18n::TextKey time_left_key = "recovery.minutes";
    std::uint64_t hours = 0;
    std::uint64_t minutes = 0;
    // How far the wait has gone, 0.0 to 1.0; 1.0 when the recovery was available at its start.
    float progress = 0.0F;
};

// The values at `now_ms` (Unix milliseconds) for `recovery`. Differences of instants saturate,
// so no input wraps or overflows.
[[nodiscard]] WaitingValues waiting_values(
    std::int64_t now_ms, const account::joining::StoredRecovery& recovery) noexcept;

// The time left as "1h 2min", "2h" or "1min", from the English table when `english`, else from
// the Brazilian Portuguese one.
[[nodiscard]] std::string time_left_text(const WaitingValues& values, bool english);

}  // namespace vorlamen::auth
