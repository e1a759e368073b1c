#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlamen::platform {

// The desktop entry through which the desktop opens our links ("vorlamen:") and one-time-code
// set-up links ("otpauth:", "otpauth-migration:") with the program.

inline constexpr std::string_view url_handler_entry_name = "com.dunmorvel.vorlamen.desktop";

enum class UrlHandlerErrorKind {
    InvalidPath,  // the program's path is not text a desktop entry can hold
    Write,        // the entry could not be written: `code`
    NoXdgMime,    // xdg-mime is not on PATH
    XdgMime,      // xdg-mime failed to read or set a default
};

struct UrlHandlerError {
    UrlHandlerErrorKind kind = UrlHandlerErrorKind::Write;
    std::error_code code;
};

// "xdg-mime is not installed" and the like.
[[nodiscard]] std::string describe(const UrlHandlerError& error);

// The entry: the program's own path (quoted and escaped where it holds anything but letters,
// digits and "/._+-"), then "%u"; the three schemes as its MIME types; shown in no menu.
[[nodiscard]] std::expected<std::string, UrlHandlerError> url_handler_entry_text(
    const std::filesystem::path& program);

// Writes the entry into `applications_folder` (made 0700 when missing) with a replacing write,
// then, through the xdg-mime at `xdg_mime` (an argument list, never a shell), makes it the
// default for each of the three schemes that had no default or ours before, so that another
// program's association is kept.
[[nodiscard]] std::expected<void, UrlHandlerError> register_url_handler(
    const std::filesystem::path& program, const std::filesystem::path& applications_folder,
    const std::filesystem::path& xdg_mime);

// The same for $XDG_DATA_HOME/applications and the xdg-mime on PATH. Blocks on child processes:
// not for the main thread.
[[nodiscard]] std::expected<void, UrlHandlerError> register_url_handler(
    const std::filesystem::path& program);

}  // namespace vorlamen::platform
