#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

#include "framework/foreground_task.h"

namespace vorlamen::framework {

namespace detail {

// The task side of a `RestartableTimer`: one object serves every wait.
class RestartableTimerObject : public TaskObject {
  public:
    using TaskObject::TaskObject;
    virtual void start(std::chrono::nanoseconds delay) = 0;
    virtual void stop() noexcept = 0;
    [[nodiscard]] virtual bool waiting() const noexcept = 0;
};

}  // namespace detail

// The handle of a one-shot timer started again and again, for a call made often: a new wait
// costs no new timer object. Dropping it ends the timer as dropping a `ForegroundTask` does; the
// owner going ends it too, and `start` then does nothing.
class RestartableTimer {
  public:
    RestartableTimer() noexcept = default;
    explicit RestartableTimer(detail::RestartableTimerObject* object) noexcept : object_(object) {}
    RestartableTimer(RestartableTimer&& other) noexcept : object_(other.object_) {
        other.object_.clear();
    }
    RestartableTimer& operator=(RestartableTimer&& other) noexcept {
        if (this != &other) {
            end();
            object_ = other.object_;
            other.object_.clear();
        }
        return *this;
    }
    RestartableTimer(const RestartableTimer&) = delete;
    RestartableTimer& operator=(const RestartableTimer&) = delete;
    ~RestartableTimer() { end(); }

    // Runs the call once, `delay` from now, in place of a wait in progress.
    void start(std::chrono::nanoseconds delay) {
        if (detail::RestartableTimerObject* object = object_.data()) {
            object->start(delay);
        }
    }
    // Ends a wait in progress; the timer stays for a later `start`.
    void stop() noexcept {
        if (detail::RestartableTimerObject* object = object_.data()) {
            object->stop();
        }
    }
    [[nodiscard]] bool waiting() const noexcept {
        return !object_.isNull() && !object_->ended() && object_->waiting();
    }

  private:
    void end() noexcept {
        if (detail::RestartableTimerObject* object = object_.data()) {
            object_.clear();
            object->cancel();
        }
    }

    QPointer<detail::RestartableTimerObject> object_;
};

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

    // A timer that runs `call` once per `start`, while `owner` lives and the handle is held. It
    // waits for nothing until started.
    [[nodiscard]] virtual RestartableTimer timer(QObject* owner,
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
    [[nodiscard]] RestartableTimer timer(QObject* owner,
                                         std::move_only_function<void()> call) override;
};

}  // namespace vorlamen::framework
