/*
 * Tells who is at the other end of a Unix socket, and what a process runs and who its parent is.
 * The socket part asks the kernel for the peer's credentials; the rest reads `exe`, `stat` and
 * `comm` under /proc, afresh on each call, so an answer holds for that pid at that moment only.
 * Process lookups refuse a pid of 0 or less before touching /proc, and failures come back as error
 * codes. The table object keeps no state and just forwards to the free functions.
 */
#include "platform/peer_process.h"

#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

namespace vorlamen::platform {
namespace {

std::filesystem::path proc_entry(pid_t pid, std::string_view name) {
    return std::filesystem::path("/proc") / std::to_string(pid) / name;
}

std::expected<std::string, std::error_code> read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::unexpected(
            std::error_code(errno != 0 ? errno : ENOENT, std::generic_category()));
    }
    std::string text;
    char buffer[512];
    // The last, short read sets the fail state but still delivers bytes, so gcount decides too. A
    // 700-byte file gives 512, then 188 with the stream already failed, then 0, which ends the
    // loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each piece, so a file of exactly 65536 bytes passes and a longer one is an
        // error, never a cut text.
        if (text.size() > 64 * 1024) {
            return std::unexpected(std::make_error_code(std::errc::file_too_large));
        }
    }
    return text;
}

class ProcTable final : public ProcessTable {
  public:
    std::expected<std::filesystem::path, std::error_code> executable(pid_t pid) const override {
        return process_executable(pid);
    }
    std::expected<pid_t, std::error_code> parent(pid_t pid) const override {
        return parent_process(pid);
    }
    std::expected<std::string, std::error_code> name(pid_t pid) const override {
        return process_name(pid);
    }
};

}  // namespace

std::expected<PeerCredentials, std::error_code> peer_credentials(int socket_fd) noexcept {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // For a connected stream socket these are the credentials taken when the connection was made,
    // not those of whoever holds the descriptor now.
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return PeerCredentials{credentials.pid, credentials.uid};
}

const ProcessTable& system_processes() noexcept {
    // Never destroyed: detached threads may still ask while the process exits.
    static const ProcTable* const table = new ProcTable();
    return *table;
}

std::expected<std::filesystem::path, std::error_code> process_executable(pid_t pid) {
    if (pid <= 0) {
        return std::unexpected(std::make_error_code(std::errc::no_such_process));
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(proc_entry(pid, "exe"), error);
    if (error) {
        return std::unexpected(error);
    }
    // The kernel marks a program whose file is gone; a file now at that path is another one.
    if (link.native().ends_with(" (deleted)")) {
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // Fails unless the file exists, so a caller gets a real path with no symlinks left in it, or
    // an error.
    std::filesystem::path resolved = std::filesystem::canonical(link, error);
    if (error) {
        return std::unexpected(error);
    }
    return resolved;
}

std::expected<pid_t, std::error_code> parent_from_stat(std::string_view stat) {
    const auto invalid = std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // The command name stands in parentheses and may itself hold spaces or ')', so only the last
    // ')' ends it: "42 (a) b) S 7 1" leaves " S 7 1", and the parent is 7.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) {
        return invalid;
    }
    std::string_view rest = stat.substr(close + 1);
    // " <state> <ppid> ..."
    auto skip_spaces = [&rest] {
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
    };
    skip_spaces();
    const std::size_t state_end = rest.find(' ');
    if (rest.empty() || state_end == std::string_view::npos) {
        return invalid;
    }
    rest.remove_prefix(state_end);
    skip_spaces();
    pid_t parent = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    // The number must end at a space, a newline or the end of the text, so "7x" is refused, as is
    // one too large for pid_t. 0 passes: it is what the kernel gives for a process without a
    // visible parent.
    if (ec != std::errc() || end == rest.data() || parent < 0 ||
        (end != rest.data() + rest.size() && *end != ' ' && *end != '\n')) {
        return invalid;
    }
    return parent;
}

std::expected<pid_t, std::error_code> parent_process(pid_t pid) {
    if (pid <= 0) {
        return std::unexpected(std::make_error_code(std::errc::no_such_process));
    }
    auto stat = read_small_file(proc_entry(pid, "stat"));
    if (!stat) {
        return std::unexpected(stat.error());
    }
    return parent_from_stat(*stat);
}

std::expected<std::string, std::error_code> process_name(pid_t pid) {
    if (pid <= 0) {
        return std::unexpected(std::make_error_code(std::errc::no_such_process));
    }
    std::error_code error;
    // Unlike process_executable, a program whose file is gone still has a name here: "/opt/app
    // (deleted)" gives "app". When the link can't be read, as is usual for another user's process,
    // `comm` answers instead, which the kernel cuts to 15 characters.
    const std::filesystem::path link = std::filesystem::read_symlink(proc_entry(pid, "exe"), error);
    if (!error) {
        std::string name = link.filename().native();
        if (name.ends_with(" (deleted)")) {
            name.resize(name.size() - std::string_view(" (deleted)").size());
        }
        if (!name.empty()) {
            return name;
        }
    }
    auto comm = read_small_file(proc_entry(pid, "comm"));
    if (!comm) {
        return std::unexpected(comm.error());
    }
    while (!comm->empty() && comm->back() == '\n') {
        comm->pop_back();
    }
    return std::move(*comm);
}

}  // namespace vorlamen::platform
