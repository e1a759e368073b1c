#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlamen::platform {

// The process at the other end of a connected AF_UNIX socket, as the kernel recorded it when
// the connection was made (SO_PEERCRED).
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};

// The credentials of `socket_fd`'s peer; the system's error for a descriptor that is no
// connected AF_UNIX socket.
[[nodiscard]] std::expected<PeerCredentials, std::error_code> peer_credentials(
    int socket_fd) noexcept;

// What is read of other processes of this user. Any thread.
class ProcessTable {
  public:
    virtual ~ProcessTable() = default;
    // The resolved path of the program `pid` runs (/proc/<pid>/exe with every link followed).
    // A program whose file was deleted or replaced since it started gives
    // std::errc::no_such_file_or_directory; a process that is gone or not ours, its error.
    [[nodiscard]] virtual std::expected<std::filesystem::path, std::error_code> executable(
        pid_t pid) const = 0;
    // The parent of `pid` (/proc/<pid>/stat).
    [[nodiscard]] virtual std::expected<pid_t, std::error_code> parent(pid_t pid) const = 0;
    // The file name of `pid`'s program: the last component of /proc/<pid>/exe, else (for a
    // process whose program cannot be read) /proc/<pid>/comm, which the kernel cuts to 15
    // bytes.
    [[nodiscard]] virtual std::expected<std::string, std::error_code> name(pid_t pid) const = 0;
};

// The table of /proc.
[[nodiscard]] const ProcessTable& system_processes() noexcept;

// The same reads on /proc, one by one.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> process_executable(pid_t pid);
[[nodiscard]] std::expected<pid_t, std::error_code> parent_process(pid_t pid);
[[nodiscard]] std::expected<std::string, std::error_code> process_name(pid_t pid);

// The parent's id in the text of a /proc/<pid>/stat file: the second field after the last ")"
// (the name before it may hold spaces and parentheses). std::errc::invalid_argument for a text
// of another shape.
[[nodiscard]] std::expected<pid_t, std::error_code> parent_from_stat(std::string_view stat);

}  // namespace vorlamen::platform
