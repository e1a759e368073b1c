#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/hot_key/hot_key.h"

// `shortcut.json`: the user's global shortcut, or none when it is switched off. Qt-free.
namespace vorlamen::shell::shortcut {

// A longer file is invalid.
inline constexpr std::size_t max_shortcut_file_bytes = 64 * 1024;

// The file's record. No shortcut means switched off.
struct Preferences {
    std::optional<KeyCombo> shortcut;

    bool operator==(const Preferences&) const = default;
};

// `shortcut.json` in `app_data_dir`.
[[nodiscard]] std::filesystem::path shortcut_path(const std::filesystem::path& app_data_dir);

// Reads the file's bytes: strict JSON of at most `max_shortcut_file_bytes` (no byte order mark,
// valid UTF-8, under 128 levels, nothing but white space after the value). The top level is an
// object whose "shortcut" member (at most once; missing means null) is the shortcut, other
// members skipped, or an array of exactly one element, the shortcut. The shortcut is null, an
// object with each of "key" (a string) and "command", "shift", "option", "control" (booleans)
// exactly once, other members skipped, or an array of exactly those five values in that order.
// None for bytes that break any of this. The key name is kept as read, even one outside the key
// names.
[[nodiscard]] std::optional<Preferences> read_preferences(std::string_view bytes);

// The record as compact JSON, members in the order "key", "command", "shift", "option",
// "control": {"shortcut":{"key":"KeyK","command":false,…}} or {"shortcut":null}. The key is
// escaped as a JSON string with UTF-8 kept as it is (only '"', '\' and C0 controls escaped).
[[nodiscard]] std::string write_preferences(const Preferences& preferences);

// Reads `path`: a file that is missing, unreadable, too long, a folder or not valid gives the
// default (`default_key_combo`). Never fails, logs nothing and never writes.
[[nodiscard]] Preferences load_preferences(const std::filesystem::path& path);

}  // namespace vorlamen::shell::shortcut
