#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "framework/foreground_task.h"

namespace vorlamen::framework {

// How many messages a channel holds before its reader takes them.
enum class ChannelCapacity {
    Unbounded,
    One,  // a message sent while one waits is dropped
};

template <class T>
class Receiver;
template <class T>
struct Channel;

namespace detail {

QEvent::Type channel_wake_event_type() noexcept;

template <class T>
class ChannelTask;

template <class T>
struct ChannelState {
    explicit ChannelState(ChannelCapacity capacity) : capacity(capacity) {}

    // Posts the reader's wake-up unless one is on its way. Called with `mutex` held.
    void wake_locked() {
        if (reader != nullptr && !wake_posted) {
            wake_posted = true;
            QCoreApplication::postEvent(reader, new QEvent(channel_wake_event_type()));
        }
    }

    std::mutex mutex;
    const ChannelCapacity capacity;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
    QObject* reader = nullptr;  // the reading task, a main-thread object
    bool wake_posted = false;
};

}  // namespace detail

// The sending end of a channel into the main thread; copies share the channel and may be used
// from any thread. The channel closes when the last sender goes.
template <class T>
class Sender {
  public:
    Sender() noexcept = default;
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues `message` for the reader. False, with `message` destroyed before returning, when the
    // receiving end is gone, or when a capacity-one channel already holds a message.
    bool send(T message) const {
        if (!state_) {
            return false;
        }
        std::unique_lock lock(state_->mutex);
        if (!state_->receiver_alive ||
            (state_->capacity == ChannelCapacity::One && !state_->queue.empty())) {
            lock.unlock();
            return false;
        }
        state_->queue.push_back(std::move(message));
        state_->wake_locked();
        return true;
    }

  private:
    template <class U>
    friend struct Channel;

    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void release() noexcept {
        if (!state_) {
            return;
        }
        std::lock_guard lock(state_->mutex);
        if (--state_->senders == 0) {
            state_->wake_locked();  // the reader ends once it has taken what is queued
        }
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end, until a task reads it (`receive`). Dropped unread, its channel refuses
// further sends and the queued messages are destroyed.
template <class T>
class Receiver {
  public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = delete;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (state_) {
            close_receiving_end(*state_);
        }
    }

  private:
    template <class U>
    friend struct Channel;
    template <class U>
    friend class detail::ChannelTask;
    template <class U>
    friend ForegroundTask receive(Receiver<U>, QObject*,
                                  std::type_identity_t<std::move_only_function<void(U)>>,
                                  std::move_only_function<void()>);

    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    static void close_receiving_end(detail::ChannelState<T>& state) noexcept {
        std::deque<T> unread;
        {
            std::lock_guard lock(state.mutex);
            state.receiver_alive = false;
            state.reader = nullptr;
            unread.swap(state.queue);
        }
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel's two ends: `auto [sender, receiver] = make_channel<T>(capacity);`.
template <class T>
struct Channel {
    explicit Channel(ChannelCapacity capacity)
        : Channel(std::make_shared<detail::ChannelState<T>>(capacity)) {}

    Sender<T> sender;
    Receiver<T> receiver;

  private:
    explicit Channel(const std::shared_ptr<detail::ChannelState<T>>& state)
        : sender(state), receiver(state) {}
};

template <class T>
[[nodiscard]] Channel<T> make_channel(ChannelCapacity capacity) {
    return Channel<T>(capacity);
}

namespace detail {

template <class T>
class ChannelTask final : public TaskObject {
  public:
    ChannelTask(QObject* owner, std::shared_ptr<ChannelState<T>> state,
                std::move_only_function<void(T)> on_message,
                std::move_only_function<void()> on_closed)
        : TaskObject(owner),
          state_(std::move(state)),
          on_message_(std::make_shared<std::move_only_function<void(T)>>(std::move(on_message))),
          on_closed_(std::move(on_closed)) {
        std::lock_guard lock(state_->mutex);
        state_->reader = this;
        if (!state_->queue.empty() || state_->senders == 0) {
            state_->wake_locked();
        }
    }

    ~ChannelTask() override { Receiver<T>::close_receiving_end(*state_); }

  protected:
    void customEvent(QEvent* event) override {
        if (event->type() != channel_wake_event_type() || ended()) {
            return;
        }
        std::deque<T> batch;
        bool closed = false;
        {
            std::lock_guard lock(state_->mutex);
            batch.swap(state_->queue);
            state_->wake_posted = false;
            closed = state_->senders == 0;  // no sender left means no message can follow
        }
        // Held here as well: a message's handler may delete the owner, and this object with it.
        auto on_message = on_message_;
        QPointer<TaskObject> self(this);
        for (T& message : batch) {
            if (self.isNull() || ended()) {
                return;  // the rest of `batch` is destroyed unread
            }
            run_step([&] { (*on_message)(std::move(message)); });
        }
        if (closed && !self.isNull() && !ended()) {
            finish();
            auto on_closed = std::move(on_closed_);
            run_step([&] {
                if (on_closed) {
                    on_closed();
                }
            });
        }
    }

  private:
    std::shared_ptr<ChannelState<T>> state_;
    std::shared_ptr<std::move_only_function<void(T)>> on_message_;
    std::move_only_function<void()> on_closed_;
};

}  // namespace detail

// On the main thread: reads `receiver` from the event loop, calling `on_message` for each
// message in the order sent (per sender), while `owner` lives and the task is held or detached.
// When the last sender is gone and every queued message was read, `on_closed` runs and the task
// ends.
template <class T>
[[nodiscard]] ForegroundTask receive(
    Receiver<T> receiver, QObject* owner,
    std::type_identity_t<std::move_only_function<void(T)>> on_message,
    std::move_only_function<void()> on_closed = {}) {
    auto state = std::move(receiver.state_);
    return ForegroundTask(new detail::ChannelTask<T>(owner, std::move(state), std::move(on_message),
                                                     std::move(on_closed)));
}

}  // namespace vorlamen::framework
