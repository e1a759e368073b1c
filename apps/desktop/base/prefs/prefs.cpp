/*
 * Converts the settings record to and from JSON and loads and saves it as a file. `Field` ties
 * everything together: its values index the key names, the duplicate check and the positions of
 * the array form, and `read_field` holds the type rule of each field for both forms. Reading is
 * all or nothing, as one bad value discards the whole document, while unknown keys are skipped.
 * Saving writes only the known fields, so skipped keys are not carried over. No state is kept
 * between calls.
 */
#include "base/prefs/prefs.h"

#include <array>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "vault/item_reader/json_string.h"
#include "vault/item_reader/json_value.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen {
namespace {

using vault::append_json_string;
using vault::JsonValue;

// These tables are indexed by the enumeration's numeric value, both when writing and when reading,
// so their order must match the enumerators in the header. For example, index 4 of
// `lock_after_names` is "oneHour", as `LockAfter::OneHour` is 4.
constexpr std::array<std::string_view, 3> appearance_names = {"dark", "light", "system"};
constexpr std::array<std::string_view, 7> lock_after_names = {
    "oneMinute", "fiveMinutes", "tenMinutes", "thirtyMinutes", "oneHour", "fourHours", "never"};
constexpr std::array<std::string_view, 3> password_every_names = {"week", "twoWeeks", "month"};

// The numeric value is the field's position in `field_keys` and in the array form. A new field
// belongs at the end of both lists, with a case in `read_field` and a line in `format_prefs`;
// inserting one in the middle would shift the meaning of existing array files.
enum class Field : std::uint8_t {
    Language,
    Appearance,
    QuickUnlock,
    AutomaticUpdates,
    BetaUpdates,
    LockAfter,
    LockWithComputer,
    PasswordEvery,
    ClearClipboard,
    SubmitAfterFill,
    UsageAnalytics,
    CrashReports,
    InstallId,
    OnboardingPending,
    OpenAtLoginSet,
    Pinned,
};

// Keys in field order: the file's order and the array form's.
constexpr std::array<std::string_view, 16> field_keys = {
    "language",       "appearance",        "quickUnlock",      "automaticUpdates",
    "betaUpdates",    "lockAfter",         "lockWithComputer", "passwordEvery",
    "clearClipboard", "submitAfterFill",   "usageAnalytics",   "crashReports",
    "installId",      "onboardingPending", "openAtLoginSet",   "pinned",
};

// Only a real JSON boolean counts: 0, 1, null or "true" fail and leave `out` as it was.
bool read_bool(const JsonValue& value, bool& out) {
    if (value.type() != JsonValue::Type::Boolean) {
        return false;
    }
    out = value.as_bool();
    return true;
}

// An enumeration: its value as a string, or an object whose one key is the value and whose
// value is null.
template <class Enum, std::size_t N>
bool read_enum(const JsonValue& value, const std::array<std::string_view, N>& names, Enum& out) {
    // Both "oneHour" and {"oneHour": null} give the name "oneHour". The object's size is tested
    // before `front()`, which needs at least one member.
    std::string_view name;
    if (value.type() == JsonValue::Type::String) {
        name = value.as_string().view();
    } else if (value.type() == JsonValue::Type::Object && value.as_object().size() == 1 &&
               value.as_object().front().value.is_null()) {
        name = value.as_object().front().key.view();
    } else {
        return false;
    }
    // The position found becomes the enumerator: "fiveMinutes" is at 1 and gives
    // `LockAfter::FiveMinutes`. The match is exact, including case, and an unknown name fails
    // without touching `out`.
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            out = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

// Checks one value and stores it in `prefs`. False means the value does not fit its field, and
// `parse_prefs` then drops the whole record, so a half-filled `prefs` is never returned. Null is
// accepted only by the three optional fields.
bool read_field(Field field, const JsonValue& value, Prefs& prefs) {
    switch (field) {
        case Field::Language:
            if (value.is_null()) {
                prefs.language.reset();
                return true;
            }
            if (value.type() != JsonValue::Type::String) {
                return false;
            }
            prefs.language = std::string(value.as_string().view());
            return true;
        case Field::Appearance: {
            // The value must still be a known name, or the file is rejected; the result itself
            // goes nowhere.
            Appearance ignored{};
            return read_enum(value, appearance_names, ignored);
        }
        case Field::QuickUnlock:
            return read_bool(value, prefs.quick_unlock);
        case Field::AutomaticUpdates:
            return read_bool(value, prefs.automatic_updates);
        case Field::BetaUpdates:
            return read_bool(value, prefs.beta_updates);
        case Field::LockAfter:
            return read_enum(value, lock_after_names, prefs.lock_after);
        case Field::LockWithComputer:
            return read_bool(value, prefs.lock_with_computer);
        case Field::PasswordEvery:
            return read_enum(value, password_every_names, prefs.password_every);
        case Field::ClearClipboard:
            return read_bool(value, prefs.clear_clipboard);
        case Field::SubmitAfterFill:
            return read_bool(value, prefs.submit_after_fill);
        case Field::UsageAnalytics:
            return read_bool(value, prefs.usage_analytics);
        case Field::CrashReports:
            return read_bool(value, prefs.crash_reports);
        case Field::InstallId:
            if (value.is_null()) {
                prefs.install_id.reset();
                return true;
            }
            if (value.type() != JsonValue::Type::String) {
                return false;
            }
            // A string that is no UUID leaves the field empty and makes the read fail, unlike
            // null, which is a valid way to say there is none.
            prefs.install_id = vault::parse_uuid_text(value.as_string().view());
            return prefs.install_id.has_value();
        case Field::OnboardingPending:
            return read_bool(value, prefs.onboarding_pending);
        case Field::OpenAtLoginSet:
            return read_bool(value, prefs.open_at_login_set);
        case Field::Pinned:
            if (value.is_null()) {
                prefs.pinned.reset();
                return true;
            }
            if (value.type() != JsonValue::Type::Boolean) {
                return false;
            }
            prefs.pinned = value.as_bool();
            return true;
    }
    return false;
}

// Gives none for a key that is not in the table; `parse_prefs` takes that as a key to skip, not as
// an error.
std::optional<Field> field_for_key(std::string_view key) {
    for (std::size_t i = 0; i < field_keys.size(); ++i) {
        if (field_keys[i] == key) {
            return static_cast<Field>(i);
        }
    }
    return std::nullopt;
}

std::string_view bool_text(bool value) {
    return value ? "true" : "false";
}

}  // namespace

Prefs Prefs::no_usable_file() noexcept {
    Prefs prefs;
    // The one difference from a default record. A file holding just {} parses to true here, while
    // a missing or broken file gives false, so the two cases can be told apart.
    prefs.open_at_login_set = false;
    return prefs;
}

std::string_view prefs_value_name(Appearance value) noexcept {
    return appearance_names[static_cast<std::size_t>(value)];
}
std::string_view prefs_value_name(LockAfter value) noexcept {
    return lock_after_names[static_cast<std::size_t>(value)];
}
std::string_view prefs_value_name(PasswordEvery value) noexcept {
    return password_every_names[static_cast<std::size_t>(value)];
}

std::filesystem::path settings_path(const std::filesystem::path& app_data_dir) {
    return app_data_dir / "settings.json";
}

std::optional<Prefs> parse_prefs(std::string_view bytes) {
    if (bytes.size() > max_settings_bytes) {
        return std::nullopt;
    }
    const auto document = vault::parse_json_value(bytes);
    if (!document) {
        return std::nullopt;
    }
    Prefs prefs;
    if (document->type() == JsonValue::Type::Array) {
        const auto& values = document->as_array();
        // This bound must come before the cast to `Field` below, which turns each position into a
        // field. A shorter array is fine: [null, "dark", false] sets the first three fields and
        // leaves the rest at their defaults.
        if (values.size() > field_keys.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!read_field(static_cast<Field>(i), values[i], prefs)) {
                return std::nullopt;
            }
        }
        return prefs;
    }
    if (document->type() != JsonValue::Type::Object) {
        return std::nullopt;
    }
    // One flag for each known field, all false at the start.
    std::array<bool, field_keys.size()> seen{};
    for (const auto& member : document->as_object()) {
        const auto field = field_for_key(member.key.view());
        if (!field) {
            continue;
        }
        // `std::exchange` sets the flag and gives its old value, so the second occurrence of a key
        // fails even when both values are equal, and its value is not read.
        if (std::exchange(seen[static_cast<std::size_t>(*field)], true) ||
            !read_field(*field, member.value, prefs)) {
            return std::nullopt;
        }
    }
    return prefs;
}

std::string format_prefs(const Prefs& prefs) {
    std::string out;
    out.reserve(512);
    bool first = true;
    // Starts a line for `field`. The separator is written before the key, not after the value, so
    // the last value has no trailing comma even though `pinned` may be left out. The opening brace
    // comes with the first key, so at least one key must be written; `language` always is.
    const auto key = [&](Field field) {
        out += first ? "{\n  \"" : ",\n  \"";
        first = false;
        out += field_keys[static_cast<std::size_t>(field)];
        out += "\": ";
    };
    // The calls follow the order of `Field`. Optional values are written as null when unset,
    // except `pinned`, whose key is left out.
    key(Field::Language);
    if (prefs.language) {
        append_json_string(out, *prefs.language);
    } else {
        out += "null";
    }
    key(Field::Appearance);
    append_json_string(out, prefs_value_name(Appearance::Dark));
    key(Field::QuickUnlock);
    out += bool_text(prefs.quick_unlock);
    key(Field::AutomaticUpdates);
    out += bool_text(prefs.automatic_updates);
    key(Field::BetaUpdates);
    out += bool_text(prefs.beta_updates);
    key(Field::LockAfter);
    append_json_string(out, prefs_value_name(prefs.lock_after));
    key(Field::LockWithComputer);
    out += bool_text(prefs.lock_with_computer);
    key(Field::PasswordEvery);
    append_json_string(out, prefs_value_name(prefs.password_every));
    key(Field::ClearClipboard);
    out += bool_text(prefs.clear_clipboard);
    key(Field::SubmitAfterFill);
    out += bool_text(prefs.submit_after_fill);
    key(Field::UsageAnalytics);
    out += bool_text(prefs.usage_analytics);
    key(Field::CrashReports);
    out += bool_text(prefs.crash_reports);
    key(Field::InstallId);
    if (prefs.install_id) {
        append_json_string(out, prefs.install_id->to_string());
    } else {
        out += "null";
    }
    key(Field::OnboardingPending);
    out += bool_text(prefs.onboarding_pending);
    key(Field::OpenAtLoginSet);
    out += bool_text(prefs.open_at_login_set);
    if (prefs.pinned) {
        key(Field::Pinned);
        out += bool_text(*prefs.pinned);
    }
    out += "\n}";
    return out;
}

Prefs load_prefs(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The size is tested before the buffer is made, so a huge file costs no memory. The error code
    // overload keeps a missing file from throwing.
    if (error || size > max_settings_bytes) {
        return Prefs::no_usable_file();
    }
    // One byte more than the size seen, so a file that grew meanwhile is noticed.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1);
    const auto read = platform::read_file_start(path, buffer);
    // The limit is tested again on the bytes really read: a file seen at exactly 1048576 bytes has
    // room for one more in the buffer, and reading that one puts it over the limit.
    if (!read || *read > max_settings_bytes) {
        return Prefs::no_usable_file();
    }
    // A view into `buffer`, which stays alive until the parse is done; the record returned owns
    // its strings.
    const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), *read);
    return parse_prefs(bytes).value_or(Prefs::no_usable_file());
}

std::expected<void, std::error_code> save_prefs(const Prefs& prefs,
                                                const std::filesystem::path& path) {
    // The folder has to exist before the file can be written in it. When that fails, its error is
    // returned and no write is tried.
    if (auto made = platform::create_private_folders(path.parent_path()); !made) {
        return made;
    }
    return platform::write_file_replacing(path, format_prefs(prefs));
}

void save_onboarding_pending(const std::filesystem::path& path, bool pending) {
    // Loading first keeps the other settings, because saving replaces the whole file. When there
    // is no usable file, the values of `no_usable_file` are written along with the new flag.
    Prefs prefs = load_prefs(path);
    prefs.onboarding_pending = pending;
    if (auto saved = save_prefs(prefs, path); !saved) {
        platform::log_failure("could not save the settings", saved.error().message());
    }
}

}  // namespace vorlamen
