#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>

#include "base/entry/command_line.h"
#include "framework/channel.h"
#include "platform/file_lock.h"
#include "platform/local_socket.h"

namespace vorlamen {

// One copy of the program runs per app data folder: the first holds an exclusive lock on
// "instance.lock" there and listens on "instance.sock"; a later copy sends its request to it as
// one byte, or the links it was started with, and ends.

// Tries a later copy makes to hand its request over, 50 ms apart.
inline constexpr unsigned delivery_tries = 40;
inline constexpr std::chrono::milliseconds delivery_pause{50};
inline constexpr std::chrono::milliseconds take_over_pause{100};
// A connection that sends nothing for this long is dropped.
inline constexpr std::chrono::milliseconds request_timeout{2000};

// Held by the first copy: the lock and the listening socket. Whoever holds it holds the lock.
struct InstanceGuard {
    platform::FileLock lock;
    platform::LocalListener listener;
};

// This copy holds the lock.
struct FirstCopy {
    InstanceGuard guard;
};
// Another copy holds it; the request was handed over, or "another copy is running and didn't
// answer" was logged.
struct OtherCopyRuns {
    bool delivered = false;
};
// The check itself failed: folders, the lock file, the stale socket or the listener.
struct SingleInstanceFailed {
    std::error_code error;
};
using SingleInstanceOutcome = std::variant<FirstCopy, OtherCopyRuns, SingleInstanceFailed>;

// Waits between attempts; tests pass one that does not sleep.
using Pause = std::function<void(std::chrono::milliseconds)>;
void sleep_for(std::chrono::milliseconds duration);

// "instance.sock" of `app_data_dir`, by the socket path rule shared with the native host.
[[nodiscard]] std::filesystem::path instance_socket_path(const std::filesystem::path& app_data_dir);

// Creates the folders (0700), then tries the lock once and `take_over_budget` more times
// `take_over_pause` apart. Taken: removes a stale socket, binds a new one and gives `FirstCopy`.
// Held elsewhere to the end: sends the running copy `request`, or the link message of `links`
// when there are any (up to `delivery_tries`, logging when none got through), and gives
// `OtherCopyRuns`. Every descriptor is close-on-exec.
[[nodiscard]] SingleInstanceOutcome check_single_instance(const std::filesystem::path& app_data_dir,
                                                          InstanceRequest request,
                                                          unsigned take_over_budget,
                                                          const Pause& pause = sleep_for,
                                                          const OpenedLinks& links = {});

// The running listener; dropping it ends the listener thread at once, which closes the socket
// and releases the lock.
class InstanceListener {
  public:
    explicit InstanceListener(std::shared_ptr<platform::WakeSignal> wake) noexcept
        : wake_(std::move(wake)) {}
    InstanceListener(InstanceListener&&) noexcept = default;
    InstanceListener& operator=(InstanceListener&&) noexcept = default;
    ~InstanceListener() {
        if (wake_) {
            wake_->wake();
        }
    }

  private:
    std::shared_ptr<platform::WakeSignal> wake_;
};

// Starts the thread "instance-listen" that owns `guard`. For each connection from this user it
// reads the first byte (waiting at most `request_timeout`) and hands a request byte to `deliver`
// on that thread. A link message, read whole within `request_timeout` of the connection, goes to
// `deliver_links` instead; one that does not read, or any message when `deliver_links` is empty,
// is dropped whole. Other bytes and other users are ignored. The thread ends when a delivery
// answers false (its reader is gone) or the returned handle is dropped.
[[nodiscard]] std::expected<InstanceListener, std::error_code> start_instance_listener(
    InstanceGuard guard, std::move_only_function<bool(InstanceRequest)> deliver,
    std::move_only_function<bool(OpenedLinks)> deliver_links = {});

// The same, sending each request and each batch of links into a channel to the main thread.
[[nodiscard]] std::expected<InstanceListener, std::error_code> start_instance_listener(
    InstanceGuard guard, framework::Sender<InstanceRequest> requests,
    std::optional<framework::Sender<OpenedLinks>> links = std::nullopt);

}  // namespace vorlamen
