#pragma once

// The run of the native messaging host, as functions over descriptors so that tests drive it in
// one process: the browser's standard input and output are descriptors 0 and 1 only in
// `src/main.cpp`.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/local_socket.h"
#include "platform/peer_process.h"
#include "vault/base/bytes.h"

namespace vorlamen::native_host {

// The host's own frames; the application knows none of them.
inline constexpr std::string_view app_unavailable_body = R"({"type":"app_unavailable"})";
inline constexpr std::string_view start_app_body = R"({"type":"start_app"})";
inline constexpr std::string_view app_starting_body = R"({"type":"app_starting"})";
// The only text the host ever prints, to standard error.
inline constexpr std::string_view rejection_message =
    "vorlamen-native-host: only a browser may start this program\n";
// The application's file name beside the host.
inline constexpr std::string_view app_file_name = "vorlamen";

// Starts the application; the host passes no argument and never waits for it.
using AppLauncher = std::function<std::expected<void, std::error_code>()>;

// Whether the parent or the grandparent of `self` runs a known browser (names through
// `normalize_image_name`). A process that cannot be read is no browser.
[[nodiscard]] bool check_caller(const platform::ProcessTable& processes, pid_t self);

// A connection to the application's socket at `path`, or none for a path over 107 bytes, one
// holding a NUL or a connect that fails. No time-out and no retry.
[[nodiscard]] std::optional<platform::LocalConnection> connect_bridge(
    const std::filesystem::path& path);

// Socket to browser: every frame re-emitted on `out` as header then body with write(2). 0 when
// the socket ends between frames; 1 for any error (a cut frame, a length over the limit, a
// failed write).
[[nodiscard]] int relay_to_browser(platform::LocalConnection& socket, int out);

// Browser to socket: every frame read from `in` is written to the socket, until the input ends
// or anything fails; then the socket is shut down both ways, which ends `relay_to_browser`.
void pump_to_app(int in, platform::LocalConnection& socket);

// Whether `body`, with every ASCII white-space byte removed, is `start_app_body`.
[[nodiscard]] bool is_start_request(vault::ByteView body) noexcept;

// Not connected: writes app_unavailable to `out`, discards frames from `in` until a start
// request, then launches. 0 when launched (app_starting written, its failure ignored); 1 when
// the input ends or fails first or the launch fails.
[[nodiscard]] int wait_for_start(int in, int out, const AppLauncher& launch);

// Starts `app_file_name` from the folder of `host_path` (the host's own program); it must be a
// regular file, links followed. no_such_file_or_directory when it is not there.
[[nodiscard]] std::expected<void, std::error_code> launch_app(
    const std::optional<std::filesystem::path>& host_path);

// What one run reads of the system, replaced in tests.
struct HostSystem {
    const platform::ProcessTable* processes = nullptr;
    pid_t self = 0;
    std::optional<std::filesystem::path> local_folder;
    AppLauncher launch;
};

// The whole run over `in`, `out` and `err`: 0 or 1.
[[nodiscard]] int run_host(int in, int out, int err, const HostSystem& system);

}  // namespace vorlamen::native_host
