/*
 * Runs an io_context on a fixed set of threads and blocking work on a pool that grows on demand up
 * to a limit. All threads share one State through shared_ptr, and its mutex guards the queue, the
 * counts and the stop flag. Destruction sets the flag, discards queued work and waits until the
 * threads have ended, so work that is already running delays it.
 */
#include "sync/api_runtime.h"

#include <boost/asio/executor_work_guard.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/named_thread.h"

namespace vorlamen::sync {

struct ApiRuntime::State {
    boost::asio::io_context io{static_cast<int>(api_io_threads)};
    // Keeps io.run() from returning while there is nothing to do; without it the I/O threads would
    // end right after starting.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{
        io.get_executor()};

    std::mutex mutex;
    std::condition_variable wake;      // pool threads: work or stop
    std::condition_variable finished;  // the destructor: a thread ended
    std::deque<std::move_only_function<void()>> queue;
    std::size_t live_threads = 0;  // I/O and pool threads not yet ended
    // Not lowered when a thread leaves its loop, which happens only once the runtime is stopping.
    std::size_t pool_threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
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
        // Checked before the queue, so work still waiting at a stop is never run.
        if (state->stopping) {
            break;
        }
        auto work = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        work();
        // Destroys the work and its captures while the mutex is free; a destructor that calls
        // run_blocking would otherwise lock it twice.
        work = nullptr;
        lock.lock();
    }
    // The lock is already held here, so calling thread_ended instead would deadlock.
    --state->live_threads;
    state->finished.notify_all();
}

}  // namespace

std::expected<std::unique_ptr<ApiRuntime>, std::error_code> ApiRuntime::start() {
    auto state = std::make_shared<State>();
    std::unique_ptr<ApiRuntime> runtime(new ApiRuntime(state));
    for (std::size_t i = 0; i < api_io_threads; ++i) {
        {
            const std::lock_guard lock(state->mutex);
            // Counted before the start, because a thread that ended at once would otherwise lower
            // the count below zero.
            ++state->live_threads;
        }
        auto started = platform::start_named_thread(std::string(api_thread_name), [state] {
            running_on = state.get();
            state->io.run();
            thread_ended(state);
        });
        if (!started) {
            const std::lock_guard lock(state->mutex);
            // Takes the count back for a thread that never existed. Returning then destroys the
            // runtime, whose destructor would otherwise wait for that thread forever.
            --state->live_threads;
            return std::unexpected(started.error());
        }
    }
    return runtime;
}

ApiRuntime::~ApiRuntime() {
    // Work on one of these threads may destroy the runtime. That thread can't end while it waits
    // here, so one live thread is then tolerated; a thread of another runtime counts as an
    // outsider.
    const bool on_own_thread = running_on == state_.get();
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    std::deque<std::move_only_function<void()>> dropped = std::move(state_->queue);
    state_->queue.clear();
    state_->guard.reset();
    state_->io.stop();
    state_->wake.notify_all();
    const std::size_t own = on_own_thread ? 1 : 0;
    state_->finished.wait(lock, [&] { return state_->live_threads <= own; });
    lock.unlock();
    // Dropped work is destroyed after unlocking, since its captures may call back into the
    // runtime.
    dropped.clear();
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
    // Compared after the push, so each queued item has an idle thread to take it. With one idle
    // thread and one item already waiting, the size is now 2 and another thread is started, unless
    // the limit is reached.
    if (state_->idle >= state_->queue.size() || state_->pool_threads >= max_blocking_threads) {
        state_->wake.notify_one();
        return true;
    }
    ++state_->pool_threads;
    ++state_->live_threads;
    lock.unlock();
    // The thread must hold the state itself, not this, since it can outlive the runtime object.
    auto state = state_;
    auto started =
        platform::start_named_thread(std::string(api_thread_name), [state] { pool_loop(state); });
    if (!started) {
        lock.lock();
        --state_->pool_threads;
        --state_->live_threads;
        if (state_->pool_threads == 0) {
            // Nothing will ever run it: hand it back to be destroyed.
            auto unrun = std::move(state_->queue.back());
            state_->queue.pop_back();
            lock.unlock();
            return false;
        }
    }
    return true;
}

}  // namespace vorlamen::sync
