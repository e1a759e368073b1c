/*
 * Builds the text of a desktop autostart entry, puts it on disk, tells whether an entry on disk
 * starts its program, and removes it. Reading goes through read_entry, which bounds the bytes
 * taken, and then read_entry_state, a line parser whose verdict both autostart_entry_enabled and
 * remove_autostart_entry use. The functions share no state. Failures come back as values, and
 * those of the System kind carry the underlying error code.
 */
#include "platform/autostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/utf8.h"

namespace vorlamen::platform {
namespace {

constexpr std::string_view entry_group = "[Desktop Entry]";

// The end also loses '\r', so a line from a CRLF file compares equal to the same line from an LF
// file.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The Exec field's quoting, then the file's own escape of the backslash.
std::string quoted_exec_argument(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : path) {
        // A path /a$b becomes "/a\$b" here and "/a\\$b" after the second loop; a backslash in the
        // path ends up as four.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        // A single % starts a field code in Exec, so a literal one is doubled.
        if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    // Runs after the quoting, because the backslashes added there need the file's escape too.
    for (const char c : quoted) {
        if (c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::expected<std::string, std::error_code> read_entry(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO at this path from blocking the open, and O_NOFOLLOW makes a symbolic
    // link there an error.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    std::string text;
    std::array<char, 8192> chunk{};
    // Text of exactly the limit is still accepted. A longer file stops the loop at most one chunk
    // past the limit, so its full size never matters for memory.
    while (text.size() <= max_autostart_entry_bytes) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first, since close may change errno.
            const int error = errno;
            ::close(fd);
            return std::unexpected(std::error_code(error, std::generic_category()));
        }
        if (n == 0) {
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.size() > max_autostart_entry_bytes) {
        return std::unexpected(std::make_error_code(std::errc::file_too_large));
    }
    return text;
}

// The two flags stay apart because removal looks only at the first: an entry that is switched off
// can still name a program.
struct EntryState {
    // A "[Desktop Entry]" group with a UTF-8 Exec: the program is started unless switched off.
    bool starts_a_program = false;
    bool switched_off = false;
};

// Malformed text gives the default state, both flags false, which counts as not starting anything.
EntryState read_entry_state(std::string_view text) noexcept {
    bool in_entry = false;
    bool seen_entry = false;
    bool has_exec = false;
    EntryState state;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // The last line may have no newline. Then end is npos, and end + 1 would wrap to 0 and
        // remove nothing, so the loop would not finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group header turns this off again, so keys of other groups are skipped.
            in_entry = line == entry_group;
            if (in_entry && std::exchange(seen_entry, true)) {
                return {};  // a repeated group is malformed
            }
            continue;
        }
        if (!in_entry) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return {};
        }
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (key == "Exec") {
            // The last Exec decides: a later empty or non-UTF-8 one undoes an earlier good one.
            has_exec = !value.empty() && is_utf8(value);
        } else if (key == "Hidden") {
            // Once switched off, the entry stays so: a later Hidden=false does not undo
            // Hidden=true.
            state.switched_off = state.switched_off || value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            state.switched_off = state.switched_off || value == "false";
        }
    }
    state.starts_a_program = seen_entry && has_exec;
    return state;
}

}  // namespace

std::string describe(const AutostartError& error) {
    switch (error.kind) {
        case AutostartErrorKind::System:
            return error.code.message();
        case AutostartErrorKind::NoPath:
            return "the app's path isn't known";
        case AutostartErrorKind::InvalidPath:
            return "the app's path isn't text the autostart entry can hold";
    }
    return "the autostart entry can't be written";
}

// Only the path is checked and quoted. The name and arguments go in as given, so the caller passes
// them in the form the entry needs. Path /opt/app with arguments --quiet gives Exec="/opt/app"
// --quiet.
std::expected<std::string, AutostartError> autostart_entry_text(
    std::string_view name, const std::filesystem::path& program, std::string_view arguments) {
    const std::string& path = program.native();
    if (!is_utf8(path)) {
        return std::unexpected(AutostartError{AutostartErrorKind::InvalidPath, {}});
    }
    // A newline in the path would end the Exec line early and turn the rest into a line of its
    // own.
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return std::unexpected(AutostartError{AutostartErrorKind::InvalidPath, {}});
        }
    }
    std::string text;
    text += entry_group;
    text += "\nType=Application\nName=";
    text += name;
    text += "\nExec=";
    text += quoted_exec_argument(path);
    if (!arguments.empty()) {
        text += ' ';
        text += arguments;
    }
    text += '\n';
    return text;
}

bool autostart_entry_enabled(std::string_view text) noexcept {
    const EntryState state = read_entry_state(text);
    return state.starts_a_program && !state.switched_off;
}

// An entry that is absent, unreadable or too large counts as off, as does running out of memory.
bool autostart_enabled(const std::filesystem::path& path) noexcept {
    try {
        const auto text = read_entry(path);
        return text && autostart_entry_enabled(*text);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::expected<void, AutostartError> write_autostart_entry(const std::filesystem::path& path,
                                                          std::string_view text) noexcept {
    // The folders come first, because write_file_replacing creates its temporary file next to the
    // target.
    if (auto made = create_private_folders(path.parent_path()); !made) {
        return std::unexpected(AutostartError{AutostartErrorKind::System, made.error()});
    }
    if (auto written = write_file_replacing(path, text); !written) {
        return std::unexpected(AutostartError{AutostartErrorKind::System, written.error()});
    }
    return {};
}

std::expected<void, AutostartError> remove_autostart_entry(
    const std::filesystem::path& path) noexcept {
    // A file that is already gone is a success, so removing twice is fine.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        return {};
    }
    // Taken before read_entry, whose own system calls may overwrite errno.
    const std::error_code error(errno, std::generic_category());
    try {
        // Gone meanwhile, or nothing there that the session (this user) can read as an entry
        // that starts a program: off either way.
        const auto text = read_entry(path);
        // The switched_off flag is not asked here: an entry that names a program but could not be
        // deleted is reported as a failure even when it is switched off.
        if (!text || !read_entry_state(*text).starts_a_program) {
            return {};
        }
    } catch (const std::bad_alloc&) {
    }
    return std::unexpected(AutostartError{AutostartErrorKind::System, error});
}

}  // namespace vorlamen::platform
