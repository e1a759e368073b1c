#pragma once

// The time the signals listener's message loop keeps its ping and pong deadlines in. The loop
// reads the time and waits for its next deadline only through a `HubClock`, so that a test can
// drive those deadlines by hand while the connection itself is real.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <optional>

#include "sync/engine/signals_listener.h"

namespace vorlamen::sync::detail {

class HubClock {
  public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~HubClock() = default;

    virtual time_point now() = 0;
    // Runs `fired` as a handler of `io` once `deadline` has come, unless `cancel` comes first;
    // a new wait replaces the one under way.
    virtual void wait_until(boost::asio::io_context& io, time_point deadline,
                            std::function<void()> fired) = 0;
    virtual void cancel() = 0;
};

// The monotonic clock and a `steady_timer`; it must be destroyed before the `io_context` it
// waited on.
class SteadyHubClock final : public HubClock {
  public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void wait_until(boost::asio::io_context& io, time_point deadline,
                    std::function<void()> fired) override {
        if (!timer_) {
            timer_.emplace(io);
        }
        timer_->expires_at(deadline);
        timer_->async_wait([fired = std::move(fired)](boost::system::error_code e) {
            if (!e) {
                fired();
            }
        });
    }
    void cancel() override {
        if (timer_) {
            timer_->cancel();
        }
    }

  private:
    std::optional<boost::asio::steady_timer> timer_;
};

// `listen_for_signals` with the message loop's deadlines kept on `clock`, which must outlive the
// call and hold no handler of the call's `io_context` once `cancel` has returned. Opening the
// connection (`total_timeout`) and `opened_at` stay on the monotonic clock.
[[nodiscard]] ClientError listen_for_signals(const SignalsTicketJson& ticket,
                                             std::chrono::milliseconds ping_every,
                                             std::chrono::milliseconds pong_within, bool& connected,
                                             const SignalSender& events,
                                             const HubSettings& settings, HubClock& clock);

}  // namespace vorlamen::sync::detail
