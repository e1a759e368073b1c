#include "framework/testing/fake_scheduler.h"

#include <algorithm>
#include <memory>

namespace vorlamen::framework::testing {

class FakeScheduler::Timer final : public detail::TaskObject {
  public:
    Timer(QObject* owner, bool repeating, std::move_only_function<void()> call)
        : TaskObject(owner),
          repeating_(repeating),
          call_(std::make_shared<std::move_only_function<void()>>(std::move(call))) {}

    void fire() {
        if (ended()) {
            return;
        }
        if (!repeating_) {
            finish();
        }
        auto call = call_;
        run_step([&] { (*call)(); });
    }

  private:
    bool repeating_;
    std::shared_ptr<std::move_only_function<void()>> call_;
};

FakeScheduler::FakeScheduler() : now_(Clock::time_point() + std::chrono::hours(1)) {}

ForegroundTask FakeScheduler::after(std::chrono::nanoseconds delay, QObject* owner,
                                    std::move_only_function<void()> call) {
    return start(delay, std::chrono::nanoseconds(0), owner, std::move(call));
}

ForegroundTask FakeScheduler::every(std::chrono::nanoseconds period, QObject* owner,
                                    std::move_only_function<void()> call) {
    return start(period, std::max(period, std::chrono::nanoseconds(std::chrono::milliseconds(1))),
                 owner, std::move(call));
}

ForegroundTask FakeScheduler::start(std::chrono::nanoseconds delay, std::chrono::nanoseconds period,
                                    QObject* owner, std::move_only_function<void()> call) {
    auto* timer = new Timer(owner, period.count() != 0, std::move(call));
    entries_.push_back({now_ + delay, period, next_order_++, timer});
    return ForegroundTask(timer);
}

void FakeScheduler::advance(std::chrono::nanoseconds step) {
    const Clock::time_point target = now_ + step;
    for (;;) {
        std::erase_if(entries_, [](const Entry& entry) { return entry.timer.isNull(); });
        auto next =
            std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
            });
        if (next == entries_.end() || next->deadline > target) {
            break;
        }
        now_ = next->deadline;
        QPointer<Timer> timer = next->timer;
        if (next->period.count() == 0) {
            entries_.erase(next);
        } else {
            next->deadline += next->period;
            next->order = next_order_++;
        }
        timer->fire();
    }
    now_ = target;
}

std::size_t FakeScheduler::waiting() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(),
        [](const Entry& entry) { return !entry.timer.isNull() && !entry.timer->ended(); }));
}

}  // namespace vorlamen::framework::testing
