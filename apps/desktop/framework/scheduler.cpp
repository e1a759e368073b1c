#include "framework/scheduler.h"

#include <QTimerEvent>

#include <memory>

namespace vorlamen::framework {
namespace {

std::chrono::milliseconds timer_interval(std::chrono::nanoseconds delay, bool repeating) {
    auto interval = std::chrono::ceil<std::chrono::milliseconds>(delay);
    const auto least = std::chrono::milliseconds(repeating ? 1 : 0);
    return interval < least ? least : interval;
}

class TimerTask final : public detail::TaskObject {
  public:
    TimerTask(QObject* owner, std::chrono::nanoseconds delay, bool repeating,
              std::move_only_function<void()> call)
        : TaskObject(owner),
          repeating_(repeating),
          call_(std::make_shared<std::move_only_function<void()>>(std::move(call))) {
        timer_id_ = startTimer(timer_interval(delay, repeating), Qt::PreciseTimer);
    }

  protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_id_ || ended()) {
            return;
        }
        if (!repeating_) {
            killTimer(timer_id_);
            finish();
        }
        // Held here as well: the call may delete the owner, and this object with it.
        auto call = call_;
        run_step([&] { (*call)(); });
    }

  private:
    bool repeating_;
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

}  // namespace vorlamen::framework
