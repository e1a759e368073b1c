/*
 * Checks what is derived from a clock reading and a pending recovery's start and end times: the
 * minutes left, their text and the progress between the two times. Each case builds a recovery
 * with pending(), passes it to waiting_values and compares the result with a table row. Minutes
 * round up and stop at zero, progress stays between 0 and 1, and both must hold at the limits of
 * 64-bit times.
 */
#include "auth/texts/waiting_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vorlamen::auth {
namespace {

using account::joining::StoredRecovery;

constexpr std::int64_t minute = 60'000;
constexpr std::int64_t start = 1'736'960'700'000;  // 2025-01-15T17:05:00Z
constexpr std::int64_t day = 24 * 60 * minute;

StoredRecovery pending(std::int64_t started_at, std::int64_t available_at) {
    return {"ana@b.co", started_at, available_at};
}

TEST(WaitingValues, TimeLeftRoundsUpBeforeTheHourTest) {
    struct Row {
        const char* name;
        std::int64_t left_ms;
        std::uint64_t minutes_left;
        const char* english;
    };
    // Rounding to whole minutes comes before the split into hours: 59 min 1 s becomes 60 minutes
    // and reads "1h", not "60min". A zero minutes part is dropped after an hour, but "0min" stays
    // when nothing is left.
    const Row rows[] = {
        {"61 min 1 ms", 61 * minute + 1, 62, "1h 2min"},
        {"exactly 120 min", 120 * minute, 120, "2h"},
        {"59 min 1 s", 59 * minute + 1000, 60, "1h"},
        {"30 s", 30'000, 1, "1min"},
        {"1 ms", 1, 1, "1min"},
        {"59 min", 59 * minute, 59, "59min"},
        {"a whole day", day, 24 * 60, "24h"},
        {"none left", 0, 0, "0min"},
        {"past the end", -5 * minute, 0, "0min"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The clock is placed back from the end, so a negative left_ms puts it after the end.
        const WaitingValues values =
            waiting_values(start + day - row.left_ms, pending(start, start + day));
        EXPECT_EQ(values.minutes_left, row.minutes_left);
        EXPECT_EQ(time_left_text(values, true), row.english);
        EXPECT_EQ(time_left_text(values, false), row.english);  // the same numbers in Portuguese
    }
}

TEST(WaitingValues, ProgressIsClampedAndFinite) {
    struct Row {
        const char* name;
        std::int64_t now;
        std::int64_t started_at;
        std::int64_t available_at;
        float progress;
    };
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // An end at or before the start counts as complete, even for a clock earlier than both, which
    // avoids dividing by a zero span. From min to max the span does not fit a signed 64-bit count,
    // so plain subtraction would overflow.
    const Row rows[] = {
        {"at the start", start, start, start + day, 0.0F},
        {"half-way", start + day / 2, start, start + day, 0.5F},
        {"a quarter", start + day / 4, start, start + day, 0.25F},
        {"before the start", start - day, start, start + day, 0.0F},
        {"after the end", start + 2 * day, start, start + day, 1.0F},
        {"available at the start", start, start, start, 1.0F},
        {"available before the start", start - day, start, start - 1, 1.0F},
        {"the widest span, at its start", min, min, max, 0.0F},
        {"the widest span, at its end", max, min, max, 1.0F},
        {"a clock far past everything", max, min, min + 1, 1.0F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WaitingValues values =
            waiting_values(row.now, pending(row.started_at, row.available_at));
        EXPECT_TRUE(std::isfinite(values.progress));
        EXPECT_FLOAT_EQ(values.progress, row.progress);
    }
}

TEST(WaitingValues, MinutesNeverWrap) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // The difference saturates at the largest count, rounded up.
    const WaitingValues far = waiting_values(min, pending(min, max));
    // The largest count is odd and so no multiple of 60,000; rounding up therefore adds one to the
    // quotient.
    EXPECT_EQ(far.minutes_left, static_cast<std::uint64_t>(max / minute) + 1);
    EXPECT_EQ(far.hours * 60 + far.minutes, far.minutes_left);
    EXPECT_EQ(waiting_values(max, pending(min, min)).minutes_left, 0U);
}

}  // namespace
}  // namespace vorlamen::auth
