#pragma once

// Who is at the other end of an accepted bridge socket. This is a second line of defence: a
// process of the same user may fork before it runs another program, and keeps its socket when
// it does, so what protects the vault is the user's decision on each pairing.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/local_socket.h"
#include "platform/peer_process.h"

namespace vorlamen::bridge {

// The native host's file name beside the application's program.
inline constexpr std::string_view native_host_file_name = "vorlamen-native-host";

// The native host's path in `executable_folder`, kept only when it is a regular file (through
// links) now; none otherwise, and then no peer is trusted.
[[nodiscard]] std::optional<std::filesystem::path> expected_host_path(
    const std::filesystem::path& executable_folder);

// Whether the peer of `socket` runs the native host: its user is ours (geteuid), and the
// resolved path of its program equals the resolved `expected_host` byte for byte (a program
// whose file was deleted is refused). Every refusal logs "vorlamen: refused a connection from a
// program that isn't the native host".
[[nodiscard]] bool is_trusted(
    const platform::LocalConnection& socket,
    const std::optional<std::filesystem::path>& expected_host,
    const platform::ProcessTable& processes = platform::system_processes());

// The browser that started the host, when its parent or grandparent runs a program of
// `known_browser_names`; the label never refuses a connection.
struct BrowserProcess {
    bool known_browser = false;
    std::uint32_t browser_pid = 0;
    friend bool operator==(const BrowserProcess&, const BrowserProcess&) = default;
};
[[nodiscard]] BrowserProcess find_browser_process(
    pid_t peer, const platform::ProcessTable& processes = platform::system_processes());

}  // namespace vorlamen::bridge
