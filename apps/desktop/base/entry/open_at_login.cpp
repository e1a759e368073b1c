/*
 * Switches the start at login on and off through one autostart entry file. The file is the only
 * state: the query and the switch both work out its path afresh and keep nothing in memory.
 */
#include "base/entry/open_at_login.h"

#include "platform/executable_path.h"
#include "platform/folders.h"

namespace vorlamen {

std::optional<std::filesystem::path> open_at_login_entry_path() {
    const auto config = platform::xdg_config_folder();
    if (!config) {
        return std::nullopt;
    }
    return *config / "autostart" / "com.dunmorvel.vorlamen.desktop";
}

bool open_at_login_enabled() {
    const auto path = open_at_login_entry_path();
    return path && platform::autostart_enabled(*path);
}

std::expected<void, platform::AutostartError> set_open_at_login(bool on) {
    const auto path = open_at_login_entry_path();
    if (!path) {
        return std::unexpected(
            platform::AutostartError{platform::AutostartErrorKind::System,
                                     std::make_error_code(std::errc::no_such_file_or_directory)});
    }
    // Comes before the program's path is looked up, so switching off works even when that path is
    // unknown.
    if (!on) {
        return platform::remove_autostart_entry(*path);
    }
    const auto& program = platform::executable_path();
    if (!program) {
        return std::unexpected(platform::AutostartError{platform::AutostartErrorKind::NoPath, {}});
    }
    // The whole text is made before anything is written, so a failure here leaves an existing
    // entry as it was.
    const auto text = platform::autostart_entry_text("Vorlamen", *program, "--start-hidden");
    if (!text) {
        return std::unexpected(text.error());
    }
    return platform::write_autostart_entry(*path, *text);
}

}  // namespace vorlamen
