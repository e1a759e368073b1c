/*
 * Runs one client connection from its first frame to its cleanup, together with the pairing
 * request it may raise. run_connection reads frames in a loop, steps the connection's state under
 * its lock, and then acts on the outcome with the lock released. BridgeShared holds at most one
 * pending pairing, which is settled by decide_pairing, by the timeout in expire_pairing, or by
 * end_connection when its client goes. The functions here release pending_mutex before they take a
 * connection's lock.
 */
#include "bridge/connection.h"

#include <thread>
#include <utility>

#include "bridge/frame.h"
#include "platform/named_thread.h"
#include "vault/base/overloaded.h"

namespace vorlamen::bridge {
namespace {

// Closes the read socket, wipes the state, removes the connection from the shared list and
// withdraws its pending pairing, if it has one. Ids are compared so that another client's pending
// request is left alone. The UI is notified only after pending_mutex is released, because
// notify_pairing_ui locks it again.
void end_connection(BridgeShared& shared, const std::shared_ptr<BridgeConnection>& connection,
                    platform::LocalConnection read_socket) {
    { platform::LocalConnection closing = std::move(read_socket); }
    connection->with_lock(
        [](ConnectionState& state, platform::LocalConnection& socket, PairingStore&) {
            wipe_connection_state(state);
            socket.shutdown_both();
        });
    {
        std::lock_guard lock(shared.connections_mutex);
        std::erase_if(shared.connections,
                      [&](const auto& live) { return live->id == connection->id; });
    }
    bool withdrawn = false;
    {
        std::lock_guard lock(shared.pending_mutex);
        if (shared.pending && shared.pending->connection->id == connection->id) {
            shared.pending.reset();
            withdrawn = true;
        }
    }
    if (withdrawn) {
        shared.pending_taken.notify_all();
    }
    if (withdrawn) {
        notify_pairing_ui(shared);
    }
}

void request_pairing(const std::shared_ptr<BridgeShared>& shared,
                     const std::shared_ptr<BridgeConnection>& connection,
                     OutcomePairingRequest request) {
    const std::uint32_t request_id = shared->next_id.fetch_add(1);
    // Carries the result out of the locked block, so that the refusal is sent without holding
    // pending_mutex.
    bool already_waiting = false;
    {
        std::lock_guard lock(shared->pending_mutex);
        if (shared->pending) {
            already_waiting = true;
        } else {
            shared->pending = PendingPairing{std::move(request.client), std::move(request.code),
                                             request_id, connection};
        }
    }
    if (already_waiting) {
        // Only one request is shown at a time; this one is refused at once.
        connection->with_lock(
            [&](ConnectionState& state, platform::LocalConnection& socket, PairingStore& store) {
                if (std::holds_alternative<NotPaired>(complete_pairing(
                        state, false, store, shared->clock.read(), shared->random))) {
                    (void)send_app_frame(state, socket, PairRejected{});
                }
            });
        return;
    }
    // The prompt is shown before the expiry thread starts. That thread holds its own reference to
    // `shared` and knows the request by its id alone.
    notify_pairing_ui(*shared);
    auto started = platform::start_named_thread(
        "bridge-pairing", [shared, request_id] { expire_pairing(shared, request_id); });
    if (!started) {
        // Without its expiry a request could wait for ever: refuse it now.
        (void)decide_pairing(*shared, request_id, false, shared->clock.read());
    }
}

}  // namespace

void run_connection(std::shared_ptr<BridgeShared> shared,
                    std::shared_ptr<BridgeConnection> connection,
                    platform::LocalConnection read_socket) {
    bool first_request = true;
    while (true) {
        // Waits for a frame without the connection's lock, so other threads can use the connection
        // meanwhile. A read error and an empty result both end the loop.
        auto frame = read_frame(read_socket);
        if (!frame || !*frame) {
            break;
        }
        ConnectionOutcome outcome = connection->with_lock(
            [&](ConnectionState& state, platform::LocalConnection& socket, PairingStore& store) {
                // step_connection takes the state by value, so Closed stands in until the new
                // state is stored. If the step throws, the connection is left closed and not moved
                // from.
                ConnectionState taken =
                    std::exchange(state, ConnectionState{ConnectionState::Closed{}});
                StepResult step = step_connection(std::move(taken), **frame, store, shared->random);
                state = std::move(step.state);
                if (step.frame) {
                    (void)send_app_frame(state, socket, *step.frame);
                }
                return std::move(step.outcome);
            });
        if (std::holds_alternative<OutcomeClose>(outcome)) {
            break;
        }
        if (auto* request = std::get_if<OutcomePairingRequest>(&outcome)) {
            request_pairing(shared, connection, std::move(*request));
            continue;
        }
        if (auto* request = std::get_if<OutcomeRequest>(&outcome)) {
            if (first_request) {
                // The receive timeout is chosen once, by the first request: zero if it asks for
                // notices, otherwise the idle session timeout. Later requests do not change it.
                first_request = false;
                const auto idle = request->notices ? std::chrono::milliseconds(0)
                                                   : shared->options.idle_session_timeout;
                if (!read_socket.set_receive_timeout(idle)) {
                    break;
                }
            }
            connection->touch_activity();
            // The handler runs without the connection's lock, so revoke_pairing can get in while
            // it works. The lock is taken again just to seal and send the reply.
            vault::SecretBytes reply = shared->handler->handle(connection->id, request->plain);
            request->plain.clear();
            connection->with_lock(
                [&](ConnectionState& state, platform::LocalConnection& socket, PairingStore&) {
                    (void)seal_and_send(state, socket, reply);
                });
        }
    }
    end_connection(*shared, connection, std::move(read_socket));
    end_crypto_thread();
}

// Settles the pending pairing if it still has this id. Taking it out under pending_mutex lets just
// one caller win when an answer and the expiry arrive together; the other gets NotPending. The
// waiting expiry thread is then woken, and the client is told the result under the connection's
// lock.
PairingDecision decide_pairing(BridgeShared& shared, std::uint32_t request_id, bool accept,
                               platform::RealtimeReading now) {
    std::optional<PendingPairing> pending;
    {
        std::lock_guard lock(shared.pending_mutex);
        if (!shared.pending || shared.pending->request_id != request_id) {
            return PairingDecision::NotPending;
        }
        pending = std::exchange(shared.pending, std::nullopt);
    }
    shared.pending_taken.notify_all();
    const PairingResult result = pending->connection->with_lock([&](ConnectionState& state,
                                                                    platform::LocalConnection&
                                                                        socket,
                                                                    PairingStore& store) {
        PairingResult done = complete_pairing(state, accept, store, now, shared.random);
        std::visit(
            vault::Overloaded{
                [&](const Paired& paired) {
                    (void)send_app_frame(state, socket, PairDone{paired.pairing_id, paired.proof});
                },
                [&](const NotPaired&) { (void)send_app_frame(state, socket, PairRejected{}); },
                [](const NotAwaiting&) {},
            },
            done);
        return done;
    });
    notify_pairing_ui(shared);
    if (std::holds_alternative<Paired>(result)) {
        return PairingDecision::Paired;
    }
    if (std::holds_alternative<NotPaired>(result)) {
        // NotPaired after a yes means the pairing could not be completed, after a no that it was
        // turned down. A connection that was no longer awaiting an answer is sent nothing and
        // falls through to NotPending.
        return accept ? PairingDecision::NotStored : PairingDecision::Refused;
    }
    return PairingDecision::NotPending;
}

// Reports the current prompt, or none. Reading it and calling the handler under one
// notification_mutex keeps an older prompt from arriving after a newer one. The handler must not
// call decide_pairing directly from on_pairing_request, since that would lock this mutex again.
void notify_pairing_ui(BridgeShared& shared) {
    std::lock_guard notifying(shared.notification_mutex);
    std::optional<PairingPrompt> prompt;
    {
        std::lock_guard lock(shared.pending_mutex);
        if (shared.pending) {
            prompt = PairingPrompt{shared.pending->client, shared.pending->code,
                                   shared.pending->request_id};
        }
    }
    shared.handler->on_pairing_request(std::move(prompt));
}

void expire_pairing(std::shared_ptr<BridgeShared> shared, std::uint32_t request_id) {
    {
        std::unique_lock lock(shared->pending_mutex);
        // True once the request is gone or replaced: if 4 was answered and 5 is now pending, the
        // thread for 4 stops. False means the time ran out. An answer may still slip in after the
        // unlock, but decide_pairing checks the id again.
        const bool gone = shared->pending_taken.wait_for(
            lock, shared->options.pairing_timeout,
            [&] { return !shared->pending || shared->pending->request_id != request_id; });
        if (gone) {
            return;  // answered or withdrawn before its time
        }
    }
    (void)decide_pairing(*shared, request_id, false, shared->clock.read());
    end_crypto_thread();
}

std::expected<void, std::error_code> revoke_pairing(PairingStore& store, BridgeShared& shared,
                                                    std::string_view id) {
    // The store comes first: if removal fails, the sessions are left as they are. The other order
    // would leave a moment in which the pairing still exists after its sessions were cut.
    if (auto removed = remove_pairing(store, id); !removed) {
        return std::unexpected(removed.error());
    }
    for (const auto& connection : snapshot_bridge_connections(shared)) {
        connection->with_lock(
            [&](ConnectionState& state, platform::LocalConnection& socket, PairingStore&) {
                // Unconfirmed sessions too: otherwise one could send its first request after the
                // pairing it opened with is gone.
                const auto* session = std::get_if<ConnectionState::Session>(&state.value);
                // Connections in another state, or with a session from another pairing, stay open.
                if (session != nullptr && session->pairing_id == id) {
                    wipe_connection_state(state);
                    socket.shutdown_both();
                }
            });
    }
    return {};
}

}  // namespace vorlamen::bridge
