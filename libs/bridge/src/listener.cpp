#include "bridge/listener.h"

#include <thread>
#include <utility>

#include "bridge/connection.h"
#include "native_host/socket_path.h"
#include "platform/folders.h"
#include "platform/named_thread.h"

namespace vorlamen::bridge {

BridgeConnection::BridgeConnection(std::uint32_t id, BrowserProcess label,
                                   platform::LocalConnection socket,
                                   std::shared_ptr<PairingStore> store)
    : id(id),
      known_browser(label.known_browser),
      browser_pid(label.browser_pid),
      socket_(std::move(socket)),
      store_(std::move(store)),
      last_activity_(std::chrono::steady_clock::now()) {}

std::chrono::steady_clock::time_point BridgeConnection::last_activity() const {
    std::lock_guard lock(activity_mutex_);
    return last_activity_;
}

void BridgeConnection::touch_activity() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(activity_mutex_);
    last_activity_ = now;
}

SessionSummary BridgeConnection::session_summary() const {
    std::lock_guard lock(activity_mutex_);
    return summary_;
}

void BridgeConnection::refresh_summary() {
    SessionSummary summary;
    if (const auto* session = std::get_if<ConnectionState::Session>(&state_.value)) {
        summary = {session->confirmed, session->notices, session->pairing_id};
    }
    std::lock_guard lock(activity_mutex_);
    if (summary_ != summary) {
        summary_ = std::move(summary);
    }
}

bool BridgeConnection::send_sealed(vault::ByteView bytes) {
    std::lock_guard lock(mutex_);
    const SummaryRefresh refresh{*this};
    return seal_and_send(state_, socket_, bytes);
}

std::filesystem::path bridge_socket_path_in(const std::filesystem::path& local_folder) {
    return native_host::application_socket_path(local_folder);
}

std::expected<std::shared_ptr<BridgeShared>, StartError> start_bridge(BridgeStart start) {
    auto fail = [](std::error_code error) {
        return std::unexpected(StartError{StartError::Kind::NotStarted, error});
    };
    const std::optional<std::filesystem::path> local =
        start.local_folder ? start.local_folder : platform::local_folder();
    if (!local) {
        return fail(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const std::filesystem::path socket_path = bridge_socket_path_in(*local);
    if (auto made = platform::create_private_folders(start.app_data_folder); !made) {
        return fail(made.error());
    }
    if (auto made =
            platform::create_private_folders(*local / native_host::bridge_socket_folder_name);
        !made) {
        return fail(made.error());
    }
    if (auto made = platform::create_private_folders(socket_path.parent_path()); !made) {
        return fail(made.error());
    }
    auto protector = std::make_shared<PairingKeyProtector>(start.sealer);
    std::shared_ptr<PairingStore> pairings = load_pairings(start.app_data_folder, protector);
    std::optional<std::filesystem::path> host = expected_host_path(start.executable_folder);

    if (auto probe = platform::connect_local(socket_path)) {
        // Another copy answers there; this connection is the one refusal it logs.
        return fail(std::make_error_code(std::errc::address_in_use));
    }
    if (auto removed = platform::remove_socket_file(socket_path); !removed) {
        return fail(removed.error());
    }
    auto listener = platform::listen_local(socket_path, start.options.backlog);
    if (!listener) {
        return fail(listener.error());
    }
    auto shared = std::make_shared<BridgeShared>(start.options, start.make_handler(std::move(host)),
                                                 std::move(pairings), *start.random, *start.clock,
                                                 *start.processes);
    auto started = platform::start_named_thread(
        "bridge-listen", [shared, listener = std::move(*listener)]() mutable {
            accept_loop(std::move(shared), std::move(listener));
        });
    if (!started) {
        return std::unexpected(StartError{StartError::Kind::NoThread, started.error()});
    }
    return shared;
}

void accept_loop(std::shared_ptr<BridgeShared> shared, platform::LocalListener listener) {
    while (true) {
        auto accepted = listener.accept();
        if (!accepted) {
            // Out of descriptors, most likely: let some connections end before trying again.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // A thread that cannot start drops the socket, as a refusal would.
        (void)platform::start_named_thread(
            "bridge-admit", [shared, socket = std::move(*accepted)]() mutable {
                admit_connection(std::move(shared), std::move(socket));
            });
    }
}

void admit_connection(std::shared_ptr<BridgeShared> shared, platform::LocalConnection socket) {
    if (!shared->handler->is_trusted(socket)) {
        return;
    }
    auto read_socket = socket.duplicate();
    if (!read_socket) {
        return;
    }
    if (!socket.set_send_timeout(shared->options.send_timeout) ||
        !read_socket->set_receive_timeout(shared->options.first_request_timeout)) {
        return;
    }
    const std::uint32_t id = shared->next_id.fetch_add(1);
    const auto peer = platform::peer_credentials(socket.fd());
    const BrowserProcess label =
        peer ? find_browser_process(peer->pid, shared->processes) : BrowserProcess{};
    auto connection =
        std::make_shared<BridgeConnection>(id, label, std::move(socket), shared->pairings);

    bool admitted = false;
    {
        std::lock_guard lock(shared->connections_mutex);
        if (shared->connections.size() < shared->options.max_connections) {
            shared->connections.push_back(connection);
            admitted = true;
        }
    }
    if (admitted) {
        auto started = platform::start_named_thread(
            "bridge-conn", [shared, connection, read = std::move(*read_socket)]() mutable {
                run_connection(std::move(shared), std::move(connection), std::move(read));
            });
        if (started) {
            return;
        }
        std::lock_guard lock(shared->connections_mutex);
        std::erase(shared->connections, connection);
    }
    connection->with_lock(
        [](ConnectionState& state, platform::LocalConnection& write_socket, PairingStore&) {
            wipe_connection_state(state);
            write_socket.shutdown_both();
        });
}

std::vector<std::shared_ptr<BridgeConnection>> snapshot_bridge_connections(BridgeShared& shared) {
    std::lock_guard lock(shared.connections_mutex);
    return shared.connections;
}

}  // namespace vorlamen::bridge
