#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlamen::platform {

// The value of the environment variable `name` as the system holds it (any bytes), or none when
// it is unset. Reads the process environment, which nothing may change meanwhile.
[[nodiscard]] std::optional<std::string> environment_value(const char* name);

// The user's home folder: $HOME when set and not empty, else the password database's entry for
// the current user; none when neither gives one.
[[nodiscard]] std::optional<std::filesystem::path> home_folder();

// $HOME as text, with every invalid UTF-8 sequence replaced by U+FFFD; none when unset or
// shorter than two bytes.
[[nodiscard]] std::optional<std::string> profile_text();

// The XDG data folder: $XDG_DATA_HOME when it is an absolute path, else the home folder plus
// ".local/share"; none without a home folder. Relative and empty values are ignored.
[[nodiscard]] std::optional<std::filesystem::path> xdg_data_folder();

// The XDG config folder: $XDG_CONFIG_HOME when absolute, else the home folder plus ".config".
[[nodiscard]] std::optional<std::filesystem::path> xdg_config_folder();

// The folder for this user's sockets: $XDG_RUNTIME_DIR when absolute, else the XDG data folder.
[[nodiscard]] std::optional<std::filesystem::path> local_folder();

// Mode of every folder the application creates: the user's alone.
inline constexpr unsigned private_folder_mode = 0700;

// Creates `folder` and every missing folder above it, each new one with `private_folder_mode`.
// Folders that exist are left as they are; an empty path (the current folder) is a no-op.
// Something other than a folder in the way gives std::errc::not_a_directory.
[[nodiscard]] std::expected<void, std::error_code> create_private_folders(
    const std::filesystem::path& folder) noexcept;

}  // namespace vorlamen::platform
