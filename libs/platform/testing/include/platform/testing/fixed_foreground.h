#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>

#include "platform/foreground_window.h"

namespace vorlamen::platform::testing {

// A foreground window whose process is set by the test (none: unknown).
class FixedForeground final : public ForegroundWindow {
  public:
    explicit FixedForeground(std::optional<pid_t> process = std::nullopt) : process_(process) {}

    [[nodiscard]] std::optional<pid_t> foreground_process() override {
        ++asked_;
        return process_;
    }

    void set(std::optional<pid_t> process) noexcept { process_ = process; }
    // How many times `foreground_process` was called.
    [[nodiscard]] std::size_t asked() const noexcept { return asked_; }

  private:
    std::optional<pid_t> process_;
    std::size_t asked_ = 0;
};

}  // namespace vorlamen::platform::testing
