/*
 * Runs delayed, periodic and restartable calls on Qt timer events. Each scheduler method allocates
 * a task object for the given owner and wraps it in a handle. A `TimerTask` starts its Qt timer in
 * its constructor, while a `RestartableTimerTask` stays idle until `start`. When a timer event
 * arrives, the task checks that it is still wanted, takes hold of the call in a local variable and
 * runs it through `run_step`.
 */
#include "framework/scheduler.h"

#include <QTimerEvent>

#include <memory>

namespace vorlamen::framework {
namespace {

std::chrono::milliseconds timer_interval(std::chrono::nanoseconds delay, bool repeating) {
    // Rounded up, as a truncated delay would ask Qt for too short a wait: 1.2 ms gives 2 ms, not
    // 1.
    auto interval = std::chrono::ceil<std::chrono::milliseconds>(delay);
    // A repeating timer of 0 ms would fire on every pass of the event loop, so it gets at least 1;
    // a negative one-shot delay becomes 0.
    const auto least = std::chrono::milliseconds(repeating ? 1 : 0);
    return interval < least ? least : interval;
}

class TimerTask final : public detail::TaskObject {
  public:
    TimerTask(QObject* owner, std::chrono::nanoseconds delay, bool repeating,
              std::move_only_function<void()> call)
        : TaskObject(owner), repeating_(repeating) {
        if (repeating) {
            every_call_ = std::make_shared<std::move_only_function<void()>>(std::move(call));
        } else {
            once_call_ = std::move(call);
        }
        timer_id_ = startTimer(timer_interval(delay, repeating), Qt::PreciseTimer);
    }

  protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_id_ || ended()) {
            return;
        }
        if (!repeating_) {
            // Qt timers repeat until killed, so a one-shot call has to end its own.
            killTimer(timer_id_);
            finish();
            // Taken out, as it runs only once: the call may delete the owner, and this object
            // with it.
            std::move_only_function<void()> call = std::move(once_call_);
            run_step([&] { call(); });
            return;
        }
        // Held here as well: the call may delete the owner, and this object with it.
        auto call = every_call_;
        run_step([&] { (*call)(); });
    }

  private:
    bool repeating_;
    int timer_id_ = 0;
    std::move_only_function<void()> once_call_;
    // Shared, so that the copy taken in `timerEvent` keeps the function alive while it runs.
    std::shared_ptr<std::move_only_function<void()>> every_call_;
};

class RestartableTimerTask final : public detail::RestartableTimerObject {
  public:
    RestartableTimerTask(QObject* owner, std::move_only_function<void()> call)
        : RestartableTimerObject(owner),
          call_(std::make_shared<std::move_only_function<void()>>(std::move(call))) {}

    void start(std::chrono::nanoseconds delay) override {
        // Without this the old Qt timer would run on with its id lost.
        stop();
        timer_id_ = startTimer(timer_interval(delay, false), Qt::PreciseTimer);
    }

    void stop() noexcept override {
        if (timer_id_ != 0) {
            killTimer(timer_id_);
            timer_id_ = 0;
        }
    }

    [[nodiscard]] bool waiting() const noexcept override { return timer_id_ != 0; }

  protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_id_ || timer_id_ == 0 || ended()) {
            return;
        }
        // Stopped before the call, which may `start` the next wait itself; stopping afterwards
        // would kill that new wait.
        stop();
        // Held here as well: the call may delete the owner, and this object with it.
        auto call = call_;
        run_step([&] { (*call)(); });
    }

  private:
    int timer_id_ = 0;
    std::shared_ptr<std::move_only_function<void()>> call_;
};

}  // namespace

Scheduler::Clock::time_point QtScheduler::now() const noexcept {
    return Clock::now();
}

ForegroundTask QtScheduler::after(std::chrono::nanoseconds delay, QObject* owner,
                                  std::move_only_function<void()> call) {
    return ForegroundTask(new TimerTask(owner, delay, false, std::move(call)));
}

ForegroundTask QtScheduler::every(std::chrono::nanoseconds period, QObject* owner,
                                  std::move_only_function<void()> call) {
    return ForegroundTask(new TimerTask(owner, period, true, std::move(call)));
}

RestartableTimer QtScheduler::timer(QObject* owner, std::move_only_function<void()> call) {
    return RestartableTimer(new RestartableTimerTask(owner, std::move(call)));
}

}  // namespace vorlamen::framework
