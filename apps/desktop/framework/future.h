#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/foreground_task.h"

namespace vorlamen::framework {

// Why a result never came: the work threw (`Failed`), or its promise was dropped without one
// (`Abandoned`). Callers map both to their layer's internal error.
enum class TaskFailure { Failed, Abandoned };

template <class T>
using TaskResult = std::expected<T, TaskFailure>;

namespace detail {

QEvent::Type task_wake_event_type() noexcept;

template <class T>
struct FutureState {
    std::mutex mutex;
    std::optional<TaskResult<T>> result;
    TaskObject* waiter = nullptr;  // the continuation to wake; main thread object
    bool awaited = true;           // a Future or a continuation may still read the result
};

}  // namespace detail

template <class T>
class Future;

// The producing end of a one-time result, usable from any thread. Dropped without a result, it
// hands `Abandoned` to its future.
template <class T>
class Promise {
  public:
    Promise(Promise&&) noexcept = default;
    Promise& operator=(Promise&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;
    ~Promise() { abandon(); }

    template <class... Args>
    void set_value(Args&&... args) {
        complete(TaskResult<T>(std::in_place, std::forward<Args>(args)...));
    }
    void set_failure(TaskFailure failure) { complete(std::unexpected(failure)); }

  private:
    template <class U>
    friend std::pair<Promise<U>, Future<U>> make_promise();

    explicit Promise(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    void abandon() noexcept {
        if (state_) {
            complete(std::unexpected(TaskFailure::Abandoned));
        }
    }

    void complete(TaskResult<T> result) noexcept {
        auto state = std::move(state_);
        if (!state) {
            return;
        }
        std::unique_lock lock(state->mutex);
        if (!state->awaited) {
            lock.unlock();
            return;  // nobody reads it: `result` is destroyed here, on arrival
        }
        state->result.emplace(std::move(result));
        if (state->waiter != nullptr) {
            QCoreApplication::postEvent(state->waiter, new QEvent(detail::task_wake_event_type()));
        }
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

namespace detail {

template <class T>
class ContinuationTask final : public TaskObject {
  public:
    ContinuationTask(QObject* owner, std::shared_ptr<FutureState<T>> state,
                     std::move_only_function<void(TaskResult<T>)> continuation)
        : TaskObject(owner), state_(std::move(state)), continuation_(std::move(continuation)) {
        std::lock_guard lock(state_->mutex);
        state_->waiter = this;
        if (state_->result) {
            QCoreApplication::postEvent(this, new QEvent(task_wake_event_type()));
        }
    }

    ~ContinuationTask() override {
        std::optional<TaskResult<T>> unread;
        {
            std::lock_guard lock(state_->mutex);
            state_->waiter = nullptr;
            state_->awaited = false;
            unread = std::move(state_->result);
            state_->result.reset();
        }
        // `unread` and the continuation's captures are destroyed here, at once.
    }

  protected:
    void customEvent(QEvent* event) override {
        if (event->type() != task_wake_event_type() || ended()) {
            return;
        }
        std::optional<TaskResult<T>> result;
        {
            std::lock_guard lock(state_->mutex);
            result = std::move(state_->result);
            state_->result.reset();
        }
        if (!result) {
            return;
        }
        finish();
        auto continuation = std::move(continuation_);
        run_step([&] { continuation(std::move(*result)); });
    }

  private:
    std::shared_ptr<FutureState<T>> state_;
    std::move_only_function<void(TaskResult<T>)> continuation_;
};

}  // namespace detail

// The reading end of a one-time result. Dropping it does not stop the work behind it; a result
// nobody awaits is destroyed on arrival.
template <class T>
class Future {
  public:
    Future(Future&&) noexcept = default;
    Future& operator=(Future&& other) noexcept {
        if (this != &other) {
            forget();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Future(const Future&) = delete;
    Future& operator=(const Future&) = delete;
    ~Future() { forget(); }

    // On the main thread: runs `continuation` with the result once it arrives, from the event
    // loop, while `owner` lives and the returned task is held (or detached).
    [[nodiscard]] ForegroundTask then(
        QObject* owner, std::move_only_function<void(TaskResult<T>)> continuation) && {
        auto* task =
            new detail::ContinuationTask<T>(owner, std::move(state_), std::move(continuation));
        return ForegroundTask(task);
    }

  private:
    template <class U>
    friend std::pair<Promise<U>, Future<U>> make_promise();

    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    void forget() noexcept {
        if (!state_) {
            return;
        }
        std::optional<TaskResult<T>> unread;
        {
            std::lock_guard lock(state_->mutex);
            state_->awaited = false;
            unread = std::move(state_->result);
            state_->result.reset();
        }
        state_.reset();
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T>
std::pair<Promise<T>, Future<T>> make_promise() {
    auto state = std::make_shared<detail::FutureState<T>>();
    return {Promise<T>(state), Future<T>(state)};
}

}  // namespace vorlamen::framework
