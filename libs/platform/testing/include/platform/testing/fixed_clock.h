#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace vorlamen::platform::testing {

// A clock that reads what it is set to.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(std::int64_t millis = 0) { set_millis(millis); }
    explicit FixedClock(RealtimeReading reading) : reading_(reading) {}

    RealtimeReading read() const noexcept override { return reading_; }

    void set(RealtimeReading reading) { reading_ = reading; }
    // Millisecond times before 1970 are kept as such; `now_millis` reads them as 0.
    void set_millis(std::int64_t millis) {
        std::int64_t seconds = millis / 1000;
        std::int64_t rest = millis % 1000;
        if (rest < 0) {
            rest += 1000;
            seconds -= 1;
        }
        reading_ = {seconds, rest * 1'000'000};
    }
    void advance(std::chrono::milliseconds by) {
        set_millis(reading_.seconds * 1000 + reading_.nanoseconds / 1'000'000 + by.count());
    }

  private:
    RealtimeReading reading_;
};

}  // namespace vorlamen::platform::testing
