#pragma once

#include <QObject>

#include <chrono>
#include <functional>

#include "framework/foreground_task.h"

namespace vorlamen::framework {

// The main thread's monotonic clock and timers. Views and tasks take a `Scheduler&`, so tests
// move time by hand.
class Scheduler {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~Scheduler() = default;

    [[nodiscard]] virtual Clock::time_point now() const noexcept = 0;

    // Runs `call` once, `delay` from now, while `owner` lives and the task is held or detached.
    [[nodiscard]] virtual ForegroundTask after(std::chrono::nanoseconds delay, QObject* owner,
                                               std::move_only_function<void()> call) = 0;

    // Runs `call` every `period` (the first time one period from now), likewise. A period below
    // one millisecond counts as one.
    [[nodiscard]] virtual ForegroundTask every(std::chrono::nanoseconds period, QObject* owner,
                                               std::move_only_function<void()> call) = 0;
};

// The real clock (std::chrono::steady_clock) and Qt's timers.
class QtScheduler final : public Scheduler {
  public:
    [[nodiscard]] Clock::time_point now() const noexcept override;
    [[nodiscard]] ForegroundTask after(std::chrono::nanoseconds delay, QObject* owner,
                                       std::move_only_function<void()> call) override;
    [[nodiscard]] ForegroundTask every(std::chrono::nanoseconds period, QObject* owner,
                                       std::move_only_function<void()> call) override;
};

}  // namespace vorlamen::framework
