#pragma once

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/scheduler.h"

namespace vorlamen::framework::testing {

// A scheduler whose time moves only by `advance`. Timers fire inside `advance`, in deadline
// order (equal deadlines in the order they were started), each with `now()` at its deadline.
class FakeScheduler final : public Scheduler {
  public:
    FakeScheduler();

    [[nodiscard]] Clock::time_point now() const noexcept override { return now_; }
    [[nodiscard]] ForegroundTask after(std::chrono::nanoseconds delay, QObject* owner,
                                       std::move_only_function<void()> call) override;
    [[nodiscard]] ForegroundTask every(std::chrono::nanoseconds period, QObject* owner,
                                       std::move_only_function<void()> call) override;
    [[nodiscard]] RestartableTimer timer(QObject* owner,
                                         std::move_only_function<void()> call) override;

    // Moves time forward by `step`, firing every timer due on the way (a deadline equal to the
    // new time included). Timers started by a firing timer fire too when due within `step`.
    void advance(std::chrono::nanoseconds step);

    // Timers that are still waiting to fire.
    [[nodiscard]] std::size_t waiting() const;

  private:
    class Timer;
    struct Entry {
        Clock::time_point deadline;
        std::chrono::nanoseconds period;  // zero: fires once
        std::uint64_t order;
        QPointer<Timer> timer;
    };

    ForegroundTask start(std::chrono::nanoseconds delay, std::chrono::nanoseconds period,
                         QObject* owner, std::move_only_function<void()> call);
    // A restartable timer's wait: in place of the one it has, if any.
    void wait(Timer* timer, std::chrono::nanoseconds delay);
    void stop(const Timer* timer);
    [[nodiscard]] bool waits(const Timer* timer) const;

    Clock::time_point now_;
    std::uint64_t next_order_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace vorlamen::framework::testing
