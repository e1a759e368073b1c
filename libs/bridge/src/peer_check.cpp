/*
 * Decides whether the process at the other end of a local socket is the native host, and which
 * browser started it. A peer passes when it has this process's effective user id and runs the
 * expected host file; whatever cannot be established is logged and refused. The browser search
 * looks at the peer's parent and grandparent and no further.
 */
#include "bridge/peer_check.h"

#include <unistd.h>

#include <system_error>

#include "native_host/browser_names.h"
#include "platform/log.h"

namespace vorlamen::bridge {
namespace {

bool refuse() {
    platform::log_message("refused a connection from a program that isn't the native host");
    return false;
}

bool is_browser(pid_t pid, const platform::ProcessTable& processes) {
    const auto name = processes.name(pid);
    return name && native_host::is_known_browser_name(native_host::normalize_image_name(*name));
}

}  // namespace

std::optional<std::filesystem::path> expected_host_path(
    const std::filesystem::path& executable_folder) {
    std::filesystem::path path = executable_folder / native_host_file_name;
    std::error_code error;
    // The error code keeps a missing file from throwing; the empty result then makes `is_trusted`
    // refuse every peer.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

bool is_trusted(const platform::LocalConnection& socket,
                const std::optional<std::filesystem::path>& expected_host,
                const platform::ProcessTable& processes) {
    if (!expected_host) {
        return refuse();
    }
    const auto peer = platform::peer_credentials(socket.fd());
    if (!peer || peer->pid <= 0 || peer->uid != ::geteuid()) {
        return refuse();
    }
    const auto program = processes.executable(peer->pid);
    if (!program) {
        return refuse();
    }
    std::error_code error;
    // Resolves symlinks, since the comparison below is byte for byte, and fails if the file is
    // gone.
    const std::filesystem::path expected = std::filesystem::canonical(*expected_host, error);
    if (error || program->native() != expected.native()) {
        return refuse();
    }
    return true;
}

BrowserProcess find_browser_process(pid_t peer, const platform::ProcessTable& processes) {
    if (peer <= 0) {
        return {};
    }
    const auto parent = processes.parent(peer);
    if (!parent || *parent <= 0) {
        return {};
    }
    if (is_browser(*parent, processes)) {
        return {true, static_cast<std::uint32_t>(*parent)};
    }
    // One process, such as a wrapper script, may stand between browser and host.
    const auto grandparent = processes.parent(*parent);
    if (grandparent && *grandparent > 0 && is_browser(*grandparent, processes)) {
        return {true, static_cast<std::uint32_t>(*grandparent)};
    }
    return {};
}

}  // namespace vorlamen::bridge
