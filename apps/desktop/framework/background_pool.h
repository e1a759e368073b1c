#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/future.h"

namespace vorlamen::framework {

// Worker threads for blocking work off the main thread. Work runs to its end even when its
// future is dropped. Destroying the pool waits for the work that is running; work still queued
// then is dropped unrun, and its futures get `Abandoned`.
class BackgroundPool {
  public:
    // `threads` 0 picks one per processor, at least 2 and at most 8.
    explicit BackgroundPool(std::size_t threads = 0);
    BackgroundPool(const BackgroundPool&) = delete;
    BackgroundPool& operator=(const BackgroundPool&) = delete;
    ~BackgroundPool();

    // Runs `work` on a worker. Its value, or `Failed` when an exception escaped it, goes to the
    // returned future.
    template <class Work>
    [[nodiscard]] auto run(Work work) -> Future<std::invoke_result_t<Work&>> {
        using Result = std::invoke_result_t<Work&>;
        auto [promise, future] = make_promise<Result>();
        enqueue([promise = std::move(promise), work = std::move(work)]() mutable noexcept {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    promise.set_value();
                } else {
                    promise.set_value(work());
                }
            } catch (...) {
                promise.set_failure(TaskFailure::Failed);
            }
        });
        return std::move(future);
    }

    // Blocks until no work is queued or running. For shutdown and tests.
    void wait_idle();

  private:
    void enqueue(std::move_only_function<void()> job);
    void work_loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::move_only_function<void()>> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vorlamen::framework
