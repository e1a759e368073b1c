/*
 * Replaces Qt's timers with a clock variable and a list of waits. Starting a timer adds an entry
 * with its deadline, period and start order; `advance` picks the earliest entry again and again,
 * sets the clock to its deadline and fires it. Entries hold a `QPointer`, so a deleted timer turns
 * null in the list and is swept out later. Timers refer back to the scheduler, which therefore has
 * to outlive any use of them.
 */
#include "framework/testing/fake_scheduler.h"

#include <algorithm>
#include <memory>

namespace vorlamen::framework::testing {

class FakeScheduler::Timer final : public detail::RestartableTimerObject {
  public:
    enum class Kind { once, every, restartable };

    Timer(FakeScheduler& scheduler, QObject* owner, Kind kind, std::move_only_function<void()> call)
        : RestartableTimerObject(owner), scheduler_(scheduler), kind_(kind) {
        if (kind == Kind::once) {
            once_call_ = std::move(call);
        } else {
            call_ = std::make_shared<std::move_only_function<void()>>(std::move(call));
        }
    }

    void start(std::chrono::nanoseconds delay) override { scheduler_.wait(this, delay); }
    void stop() noexcept override { scheduler_.stop(this); }
    [[nodiscard]] bool waiting() const noexcept override { return scheduler_.waits(this); }

    // The entry has already been removed or moved on by `advance`, so an ended timer that is still
    // in the list just passes without a call.
    void fire() {
        if (ended()) {
            return;
        }
        if (kind_ == Kind::once) {
            finish();
            // Taken out, as it runs only once: the call may delete the owner, and this object
            // with it.
            std::move_only_function<void()> call = std::move(once_call_);
            run_step([&] { call(); });
            return;
        }
        // A second owner of the function, so it survives if the call deletes this timer.
        auto call = call_;
        run_step([&] { (*call)(); });
    }

  private:
    FakeScheduler& scheduler_;
    Kind kind_;
    std::move_only_function<void()> once_call_;
    std::shared_ptr<std::move_only_function<void()>> call_;
};

// An hour past the clock's epoch, so `now()` differs from a default time point.
FakeScheduler::FakeScheduler() : now_(Clock::time_point() + std::chrono::hours(1)) {}

ForegroundTask FakeScheduler::after(std::chrono::nanoseconds delay, QObject* owner,
                                    std::move_only_function<void()> call) {
    return start(delay, std::chrono::nanoseconds(0), owner, std::move(call));
}

ForegroundTask FakeScheduler::every(std::chrono::nanoseconds period, QObject* owner,
                                    std::move_only_function<void()> call) {
    // The period has to stay positive: `start` reads zero as a one-shot, and a negative one would
    // move the deadline backwards, so that `advance` would not end.
    return start(period, std::max(period, std::chrono::nanoseconds(std::chrono::milliseconds(1))),
                 owner, std::move(call));
}

ForegroundTask FakeScheduler::start(std::chrono::nanoseconds delay, std::chrono::nanoseconds period,
                                    QObject* owner, std::move_only_function<void()> call) {
    auto* timer =
        new Timer(*this, owner, period.count() != 0 ? Timer::Kind::every : Timer::Kind::once,
                  std::move(call));
    entries_.push_back({now_ + delay, period, next_order_++, timer});
    return ForegroundTask(timer);
}

RestartableTimer FakeScheduler::timer(QObject* owner, std::move_only_function<void()> call) {
    return RestartableTimer(new Timer(*this, owner, Timer::Kind::restartable, std::move(call)));
}

void FakeScheduler::wait(Timer* timer, std::chrono::nanoseconds delay) {
    stop(timer);
    // A restart takes a new order number, so it fires after timers already waiting for the same
    // deadline.
    entries_.push_back({now_ + delay, std::chrono::nanoseconds(0), next_order_++, timer});
}

void FakeScheduler::stop(const Timer* timer) {
    std::erase_if(entries_, [timer](const Entry& entry) { return entry.timer.data() == timer; });
}

bool FakeScheduler::waits(const Timer* timer) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [timer](const Entry& entry) { return entry.timer.data() == timer; });
}

void FakeScheduler::advance(std::chrono::nanoseconds step) {
    const Clock::time_point target = now_ + step;
    for (;;) {
        // Repeated on each pass, since the call just fired may have deleted other timers; the
        // entry picked below thus has a live timer.
        std::erase_if(entries_, [](const Entry& entry) { return entry.timer.isNull(); });
        auto next =
            std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
            });
        if (next == entries_.end() || next->deadline > target) {
            break;
        }
        now_ = next->deadline;
        // Copied out, as erasing the entry invalidates `next`.
        QPointer<Timer> timer = next->timer;
        if (next->period.count() == 0) {
            entries_.erase(next);
        } else {
            // The list is brought up to date before firing, because the call may add entries and
            // move the vector's storage. With a period of 10 ms, `advance` by 25 ms fires at 10
            // and 20 and leaves the deadline at 30.
            next->deadline += next->period;
            next->order = next_order_++;
        }
        timer->fire();
    }
    now_ = target;
}

std::size_t FakeScheduler::waiting() const {
    // An ended timer can still have an entry until it is deleted, so it is left out here.
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(),
        [](const Entry& entry) { return !entry.timer.isNull() && !entry.timer->ended(); }));
}

}  // namespace vorlamen::framework::testing
