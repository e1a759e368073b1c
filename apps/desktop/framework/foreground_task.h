#pragma once

#include <QObject>
#include <QPointer>

#include "framework/main_thread.h"

namespace vorlamen::framework {

namespace detail {

// The main-thread side of a task: a continuation, a timer or a channel reader. It is a child of
// the task's owner, so it goes with the owner, and whatever it captured goes with it. Its steps
// run from the event loop; `finish` ends it from inside a step.
class TaskObject : public QObject {
  public:
    explicit TaskObject(QObject* owner);
    ~TaskObject() override = default;

    // Runs one step of the task. The step may drop its own handle, end the task or delete the
    // owner; the task object is destroyed once the step has returned when the first two happen.
    template <class Step>
    void run_step(Step&& step) noexcept {
        QPointer<TaskObject> self(this);
        in_step_ = true;
        run_callback(std::forward<Step>(step));
        if (self.isNull()) {
            return;  // the owner went during the step
        }
        in_step_ = false;
        if (cancelled_ || finished_) {
            delete this;
        }
    }

    // Called by the task itself from inside a step: no further step runs.
    void finish() noexcept { finished_ = true; }

    // Cancels from outside: at once, or right after the running step returns.
    void cancel() noexcept;

    [[nodiscard]] bool ended() const noexcept { return cancelled_ || finished_; }

  private:
    bool in_step_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace detail

// The handle of a task on the main thread. Dropping it cancels the task: it never runs again
// and what it captured is destroyed at once (or, when dropped from inside its own step, as soon
// as that step returns), never left behind in the event queue. `detach` lets the task run on
// until it ends or its owner goes.
class ForegroundTask {
  public:
    ForegroundTask() noexcept = default;
    explicit ForegroundTask(detail::TaskObject* object) noexcept : object_(object) {}
    ForegroundTask(ForegroundTask&& other) noexcept : object_(other.object_) {
        other.object_.clear();
    }
    ForegroundTask& operator=(ForegroundTask&& other) noexcept {
        if (this != &other) {
            cancel();
            object_ = other.object_;
            other.object_.clear();
        }
        return *this;
    }
    ForegroundTask(const ForegroundTask&) = delete;
    ForegroundTask& operator=(const ForegroundTask&) = delete;
    ~ForegroundTask() { cancel(); }

    void cancel() noexcept {
        if (detail::TaskObject* object = object_.data()) {
            object_.clear();
            object->cancel();
        }
    }
    void detach() noexcept { object_.clear(); }

    // False once the task has ended, was cancelled or its owner went.
    [[nodiscard]] bool active() const noexcept { return !object_.isNull() && !object_->ended(); }

  private:
    QPointer<detail::TaskObject> object_;
};

}  // namespace vorlamen::framework
