#include "sync/client/api_runtime.h"

#include <boost/asio/executor_work_guard.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_thread.h"

namespace vorlamen::sync {

struct ApiRuntime::State {
    boost::asio::io_context io{static_cast<int>(api_io_threads)};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{
        io.get_executor()};

    // Requested once, by the first `stop`; read by the work without the lock.
    std::stop_source stop_requests;

    std::mutex mutex;
    std::condition_variable wake;      // pool threads: work or stop
    std::condition_variable finished;  // the destructor: a thread ended
    std::deque<std::move_only_function<void()>> queue;
    std::size_t live_threads = 0;  // I/O and pool threads not yet ended
    std::size_t pool_threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
    std::vector<std::thread> threads;  // every thread started and not yet joined
};

namespace {

// The state of the run time whose thread this is, so that its destructor can tell.
thread_local const ApiRuntime::State* running_on = nullptr;

void thread_ended(const std::shared_ptr<ApiRuntime::State>& state) {
    const std::lock_guard lock(state->mutex);
    --state->live_threads;
    state->finished.notify_all();
}

void pool_loop(const std::shared_ptr<ApiRuntime::State>& state) {
    running_on = state.get();
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        --state->idle;
        if (state->stopping) {
            break;
        }
        auto work = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
    --state->live_threads;
    state->finished.notify_all();
}

}  // namespace

std::expected<std::unique_ptr<ApiRuntime>, std::error_code> ApiRuntime::start() {
    auto state = std::make_shared<State>();
    std::unique_ptr<ApiRuntime> runtime(new ApiRuntime(state));
    for (std::size_t i = 0; i < api_io_threads; ++i) {
        const std::lock_guard lock(state->mutex);
        auto started = platform::start_joinable_named_thread(std::string(api_thread_name), [state] {
            running_on = state.get();
            state->io.run();
            thread_ended(state);
        });
        if (!started) {
            return std::unexpected(started.error());
        }
        ++state->live_threads;
        state->threads.push_back(std::move(*started));
    }
    return runtime;
}

ApiRuntime::~ApiRuntime() {
    (void)stop(std::chrono::steady_clock::time_point::max());
}

bool ApiRuntime::stop(std::chrono::steady_clock::time_point deadline) {
    const bool on_own_thread = running_on == state_.get();
    state_->stop_requests.request_stop();
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    std::deque<std::move_only_function<void()>> dropped = std::move(state_->queue);
    state_->queue.clear();
    state_->guard.reset();
    state_->io.stop();
    state_->wake.notify_all();
    const std::size_t own = on_own_thread ? 1 : 0;
    const auto ended = [&] { return state_->live_threads <= own; };
    bool all_ended = true;
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        state_->finished.wait(lock, ended);
    } else {
        all_ended = state_->finished.wait_until(lock, deadline, ended);
    }
    std::vector<std::thread> threads;
    if (all_ended) {
        threads = std::move(state_->threads);
        state_->threads.clear();
    }
    lock.unlock();
    dropped.clear();
    // Each has left its loop; joining waits only for its thread-local state to go.
    for (std::thread& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
    return all_ended;
}

std::stop_token ApiRuntime::stop_token() const noexcept {
    return state_->stop_requests.get_token();
}

boost::asio::io_context& ApiRuntime::io() noexcept {
    return state_->io;
}

bool ApiRuntime::run_blocking(std::move_only_function<void()> work) {
    std::unique_lock lock(state_->mutex);
    if (state_->stopping) {
        return false;
    }
    state_->queue.push_back(std::move(work));
    if (state_->idle >= state_->queue.size() || state_->pool_threads >= max_blocking_threads) {
        state_->wake.notify_one();
        return true;
    }
    // Started under the lock, so that a stop always finds the thread to join; the new thread
    // waits for the lock before it looks at the queue.
    auto state = state_;
    auto started = platform::start_joinable_named_thread(std::string(api_thread_name),
                                                         [state] { pool_loop(state); });
    if (started) {
        ++state_->pool_threads;
        ++state_->live_threads;
        state_->threads.push_back(std::move(*started));
        return true;
    }
    if (state_->pool_threads == 0) {
        // Nothing will ever run it: hand it back to be destroyed.
        auto unrun = std::move(state_->queue.back());
        state_->queue.pop_back();
        lock.unlock();
        return false;
    }
    return true;
}

}  // namespace vorlamen::sync
