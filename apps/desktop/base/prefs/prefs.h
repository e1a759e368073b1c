#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "vault/base/item_id.h"

namespace vorlamen {

// The user's settings, one record in `settings.json` in the app data folder. Nobody keeps a copy:
// a reader loads the file when it needs a value, a writer loads it, sets one field and saves.

// Values are written to the file by name; the order is the order of the names below.
enum class Appearance : std::uint8_t { Dark, Light, System };
enum class LockAfter : std::uint8_t {
    OneMinute,
    FiveMinutes,
    TenMinutes,
    ThirtyMinutes,
    OneHour,
    FourHours,
    Never,
};
enum class PasswordEvery : std::uint8_t { Week, TwoWeeks, Month };

// A file longer than this is no usable file.
inline constexpr std::size_t max_settings_bytes = 1024 * 1024;

// The fields in the order of their keys in the file (and of the values in the array form). A
// default-constructed record holds the values of keys a readable file lacks; `no_usable_file`
// those of a missing, unreadable or invalid file. `appearance` is read and checked, then dropped:
// the file always gets "dark".
struct Prefs {
    std::optional<std::string> language;  // null: follow the system
    bool quick_unlock = true;
    bool automatic_updates = true;
    bool beta_updates = false;
    LockAfter lock_after = LockAfter::OneHour;
    bool lock_with_computer = true;
    PasswordEvery password_every = PasswordEvery::TwoWeeks;
    bool clear_clipboard = true;
    bool submit_after_fill = true;
    bool usage_analytics = true;
    bool crash_reports = true;
    std::optional<vault::ItemId> install_id;
    bool onboarding_pending = false;
    bool open_at_login_set = true;
    std::optional<bool> pinned;  // written only once set

    [[nodiscard]] static Prefs no_usable_file() noexcept;

    bool operator==(const Prefs&) const = default;
};

// The file's names of the enumerations' values.
[[nodiscard]] std::string_view prefs_value_name(Appearance value) noexcept;
[[nodiscard]] std::string_view prefs_value_name(LockAfter value) noexcept;
[[nodiscard]] std::string_view prefs_value_name(PasswordEvery value) noexcept;

// `settings.json` in `app_data_dir`.
[[nodiscard]] std::filesystem::path settings_path(const std::filesystem::path& app_data_dir);

// Reads the file's bytes: strict JSON (no byte order mark, at most 128 levels, nothing but white
// space after the value), an object of known and unknown keys (a known key at most once) or an
// array of at most sixteen values in field order, each value of its field's type. None when the
// bytes are no usable file.
[[nodiscard]] std::optional<Prefs> parse_prefs(std::string_view bytes);

// The record as the file holds it: a two-space indented object, one key per line, no line feed
// after the closing brace.
[[nodiscard]] std::string format_prefs(const Prefs& prefs);

// Reads `path`; a missing, unreadable or invalid file gives `Prefs::no_usable_file()`. Never
// fails, logs nothing and never changes the file.
[[nodiscard]] Prefs load_prefs(const std::filesystem::path& path);

// Writes the whole record to `path` through a replacing write (the old file stays whole until
// the new one is on disk), creating missing folders with mode 0700. Gives the file system's
// error; logs nothing.
[[nodiscard]] std::expected<void, std::error_code> save_prefs(const Prefs& prefs,
                                                              const std::filesystem::path& path);

// Loads `path`, sets `onboarding_pending` and saves; a failed save is logged as "could not save
// the settings".
void save_onboarding_pending(const std::filesystem::path& path, bool pending);

}  // namespace vorlamen
