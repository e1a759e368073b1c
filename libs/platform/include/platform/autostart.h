#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlamen::platform {

// The XDG autostart entry that starts a program when the user logs in.

// The longest entry read; a longer file reads as no entry.
inline constexpr std::size_t max_autostart_entry_bytes = 64 * 1024;

enum class AutostartErrorKind {
    System,       // the file system's error, in `code`
    NoPath,       // the program's path is not known
    InvalidPath,  // the program's path is not UTF-8 or holds a control character
};

struct AutostartError {
    AutostartErrorKind kind = AutostartErrorKind::System;
    std::error_code code;
};

// "the app's path isn't text the autostart entry can hold" and the like.
[[nodiscard]] std::string describe(const AutostartError& error);

// The entry that starts `program` with `arguments` (already a valid Exec tail, such as
// "--start-hidden"): "[Desktop Entry]", "Type=Application", "Name=<name>" and an Exec line with
// the path quoted and escaped for both the Exec field and the file's own escapes.
[[nodiscard]] std::expected<std::string, AutostartError> autostart_entry_text(
    std::string_view name, const std::filesystem::path& program, std::string_view arguments);

// Whether an entry's text starts a program at login: a "[Desktop Entry]" group with a UTF-8
// Exec and neither "Hidden=true" nor "X-GNOME-Autostart-enabled=false". Malformed text is off.
[[nodiscard]] bool autostart_entry_enabled(std::string_view text) noexcept;

// Whether the entry at `path` reads as on; every failure to read is off.
[[nodiscard]] bool autostart_enabled(const std::filesystem::path& path) noexcept;

// Writes `text` at `path` through a replacing write (its folders created 0700).
[[nodiscard]] std::expected<void, AutostartError> write_autostart_entry(
    const std::filesystem::path& path, std::string_view text) noexcept;

// Removes the entry at `path`. A failed removal still succeeds when nothing is there or what is
// there does not read as an entry.
[[nodiscard]] std::expected<void, AutostartError> remove_autostart_entry(
    const std::filesystem::path& path) noexcept;

}  // namespace vorlamen::platform
