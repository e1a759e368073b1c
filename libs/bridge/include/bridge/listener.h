#pragma once

// The application's side of the bridge socket: the listener thread, the admission of each
// connection (peer check, browser label, the limit of live connections) and the state every
// bridge thread shares. See README.md for a connection's life and the order of locks.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bridge/bridge_event.h"
#include "bridge/connection_state.h"
#include "bridge/pairing_store.h"
#include "bridge/peer_check.h"
#include "platform/clock.h"
#include "platform/local_socket.h"
#include "platform/peer_process.h"
#include "platform/random_bytes.h"

namespace vorlamen::bridge {

// The bounds of the bridge; the defaults are the program's.
struct BridgeOptions {
    // How long a pairing request waits for the user.
    std::chrono::milliseconds pairing_timeout{120'000};
    // How long a connection may be silent before its first request.
    std::chrono::milliseconds first_request_timeout{180'000};
    // How long a session that asked for no notices may be silent after its first request; one
    // that asked for notices waits for ever, since waiting for them is its purpose.
    std::chrono::milliseconds idle_session_timeout{3'600'000};
    // How long one frame's write may wait for a peer that does not read.
    std::chrono::milliseconds send_timeout{5'000};
    std::size_t max_connections = 16;
    int backlog = 128;
};

// What the program plugs into the bridge. `handle` and `on_pairing_request` run on bridge
// threads; `on_pairing_request` only hands the prompt on and returns at once.
class BridgeHandler {
  public:
    virtual ~BridgeHandler() = default;
    // The plain reply to one opened request of connection `connection_id`.
    [[nodiscard]] virtual vault::SecretBytes handle(std::uint32_t connection_id,
                                                    const vault::SecretBytes& request) = 0;
    // The pairing request to show now, or none to withdraw the shown one.
    virtual void on_pairing_request(std::optional<PairingPrompt> prompt) = 0;
    // Whether the peer of an accepted socket is the native host (it logs its refusals).
    [[nodiscard]] virtual bool is_trusted(const platform::LocalConnection& socket) = 0;
};

// What a sender on the main thread reads of a connection without taking its lock: kept in step
// with the connection's state each time the lock is released.
struct SessionSummary {
    bool ready = false;  // a Session whose extension's first sealed frame opened
    bool notices = false;
    std::string pairing_id;  // the Session's; empty in any other state

    friend bool operator==(const SessionSummary&, const SessionSummary&) = default;
};

// One admitted connection, shared by the connections list, its thread, a waiting pairing and
// any sender. Everything written to the extension is written under its lock.
class BridgeConnection {
  public:
    BridgeConnection(std::uint32_t id, BrowserProcess label, platform::LocalConnection socket,
                     std::shared_ptr<PairingStore> store);
    BridgeConnection(const BridgeConnection&) = delete;
    BridgeConnection& operator=(const BridgeConnection&) = delete;

    const std::uint32_t id;
    const bool known_browser;
    const std::uint32_t browser_pid;  // meaningful only with known_browser

    [[nodiscard]] std::chrono::steady_clock::time_point last_activity() const;
    void touch_activity();

    // The state's summary as of the last release of the connection lock (its own leaf lock).
    [[nodiscard]] SessionSummary session_summary() const;

    // Runs `work(state, write socket, store)` under the connection lock, then brings the summary
    // up to date before the lock goes.
    template <class Work>
    decltype(auto) with_lock(Work&& work) {
        std::lock_guard lock(mutex_);
        const SummaryRefresh refresh{*this};
        return std::forward<Work>(work)(state_, socket_, *store_);
    }

    // Seals `bytes` and writes them when the session is confirmed; true when a frame was sealed.
    // A failed write closes this connection only.
    bool send_sealed(vault::ByteView bytes);

  private:
    struct SummaryRefresh {
        BridgeConnection& connection;
        ~SummaryRefresh() { connection.refresh_summary(); }
    };
    // Under the connection lock.
    void refresh_summary();

    std::mutex mutex_;
    ConnectionState state_;
    platform::LocalConnection socket_;
    std::shared_ptr<PairingStore> store_;
    mutable std::mutex activity_mutex_;
    std::chrono::steady_clock::time_point last_activity_;
    SessionSummary summary_;
};

// The one pairing request that waits for the user.
struct PendingPairing {
    std::string client;
    std::string code;
    std::uint32_t request_id = 0;
    std::shared_ptr<BridgeConnection> connection;
};

// The state of the bridge's threads and of the program's `Bridge` global.
struct BridgeShared {
    BridgeShared(BridgeOptions options, std::unique_ptr<BridgeHandler> handler,
                 std::shared_ptr<PairingStore> pairings, platform::RandomSource& random,
                 const platform::Clock& clock, const platform::ProcessTable& processes)
        : options(options),
          handler(std::move(handler)),
          pairings(std::move(pairings)),
          random(random),
          clock(clock),
          processes(processes) {}

    const BridgeOptions options;
    const std::unique_ptr<BridgeHandler> handler;
    const std::shared_ptr<PairingStore> pairings;
    platform::RandomSource& random;
    const platform::Clock& clock;
    const platform::ProcessTable& processes;

    std::mutex connections_mutex;
    std::vector<std::shared_ptr<BridgeConnection>> connections;
    std::mutex pending_mutex;
    std::optional<PendingPairing> pending;
    // Signalled when `pending` is emptied, so an expiry thread ends as soon as its request does.
    std::condition_variable pending_taken;
    // Connection ids and pairing request ids come from this one sequence.
    std::atomic<std::uint32_t> next_id{1};
    // Serialises `on_pairing_request`, so prompts arrive in the order of the changes.
    std::mutex notification_mutex;
};

// What `start_bridge` needs.
struct BridgeStart {
    std::filesystem::path app_data_folder;
    std::filesystem::path executable_folder;
    // The folder of this user's sockets; none: `platform::local_folder()`.
    std::optional<std::filesystem::path> local_folder;
    // Builds the handler, given the native host's expected path (none: nobody is trusted).
    std::function<std::unique_ptr<BridgeHandler>(std::optional<std::filesystem::path>)>
        make_handler;
    std::shared_ptr<sync::DeviceSealer> sealer;
    BridgeOptions options;
    platform::RandomSource* random = &platform::system_random();
    const platform::Clock* clock = &platform::system_clock();
    const platform::ProcessTable* processes = &platform::system_processes();
};

struct StartError {
    enum class Kind : std::uint8_t {
        NotStarted,  // the program runs without a bridge
        NoThread,    // the listener thread could not be made
    };
    Kind kind = Kind::NotStarted;
    std::error_code error;
};

// Starts the bridge: the socket folder (local folder / "com.dunmorvel.vorlamen", 0700, or the
// fallback of `bridge_socket_path`), the app data folder, the pairings, the expected host path;
// a socket someone answers on gives std::errc::address_in_use; a stale socket file is removed;
// then it listens (backlog from the options) and starts the "bridge-listen" thread. Logs
// nothing: the caller logs the error. The path's folder creation, removal and binding give
// their system errors; no local folder gives std::errc::no_such_file_or_directory.
[[nodiscard]] std::expected<std::shared_ptr<BridgeShared>, StartError> start_bridge(
    BridgeStart start);

// The socket path `start_bridge` uses for `local_folder`.
[[nodiscard]] std::filesystem::path bridge_socket_path_in(
    const std::filesystem::path& local_folder);

// The listener thread's body: accepts for ever and admits each connection on a thread of its
// own ("bridge-admit"); accept errors and admission threads that cannot start drop that socket.
[[noreturn]] void accept_loop(std::shared_ptr<BridgeShared> shared,
                              platform::LocalListener listener);

// Admits one accepted socket: the peer check, a read duplicate, the time-outs, an id, the browser
// label, then a place in the list and a "bridge-conn" thread; without a place (the 17th) or a
// thread the socket is shut down, without a frame or a log line.
void admit_connection(std::shared_ptr<BridgeShared> shared, platform::LocalConnection socket);

// One more reference to each live connection, in list order.
[[nodiscard]] std::vector<std::shared_ptr<BridgeConnection>> snapshot_bridge_connections(
    BridgeShared& shared);

}  // namespace vorlamen::bridge
