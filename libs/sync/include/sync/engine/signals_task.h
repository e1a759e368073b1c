#pragma once

// The signals task: keeps the server's signal hub connected while the vault is open. Each attempt
// gets a server session, asks for a ticket, and listens to the hub with it; every end is reported
// on the signals channel as `SignalEvent::Failed`, followed by a wait that grows with the
// attempts in a row that did not keep the hub.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <thread>

#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/signal_channel.h"
#include "sync/engine/signals_listener.h"

namespace vorlamen::sync {

inline constexpr std::string_view signals_thread_name = "vorlamen-signal";

// The wait after an attempt, indexed by min(failures, 4): 1 s after an attempt that kept the hub,
// then 2, 5, 10 and 30 s for each further failure in a row.
inline constexpr std::array<std::chrono::seconds, 5> signals_waits{
    std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(5),
    std::chrono::seconds(10), std::chrono::seconds(30)};

// The wait between attempts.
class SignalsWaiter {
  public:
    virtual ~SignalsWaiter() = default;
    // Waits `duration`; false, at once, when `stop` is requested before or during it.
    [[nodiscard]] virtual bool wait(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};
// Waits on the steady clock.
[[nodiscard]] SignalsWaiter& steady_signals_waiter() noexcept;

struct SignalsSettings {
    std::chrono::milliseconds ping_every{30000};
    std::chrono::milliseconds pong_within{10000};
    SignalsWaiter* waiter = &steady_signals_waiter();
};

// POST "v1/signals/ticket" with the session token and no body; the answer read whole as a
// `SignalsTicketJson`. 204 or any other body is `InvalidResponse`, another status `Api`, no answer
// `Network`.
[[nodiscard]] std::expected<SignalsTicketJson, ClientError> fetch_signals_ticket(
    const ApiClient& client, std::string_view token, std::stop_token cancel = {});

// The task's body; blocks until `stop` is requested or a `Failed` event finds the channel closed.
// Per attempt: a session from `accounts.session()` (its failure reported in its debug form), the
// ticket (reported as "ticket: " and the error's text; a 401 "unauthorized" empties the cached
// session, nothing else touches it), then `listen_for_signals` (reported as "hub: " and its text).
// The count of failures in a row is reset only when the hub's WebSocket stayed open for at least
// `ping_every`, so a hub that accepts and drops at once still backs off. Stopping closes the
// connection or ends the wait at once.
void run_signals(AccountService& accounts, const SignalSender& events, std::stop_token stop,
                 const SignalsSettings& settings = {});

// `run_signals` on a thread of its own named "vorlamen-signal", never on the API run time.
// Destroying the handle (or `stop`) stops the task and waits for its thread.
class SignalsTask {
  public:
    // The system's error when the thread cannot start.
    [[nodiscard]] static std::expected<SignalsTask, std::error_code> start(
        Accounts accounts, SignalSender events, SignalsSettings settings = {});
    SignalsTask(SignalsTask&&) noexcept;
    SignalsTask& operator=(SignalsTask&&) noexcept;
    ~SignalsTask();

    // Asks the task to end and waits until its thread has finished.
    void stop() noexcept;
    // True while the task's thread has not been stopped and has not ended on its own.
    [[nodiscard]] bool running() const noexcept;

  private:
    struct State;
    explicit SignalsTask(std::unique_ptr<State> state) noexcept;
    std::unique_ptr<State> state_;
};

}  // namespace vorlamen::sync
