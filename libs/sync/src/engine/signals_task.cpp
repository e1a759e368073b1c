/*
 * Keeps a signals connection going on a background thread, one attempt after another. Each round
 * takes a session, trades it for a ticket and listens on the hub until that ends; whatever ended
 * the round is sent as a Failed event, and a wait chosen by the count of failures in a row comes
 * before the next. The loop ends on a stop request or once the receiver has closed.
 */
#include "sync/engine/signals_task.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sync/client/answer.h"

namespace vorlamen::sync {
namespace {

class SteadySignalsWaiter final : public SignalsWaiter {
  public:
    // Nothing notifies this local condition, and the predicate is constantly false, so the wait
    // ends only at the timeout or on a stop. True means that the whole time passed without a stop.
    bool wait(std::chrono::milliseconds duration, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        return !woken.wait_for(lock, stop, duration, [] { return false; }) &&
               !stop.stop_requested();
    }
};

}  // namespace

SignalsWaiter& steady_signals_waiter() noexcept {
    static SteadySignalsWaiter waiter;
    return waiter;
}

std::expected<SignalsTicketJson, ClientError> fetch_signals_ticket(const ApiClient& client,
                                                                   std::string_view token,
                                                                   std::stop_token cancel) {
    auto request = client.authorized_request(Method::Post, "v1/signals/ticket", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto answer = detail::exchange(client, *request, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    if (answer->status == 204 || answer->over_cap) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto ticket = read_signals_ticket(detail::body_text(*answer));
    if (!ticket) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*ticket);
}

void run_signals(AccountService& accounts, const SignalSender& events, std::stop_token stop,
                 const SignalsSettings& settings) {
    std::uint32_t failures = 0;
    while (!stop.stop_requested()) {
        bool connected = false;
        std::optional<std::chrono::steady_clock::time_point> opened_at;
        std::chrono::steady_clock::time_point ended{};
        std::string text;
        auto session = accounts.session();
        if (!session) {
            text = session.error().debug();
        } else {
            auto ticket = fetch_signals_ticket(accounts.api(), session->token.view(), stop);
            if (!ticket) {
                text = "ticket: " + ticket.error().message();
                // The refused session is cleared before the next round asks for one, so that its
                // token is not tried again.
                if (is_unauthorized(ticket.error())) {
                    accounts.clear_session();
                }
            } else {
                const HubSettings hub{accounts.api().transport_settings(), stop, &opened_at};
                const ClientError ended_with = listen_for_signals(
                    *ticket, settings.ping_every, settings.pong_within, connected, events, hub);
                ended = std::chrono::steady_clock::now();
                text = "hub: " + ended_with.message();
            }
        }
        // Tested before the event is sent, so a requested stop is not reported as a failure.
        if (stop.stop_requested()) {
            return;
        }
        // A hub that accepts and drops at once must not be retried every second.
        const bool kept = connected && opened_at && ended - *opened_at >= settings.ping_every;
        // With ping_every at 30 s, a connection held for 40 s resets the count, and one lost after
        // 5 s adds to it. The limit keeps the count from wrapping to 0, which would look like a
        // fresh start.
        if (kept) {
            failures = 0;
        } else if (failures < std::numeric_limits<std::uint32_t>::max()) {
            ++failures;
        }
        if (!events.send(SignalEvent::Failed{std::move(text), failures})) {
            return;
        }
        // Counts above 4 share index 4, so a ninth failure waits as long as the fourth.
        const auto wait = signals_waits[std::min<std::uint32_t>(failures, 4)];
        if (!settings.waiter->wait(wait, stop)) {
            return;
        }
    }
}

// Kept on the heap because the thread holds a raw pointer to it, which stays valid when the
// SignalsTask is moved.
struct SignalsTask::State {
    std::jthread thread;
    std::atomic<bool> ended{false};
};

SignalsTask::SignalsTask(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
SignalsTask::SignalsTask(SignalsTask&&) noexcept = default;
SignalsTask& SignalsTask::operator=(SignalsTask&& other) noexcept {
    if (this != &other) {
        // The old thread must be joined before its state is replaced, as it writes to that state
        // when it ends.
        stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

SignalsTask::~SignalsTask() {
    stop();
}

std::expected<SignalsTask, std::error_code> SignalsTask::start(Accounts accounts,
                                                               SignalSender events,
                                                               SignalsSettings settings) {
    auto state = std::make_unique<State>();
    State* raw = state.get();
    try {
        state->thread = std::jthread([accounts = std::move(accounts), events = std::move(events),
                                      settings, raw](std::stop_token stop) {
            pthread_setname_np(pthread_self(), std::string(signals_thread_name).c_str());
            run_signals(*accounts, events, stop, settings);
            raw->ended = true;
        });
    } catch (const std::system_error& error) {
        return std::unexpected(error.code());
    }
    return SignalsTask(std::move(state));
}

// Blocks until the thread has left its loop; a second call finds nothing joinable and does
// nothing. It must not run on the task's own thread, where join would throw and noexcept would end
// the program.
void SignalsTask::stop() noexcept {
    if (state_ && state_->thread.joinable()) {
        state_->thread.request_stop();
        state_->thread.join();
    }
}

// A thread that has finished stays joinable until it is joined, hence the separate flag.
bool SignalsTask::running() const noexcept {
    return state_ && state_->thread.joinable() && !state_->ended;
}

}  // namespace vorlamen::sync
