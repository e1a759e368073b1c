#include "base/hot_key/preferences.h"

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "vault/item_reader/json_string.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::shell::shortcut {
namespace {

using vault::append_json_string;
using vault::JsonValue;

// Members of a combination in field order: the file's order and the array form's.
constexpr std::array<std::string_view, 5> combo_keys = {"key", "command", "shift", "option",
                                                        "control"};

bool read_combo_field(std::size_t field, const JsonValue& value, KeyCombo& combo) {
    if (field == 0) {
        if (value.type() != JsonValue::Type::String) {
            return false;
        }
        combo.key = std::string(value.as_string().view());
        return true;
    }
    if (value.type() != JsonValue::Type::Boolean) {
        return false;
    }
    const bool flag = value.as_bool();
    switch (field) {
        case 1:
            combo.command = flag;
            break;
        case 2:
            combo.shift = flag;
            break;
        case 3:
            combo.option = flag;
            break;
        default:
            combo.control = flag;
            break;
    }
    return true;
}

// Null, a complete object or an array of the five fields; none (the outer optional) when invalid.
std::optional<std::optional<KeyCombo>> read_shortcut(const JsonValue& value) {
    if (value.is_null()) {
        return std::optional<KeyCombo>();
    }
    KeyCombo combo;
    if (value.type() == JsonValue::Type::Array) {
        const auto& values = value.as_array();
        if (values.size() != combo_keys.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!read_combo_field(i, values[i], combo)) {
                return std::nullopt;
            }
        }
        return std::optional<KeyCombo>(std::move(combo));
    }
    if (value.type() != JsonValue::Type::Object) {
        return std::nullopt;
    }
    std::array<bool, combo_keys.size()> seen{};
    for (const auto& member : value.as_object()) {
        for (std::size_t i = 0; i < combo_keys.size(); ++i) {
            if (combo_keys[i] != member.key.view()) {
                continue;
            }
            if (std::exchange(seen[i], true) || !read_combo_field(i, member.value, combo)) {
                return std::nullopt;
            }
            break;
        }
    }
    for (const bool present : seen) {
        if (!present) {
            return std::nullopt;
        }
    }
    return std::optional<KeyCombo>(std::move(combo));
}

void append_bool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

}  // namespace

std::filesystem::path shortcut_path(const std::filesystem::path& app_data_dir) {
    return app_data_dir / "shortcut.json";
}

std::optional<Preferences> read_preferences(std::string_view bytes) {
    if (bytes.size() > max_shortcut_file_bytes) {
        return std::nullopt;
    }
    const auto document = vault::parse_json_value(bytes);
    if (!document) {
        return std::nullopt;
    }
    if (document->type() == JsonValue::Type::Array) {
        const auto& values = document->as_array();
        if (values.size() != 1) {
            return std::nullopt;
        }
        auto shortcut = read_shortcut(values.front());
        if (!shortcut) {
            return std::nullopt;
        }
        return Preferences{std::move(*shortcut)};
    }
    if (document->type() != JsonValue::Type::Object) {
        return std::nullopt;
    }
    Preferences preferences;
    bool seen = false;
    for (const auto& member : document->as_object()) {
        if (member.key.view() != "shortcut") {
            continue;
        }
        if (std::exchange(seen, true)) {
            return std::nullopt;
        }
        auto shortcut = read_shortcut(member.value);
        if (!shortcut) {
            return std::nullopt;
        }
        preferences.shortcut = std::move(*shortcut);
    }
    return preferences;
}

std::string write_preferences(const Preferences& preferences) {
    std::string out;
    out.reserve(96 + (preferences.shortcut ? preferences.shortcut->key.size() : 0));
    out += "{\"shortcut\":";
    if (!preferences.shortcut) {
        out += "null}";
        return out;
    }
    const KeyCombo& combo = *preferences.shortcut;
    out += "{\"key\":";
    append_json_string(out, combo.key);
    out += ",\"command\":";
    append_bool(out, combo.command);
    out += ",\"shift\":";
    append_bool(out, combo.shift);
    out += ",\"option\":";
    append_bool(out, combo.option);
    out += ",\"control\":";
    append_bool(out, combo.control);
    out += "}}";
    return out;
}

Preferences load_preferences(const std::filesystem::path& path) {
    const Preferences fallback{default_key_combo()};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return fallback;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > max_shortcut_file_bytes) {
        return fallback;
    }
    // One byte more than the size seen, so a file that grew meanwhile is noticed.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1);
    const auto read = platform::read_file_start(path, buffer);
    if (!read || *read > size) {
        return fallback;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), *read);
    return read_preferences(bytes).value_or(fallback);
}

}  // namespace vorlamen::shell::shortcut
