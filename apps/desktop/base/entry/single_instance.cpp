/*
 * Keeps one copy of the program running per app data folder and passes the requests of later
 * copies to it. `check_single_instance` tries a lock file: its holder gets a listening socket
 * inside an `InstanceGuard`, while another copy sends its request or links to that socket. The
 * guard then goes to `start_instance_listener`, whose thread serves one connection at a time and
 * turns messages into calls of the delivery functions. Their result says whether to go on; false
 * ends the thread, which closes the socket and releases the lock.
 */
#include "base/entry/single_instance.h"

#include <sodium.h>
#include <unistd.h>

#include <array>
#include <span>
#include <string>
#include <thread>

#include "base/entry/link_message.h"
#include "native_host/socket_path.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/named_thread.h"

namespace vorlamen {
namespace {

// Tries connecting and sending together, because the running copy takes the lock a moment before
// its socket listens. Each try opens a new connection and sends the message from its first byte.
// Gives false once `delivery_tries` are used up.
bool deliver_request(const std::filesystem::path& socket_path, std::string_view message,
                     const Pause& pause) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    for (unsigned attempt = 0; attempt < delivery_tries; ++attempt) {
        if (auto connection = platform::connect_local(socket_path)) {
            if (connection->send_all(bytes)) {
                return true;
            }
        }
        pause(delivery_pause);
    }
    return false;
}

// The rest of a link message after its first byte, read to the end of the stream by `deadline`;
// none when it is longer than a message may be, or does not end in time.
std::optional<std::string> read_rest_of_message(platform::LocalConnection& connection,
                                                std::chrono::steady_clock::time_point deadline) {
    // `serve_connection` has already taken the first byte off the stream; it is put back here
    // because `read_link_message` expects a whole message.
    std::string message(1, request_byte(InstanceRequest::OpenLinks));
    std::array<std::uint8_t, 4096> chunk{};
    while (true) {
        // Worked out anew before each read, so one deadline covers the whole message however
        // slowly it arrives. Rounding up turns 0.4 ms left into 1 ms instead of zero, which would
        // count as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto read =
            left > std::chrono::milliseconds::zero() && connection.set_receive_timeout(left)
                ? connection.receive_some(chunk)
                : std::unexpected(std::make_error_code(std::errc::timed_out));
        if (!read) {
            wipe_text(message);
            return std::nullopt;
        }
        // The message carries no total length: the sender closing its end marks it as complete.
        if (*read == 0) {
            return message;
        }
        // Tested before appending, so `message` never grows past the limit.
        if (message.size() + *read > max_link_message_bytes) {
            wipe_text(message);
            return std::nullopt;
        }
        message.append(reinterpret_cast<const char*>(chunk.data()), *read);
        sodium_memzero(chunk.data(), *read);
    }
}

struct Deliveries {
    std::move_only_function<bool(InstanceRequest)> request;
    std::move_only_function<bool(OpenedLinks)> links;
};

// Reads one message from a connection and delivers it. `go_on` changes only when a delivery
// function was called, so a refused, late or malformed message leaves the listener running.
void serve_connection(platform::LocalConnection& connection, uid_t own_uid, Deliveries& deliver,
                      bool& go_on) {
    const auto peer = connection.peer_uid();
    if (!peer || *peer != own_uid) {
        return;  // another user's process: refused unread
    }
    // Taken before the first read, so the first byte and the rest of a link message share one
    // `request_timeout`.
    const auto deadline = std::chrono::steady_clock::now() + request_timeout;
    if (!connection.set_receive_timeout(request_timeout)) {
        return;
    }
    const auto byte = connection.read_byte();
    // Two cases: the read failed, or it succeeded without giving a byte.
    if (!byte || !*byte) {
        return;
    }
    // Any other first byte is ignored, which leaves room for other messages later.
    const auto request = request_from_byte(**byte);
    if (!request) {
        return;
    }
    if (*request != InstanceRequest::OpenLinks) {
        go_on = deliver.request(*request);
        return;
    }
    // Calling an empty `move_only_function` is undefined behaviour, so link messages are dropped
    // when no function was given for them.
    if (!deliver.links) {
        return;
    }
    auto message = read_rest_of_message(connection, deadline);
    if (!message) {
        return;
    }
    if (auto links = read_link_message(*message)) {
        go_on = deliver.links(std::move(*links));
    }
    // Also reached when `read_link_message` refused the message, whose text may still hold links.
    wipe_text(*message);
}

}  // namespace

void sleep_for(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::filesystem::path instance_socket_path(const std::filesystem::path& app_data_dir) {
    return native_host::bridge_socket_path(platform::local_folder(), app_data_dir, "instance.sock");
}

SingleInstanceOutcome check_single_instance(const std::filesystem::path& app_data_dir,
                                            InstanceRequest request, unsigned take_over_budget,
                                            const Pause& pause, const OpenedLinks& links) {
    const std::filesystem::path lock_path = app_data_dir / "instance.lock";
    unsigned budget = take_over_budget;
    // The budget counts further attempts: 0 means a single try at the lock, 100 means up to 101
    // tries with a pause between them.
    while (true) {
        const std::filesystem::path socket_path = instance_socket_path(app_data_dir);
        for (const auto& folder : {app_data_dir, socket_path.parent_path()}) {
            if (auto made = platform::create_private_folders(folder); !made) {
                return SingleInstanceFailed{made.error()};
            }
        }
        auto lock = platform::try_lock_file(lock_path);
        if (!lock) {
            return SingleInstanceFailed{lock.error()};
        }
        if (lock->has_value()) {
            // Holding the lock means no other copy is using the socket, so a file left by an
            // earlier run can go; binding to an existing path would fail. Before the lock is held,
            // this would take the socket away from the running copy.
            if (auto removed = platform::remove_socket_file(socket_path); !removed) {
                return SingleInstanceFailed{removed.error()};
            }
            auto listener = platform::listen_local(socket_path);
            if (!listener) {
                return SingleInstanceFailed{listener.error()};
            }
            // The lock and the socket move into one guard, so they are held and given up together.
            // The error returns above release the lock.
            return FirstCopy{InstanceGuard{std::move(**lock), std::move(*listener)}};
        }
        if (budget == 0) {
            break;
        }
        --budget;
        pause(take_over_pause);
    }
    // Links take the place of the request: a copy started with links sends them, whatever flag it
    // was given.
    std::string message =
        links.empty() ? std::string(1, request_byte(request)) : encode_link_message(links);
    const bool delivered = deliver_request(instance_socket_path(app_data_dir), message, pause);
    wipe_text(message);
    if (!delivered) {
        platform::log_message("another copy is running and didn't answer");
    }
    // The lock being taken decides the outcome, so another copy counts as running even when it
    // didn't answer.
    return OtherCopyRuns{delivered};
}

// Runs the listener on its own thread, which takes over the guard and both functions. The wake
// signal is shared between the thread and the returned `InstanceListener`, so it stays valid for
// whichever lasts longer. The guard is taken by value: if this fails, the caller no longer holds
// the lock.
std::expected<InstanceListener, std::error_code> start_instance_listener(
    InstanceGuard guard, std::move_only_function<bool(InstanceRequest)> deliver,
    std::move_only_function<bool(OpenedLinks)> deliver_links) {
    auto wake = platform::WakeSignal::create();
    if (!wake) {
        return std::unexpected(wake.error());
    }
    auto shared_wake = std::make_shared<platform::WakeSignal>(std::move(*wake));
    auto started = platform::start_named_thread(
        "instance-listen", [guard = std::move(guard),
                            deliver = Deliveries{std::move(deliver), std::move(deliver_links)},
                            wake = shared_wake]() mutable {
            const uid_t own_uid = ::getuid();
            bool go_on = true;
            while (go_on) {
                // Blocks until a connection arrives or the signal is raised; a failed wait ends
                // the thread just as a wake does.
                const auto ready = guard.listener.wait(*wake);
                if (!ready || *ready == platform::LocalListener::Ready::Woken) {
                    break;
                }
                // A failed accept costs only that connection, and the loop waits again.
                if (auto connection = guard.listener.accept()) {
                    serve_connection(*connection, own_uid, deliver, go_on);
                }
            }
            // Leaving drops the guard: the socket closes and the lock is released.
        });
    if (!started) {
        return std::unexpected(started.error());
    }
    return InstanceListener(std::move(shared_wake));
}

// Wraps the senders as delivery functions for the overload above, so the result of `send` decides
// whether the listener goes on.
std::expected<InstanceListener, std::error_code> start_instance_listener(
    InstanceGuard guard, framework::Sender<InstanceRequest> requests,
    std::optional<framework::Sender<OpenedLinks>> links) {
    std::move_only_function<bool(OpenedLinks)> deliver_links;
    // Without a links sender the function stays empty, which `serve_connection` checks for.
    if (links) {
        deliver_links = [links = std::move(*links)](OpenedLinks batch) {
            return links.send(std::move(batch));
        };
    }
    return start_instance_listener(
        std::move(guard),
        [requests = std::move(requests)](InstanceRequest request) {
            return requests.send(request);
        },
        std::move(deliver_links));
}

}  // namespace vorlamen
