/*
 * Carries signal events between threads through a queue that both ends share by shared_ptr, so
 * either end may be destroyed first. One mutex guards the events, the wake callback and the closed
 * flag. A send appends an event and wakes a waiter, while closing the receiving end makes later
 * sends return false.
 */
#include "sync/engine/signal_channel.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vorlamen::sync {
namespace detail {

struct SignalQueue {
    std::mutex mutex;
    std::condition_variable_any ready;
    std::deque<SignalEvent> events;
    std::function<void()> wake;
    bool closed = false;
};

}  // namespace detail

bool SignalSender::send(SignalEvent event) const {
    std::function<void()> wake;
    {
        const std::lock_guard lock(queue_->mutex);
        if (queue_->closed) {
            return false;
        }
        queue_->events.push_back(std::move(event));
        // Copied under the lock but called after its release, so that a callback which reads this
        // queue does not deadlock on the mutex.
        wake = queue_->wake;
    }
    queue_->ready.notify_one();
    if (wake) {
        wake();
    }
    return true;
}

bool SignalSender::closed() const noexcept {
    const std::lock_guard lock(queue_->mutex);
    return queue_->closed;
}

SignalReceiver& SignalReceiver::operator=(SignalReceiver&& other) noexcept {
    if (this != &other) {
        close();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

SignalReceiver::~SignalReceiver() {
    close();
}

void SignalReceiver::close() noexcept {
    if (!queue_) {
        return;
    }
    const std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    // Events not yet received are dropped, and the callback goes too, since senders may keep the
    // queue alive long after this.
    queue_->events.clear();
    queue_->wake = nullptr;
}

std::optional<SignalEvent> SignalReceiver::try_receive() {
    const std::lock_guard lock(queue_->mutex);
    if (queue_->events.empty()) {
        return std::nullopt;
    }
    SignalEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    return event;
}

std::optional<SignalEvent> SignalReceiver::receive(std::chrono::milliseconds within,
                                                   std::stop_token stop) {
    std::unique_lock lock(queue_->mutex);
    // The predicate is tested even after a stop, so an event already queued is still returned;
    // nullopt means a timeout or a stop with nothing queued.
    if (!queue_->ready.wait_for(lock, stop, within, [&] { return !queue_->events.empty(); })) {
        return std::nullopt;
    }
    SignalEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    return event;
}

void SignalReceiver::set_wake(std::function<void()> wake) {
    const std::lock_guard lock(queue_->mutex);
    queue_->wake = std::move(wake);
}

SignalChannel::Ends SignalChannel::open() {
    auto queue = std::make_shared<detail::SignalQueue>();
    return Ends{SignalSender(queue), SignalReceiver(queue)};
}

}  // namespace vorlamen::sync
