/*
 * Reads the wall clock and converts a reading to whole milliseconds since the Unix epoch.
 */
#include "platform/clock.h"

#include <time.h>

#include <limits>

namespace vorlamen::platform {
namespace {

class RealtimeClock final : public Clock {
  public:
    RealtimeReading read() const noexcept override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
    }
};

}  // namespace

const Clock& system_clock() noexcept {
    static const RealtimeClock clock;
    return clock;
}

// Clamps rather than fails: a time before the epoch gives 0, one too large gives the maximum. 2 s
// and 345'678'901 ns give 2345.
std::int64_t millis_from_reading(RealtimeReading reading) noexcept {
    if (reading.seconds < 0) {
        return 0;
    }
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t sub_millis = reading.nanoseconds / 1'000'000;
    // Tested by division before the multiplication, since signed overflow is undefined.
    if (reading.seconds > (max - sub_millis) / 1000) {
        return max;
    }
    return reading.seconds * 1000 + sub_millis;
}

std::int64_t now_millis(const Clock& clock) noexcept {
    return millis_from_reading(clock.read());
}

}  // namespace vorlamen::platform
