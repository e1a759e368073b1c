/*
 * Runs queued jobs on a fixed set of threads that share one deque, one mutex and two condition
 * variables. Jobs join at the back; a worker takes the front one and runs it with the mutex
 * released, so a job may queue more work. `wake_` announces a job or shutdown, `idle_` that
 * nothing is queued or running.
 */
#include "framework/background_pool.h"

#include <algorithm>

namespace vorlamen::framework {

BackgroundPool::BackgroundPool(std::size_t threads) {
    if (threads == 0) {
        // `hardware_concurrency` may return 0 when the count is unknown; the clamp makes that 2,
        // and makes 32 into 8.
        threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
    }
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work_loop(); });
    }
}

BackgroundPool::~BackgroundPool() {
    std::deque<std::move_only_function<void()>> unrun;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        unrun.swap(queue_);
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
    // `unrun` goes here: each job's promise hands `Abandoned` to its future.
}

void BackgroundPool::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void BackgroundPool::enqueue(std::move_only_function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;  // `job` goes unrun: its future gets `Abandoned`
        }
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void BackgroundPool::work_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        auto job = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the lock that took the job off the queue, so `wait_idle` cannot see the
        // pool as idle between the two.
        ++running_;
        lock.unlock();
        job();
        job = nullptr;  // the job's captures go before the pool counts it done
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) {
            idle_.notify_all();
        }
    }
}

}  // namespace vorlamen::framework
