#pragma once

#include <cstdint>

namespace vorlamen::platform {

// A wall-clock reading: seconds and nanoseconds (0 to 999999999) since 1970-01-01 00:00:00 UTC;
// seconds are negative before 1970.
struct RealtimeReading {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual RealtimeReading read() const noexcept = 0;
};

// CLOCK_REALTIME.
[[nodiscard]] const Clock& system_clock() noexcept;

// Milliseconds since 1970, floor(ns / 10^6): 0 for a reading before 1970, at most INT64_MAX.
[[nodiscard]] std::int64_t millis_from_reading(RealtimeReading reading) noexcept;
[[nodiscard]] std::int64_t now_millis(const Clock& clock = system_clock()) noexcept;

}  // namespace vorlamen::platform
