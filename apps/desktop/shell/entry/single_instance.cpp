#include "shell/entry/single_instance.h"

#include <unistd.h>

#include <array>
#include <thread>

#include "native_host/socket_path.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/named_thread.h"

namespace vorlamen {
namespace {

bool deliver_request(const std::filesystem::path& socket_path, InstanceRequest request,
                     const Pause& pause) {
    const std::array<std::uint8_t, 1> byte = {static_cast<std::uint8_t>(request_byte(request))};
    for (unsigned attempt = 0; attempt < delivery_tries; ++attempt) {
        if (auto connection = platform::connect_local(socket_path)) {
            if (connection->send_all(byte)) {
                return true;
            }
        }
        pause(delivery_pause);
    }
    return false;
}

void serve_connection(platform::LocalConnection& connection, uid_t own_uid,
                      std::move_only_function<bool(InstanceRequest)>& deliver, bool& go_on) {
    const auto peer = connection.peer_uid();
    if (!peer || *peer != own_uid) {
        return;  // another user's process: refused unread
    }
    if (!connection.set_receive_timeout(request_timeout)) {
        return;
    }
    const auto byte = connection.read_byte();
    if (!byte || !*byte) {
        return;
    }
    // Any other first byte is ignored, which leaves room for other messages later.
    if (const auto request = request_from_byte(**byte)) {
        go_on = deliver(*request);
    }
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
                                            const Pause& pause) {
    const std::filesystem::path lock_path = app_data_dir / "instance.lock";
    unsigned budget = take_over_budget;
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
            if (auto removed = platform::remove_socket_file(socket_path); !removed) {
                return SingleInstanceFailed{removed.error()};
            }
            auto listener = platform::listen_local(socket_path);
            if (!listener) {
                return SingleInstanceFailed{listener.error()};
            }
            return FirstCopy{InstanceGuard{std::move(**lock), std::move(*listener)}};
        }
        if (budget == 0) {
            break;
        }
        --budget;
        pause(take_over_pause);
    }
    const bool delivered = deliver_request(instance_socket_path(app_data_dir), request, pause);
    if (!delivered) {
        platform::log_message("another copy is running and didn't answer");
    }
    return OtherCopyRuns{delivered};
}

std::expected<InstanceListener, std::error_code> start_instance_listener(
    InstanceGuard guard, std::move_only_function<bool(InstanceRequest)> deliver) {
    auto wake = platform::WakeSignal::create();
    if (!wake) {
        return std::unexpected(wake.error());
    }
    auto shared_wake = std::make_shared<platform::WakeSignal>(std::move(*wake));
    auto started = platform::start_named_thread(
        "instance-listen",
        [guard = std::move(guard), deliver = std::move(deliver), wake = shared_wake]() mutable {
            const uid_t own_uid = ::getuid();
            bool go_on = true;
            while (go_on) {
                const auto ready = guard.listener.wait(*wake);
                if (!ready || *ready == platform::LocalListener::Ready::Woken) {
                    break;
                }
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

std::expected<InstanceListener, std::error_code> start_instance_listener(
    InstanceGuard guard, framework::Sender<InstanceRequest> requests) {
    return start_instance_listener(std::move(guard),
                                   [requests = std::move(requests)](InstanceRequest request) {
                                       return requests.send(request);
                                   });
}

}  // namespace vorlamen
