#include "native_host/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <span>
#include <string>

#include "bridge/frame.h"
#include "native_host/browser_names.h"
#include "native_host/socket_path.h"
#include "platform/detached_process.h"
#include "platform/named_thread.h"

namespace vorlamen::native_host {
namespace {

// Writes all of `bytes` with write(2), so nothing waits in a buffer. False when a write fails
// (EPIPE for a closed reader, since SIGPIPE is ignored) or takes nothing.
bool write_all(int fd, std::span<const std::uint8_t> bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool write_browser_frame(int out, vault::ByteView body) noexcept {
    const auto header = bridge::frame_header(static_cast<std::uint32_t>(body.size()));
    return write_all(out, header) && write_all(out, body);
}

bool runs_known_browser(const platform::ProcessTable& processes, pid_t pid) {
    const auto name = processes.name(pid);
    return name && !name->empty() && is_known_browser_name(normalize_image_name(*name));
}

bool is_json_white_space(std::uint8_t byte) noexcept {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

}  // namespace

bool check_caller(const platform::ProcessTable& processes, pid_t self) {
    // The name is only a first filter that keeps the host from being started by hand: any
    // program may call itself "chrome". The pairing with the application protects the vault.
    const auto parent = processes.parent(self);
    if (!parent) {
        return false;
    }
    if (runs_known_browser(processes, *parent)) {
        return true;
    }
    const auto grandparent = processes.parent(*parent);
    return grandparent && runs_known_browser(processes, *grandparent);
}

std::optional<platform::LocalConnection> connect_bridge(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    if (bytes.size() > platform::max_local_socket_path_bytes ||
        bytes.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    auto connection = platform::connect_local(path);
    if (!connection) {
        return std::nullopt;
    }
    return std::move(*connection);
}

int relay_to_browser(platform::LocalConnection& socket, int out) {
    while (true) {
        const auto frame = bridge::read_frame(socket);
        if (!frame) {
            return 1;
        }
        if (!*frame) {
            return 0;
        }
        if (!write_browser_frame(out, **frame)) {
            return 1;
        }
    }
}

void pump_to_app(int in, platform::LocalConnection& socket) {
    while (true) {
        const auto frame = bridge::read_descriptor_frame(in);
        if (!frame || !*frame) {
            break;
        }
        if (!bridge::write_frame(socket, **frame)) {
            break;
        }
    }
    socket.shutdown_both();
}

bool is_start_request(vault::ByteView body) noexcept {
    std::size_t matched = 0;
    for (const std::uint8_t byte : body) {
        if (is_json_white_space(byte)) {
            continue;
        }
        if (matched == start_app_body.size() ||
            byte != static_cast<std::uint8_t>(start_app_body[matched])) {
            return false;
        }
        ++matched;
    }
    return matched == start_app_body.size();
}

int wait_for_start(int in, int out, const AppLauncher& launch) {
    // A browser that stopped reading does not keep the extension from asking for the start.
    (void)write_browser_frame(out, vault::as_bytes(app_unavailable_body));
    while (true) {
        const auto frame = bridge::read_descriptor_frame(in);
        if (!frame || !*frame) {
            return 1;
        }
        if (!is_start_request(**frame)) {
            continue;
        }
        if (!launch()) {
            return 1;
        }
        (void)write_browser_frame(out, vault::as_bytes(app_starting_body));
        return 0;
    }
}

std::expected<void, std::error_code> launch_app(
    const std::optional<std::filesystem::path>& host_path) {
    if (!host_path || !host_path->has_parent_path()) {
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const std::filesystem::path app = host_path->parent_path() / app_file_name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(app, error)) {
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const auto started = platform::start_detached(app, {}, false);
    if (!started) {
        return std::unexpected(started.error());
    }
    return {};
}

int run_host(int in, int out, int err, const HostSystem& system) {
    // A browser or an application that went away is a write error here, never a death.
    std::signal(SIGPIPE, SIG_IGN);
    if (system.processes == nullptr || !check_caller(*system.processes, system.self)) {
        (void)write_all(err, vault::as_bytes(rejection_message));
        return 1;
    }
    if (!system.local_folder) {
        return 1;
    }
    auto socket = connect_bridge(application_socket_path(*system.local_folder));
    if (!socket) {
        return wait_for_start(in, out, system.launch);
    }
    auto duplicate = socket->duplicate();
    platform::UniqueFd input(::fcntl(in, F_DUPFD_CLOEXEC, 0));
    if (!duplicate || !input.valid()) {
        return 1;
    }
    // The pump owns its copies of the socket and of the input; the run ends with the relay,
    // whether or not the pump still waits on the browser.
    const auto started = platform::start_named_thread(
        "host-pump", [input = std::move(input), pump = std::move(*duplicate)]() mutable {
            pump_to_app(input.get(), pump);
        });
    if (!started) {
        return 1;
    }
    return relay_to_browser(*socket, out);
}

}  // namespace vorlamen::native_host
