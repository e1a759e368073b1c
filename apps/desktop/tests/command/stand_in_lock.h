#pragma once

#include <QWidget>
#include <cstdint>

#include "shared/requests/lock_view.h"

namespace vorlamen::command::testing {

// A lock screen with nothing on it, for tests of what the window does when it locks.
class StandInLock final : public LockView {
  public:
    explicit StandInLock(bool keeps_open = false) : widget_(new QWidget), keeps_open_(keeps_open) {}
    [[nodiscard]] QWidget* widget() override { return widget_; }
    [[nodiscard]] std::uint64_t wave_generation() const override { return wave_; }
    void set_wave_generation(std::uint64_t generation) override { wave_ = generation; }
    [[nodiscard]] bool help_shown() const override { return false; }
    [[nodiscard]] bool keeps_window_open() const override { return keeps_open_; }

  private:
    QWidget* widget_;  // owned by the window once shown
    bool keeps_open_;
    std::uint64_t wave_ = 0;
};

}  // namespace vorlamen::command::testing
