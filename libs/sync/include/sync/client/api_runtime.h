#pragma once

// The account service's run time: two "vorlamen-api" threads running a Boost.Asio io_context
// (timers and asynchronous I/O), and a blocking pool of threads of the same name for chains of
// blocking calls. The pool starts a thread whenever work arrives and none is idle, up to
// `max_blocking_threads`; beyond that work waits in arrival order.

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <system_error>

namespace vorlamen::sync {

inline constexpr std::string_view api_thread_name = "vorlamen-api";
inline constexpr std::size_t api_io_threads = 2;
inline constexpr std::size_t max_blocking_threads = 32;

class ApiRuntime {
  public:
    // Starts the two I/O threads; the system's error when a thread cannot be started.
    [[nodiscard]] static std::expected<std::unique_ptr<ApiRuntime>, std::error_code> start();

    // `stop` without a deadline. Safe to run on one of the run time's own threads, which then is
    // neither waited for nor joined.
    ~ApiRuntime();
    ApiRuntime(const ApiRuntime&) = delete;
    ApiRuntime& operator=(const ApiRuntime&) = delete;

    boost::asio::io_context& io() noexcept;

    // Refuses work from now on, drops the queued work unrun (its owners see it end without a
    // result), stops the io_context and waits until `deadline` for every thread to finish the
    // work it runs, then joins them all. True when every thread ended and was joined; false when
    // one still ran at the deadline: nothing was joined then, the threads keep running and a
    // later call waits again. Called on one of the run time's own threads, it neither waits for
    // nor joins that one. May be called any number of times, from any thread.
    [[nodiscard]] bool stop(std::chrono::steady_clock::time_point deadline);

    // Requested as `stop` begins: the work the run time runs looks at it between its steps (each
    // long loop before every turn) and ends at the next one, leaving what it completed in place.
    [[nodiscard]] std::stop_token stop_token() const noexcept;

    // Queues `work` on the blocking pool. False, with `work` destroyed unrun, when the run time
    // is stopping or no thread can run it.
    bool run_blocking(std::move_only_function<void()> work);

    struct State;

  private:
    explicit ApiRuntime(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace vorlamen::sync
