/*
 * Checks the conversion of a seconds and nanoseconds reading to whole milliseconds, first on bare
 * readings and then through a settable clock and the system's own.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/testing/fixed_clock.h"

namespace vorlamen::platform {
namespace {

TEST(Clock, MillisFromReading) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The largest 64-bit value is 9223372036854775807, so max / 1000 seconds plus 807 milliseconds
    // lands exactly on it. One second more than max / 1000 would overflow when multiplied and must
    // stop at max.
    struct Row {
        const char* name;
        RealtimeReading reading;
        std::int64_t millis;
    } rows[] = {
        {"epoch", {0, 0}, 0},
        {"floors nanoseconds", {1, 999'999'999}, 1999},
        {"just under a millisecond", {0, 999'999}, 0},
        {"before 1970 reads zero", {-1, 500'000'000}, 0},
        {"far before 1970", {std::numeric_limits<std::int64_t>::min(), 0}, 0},
        {"saturates", {max / 1000 + 1, 0}, max},
        {"largest exact", {max / 1000, 807'000'000}, max},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(millis_from_reading(row.reading), row.millis);
    }
}

TEST(Clock, FixedClockBefore1970ReadsZero) {
    testing::FixedClock clock(-5);
    EXPECT_EQ(now_millis(clock), 0);
    clock.set_millis(1'700'000'000'123);
    EXPECT_EQ(now_millis(clock), 1'700'000'000'123);
    // 123 + 877 milliseconds carries into the next full second.
    clock.advance(std::chrono::milliseconds(877));
    EXPECT_EQ(now_millis(clock), 1'700'000'001'000);
}

TEST(Clock, SystemClockIsAfter2020) {
    EXPECT_GT(now_millis(), 1'577'836'800'000);
}

}  // namespace
}  // namespace vorlamen::platform
