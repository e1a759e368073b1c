#pragma once

#include <chrono>
#include <optional>

#include "platform/idle_time.h"

namespace vorlamen::platform::testing {

// An idle source that answers what it is set to (none: the session cannot tell).
class FixedIdleSource final : public IdleSource {
  public:
    explicit FixedIdleSource(std::optional<std::chrono::milliseconds> idle = std::nullopt)
        : idle_(idle) {}

    std::optional<std::chrono::milliseconds> idle_time() override { return idle_; }
    void set(std::optional<std::chrono::milliseconds> idle) { idle_ = idle; }

  private:
    std::optional<std::chrono::milliseconds> idle_;
};

}  // namespace vorlamen::platform::testing
