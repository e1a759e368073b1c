/*
 * Asks the desktop for two settings: whether interface animations are on, through GSettings, and
 * the default web browser's ID, through the xdg-settings program. A desktop that cannot answer
 * gives true for the first and nullopt for the second. The browser's ID comes from a run of the
 * program under the given limits, whose output default_browser_id_from_output checks and
 * normalizes.
 */
#include "platform/desktop_settings.h"

#include <gio/gio.h>

#include <array>
#include <chrono>

#include "platform/executables.h"
#include "platform/process.h"
#include "platform/utf8.h"

namespace vorlamen::platform {

namespace {

constexpr const char* interface_schema = "org.gnome.desktop.interface";
constexpr const char* animations_key = "enable-animations";

}  // namespace

bool client_area_animations_on() {
    // g_settings_new aborts the process on a schema it cannot find, so the schema is looked up
    // first and the settings made from it.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return true;
    }
    // TRUE searches the parent sources too. The result is a reference of ours, released at the
    // end.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, interface_schema, TRUE);
    if (schema == nullptr) {
        return true;
    }
    bool on = true;
    if (g_settings_schema_has_key(schema, animations_key)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, animations_key);
        // Reading a key of another type as a boolean is a programming error to GLib, so the type
        // is checked first.
        const bool boolean =
            g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(key);
        if (boolean) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            on = g_settings_get_boolean(settings, animations_key) != FALSE;
            g_object_unref(settings);
        }
    }
    g_settings_schema_unref(schema);
    return on;
}

}  // namespace vorlamen::platform

namespace vorlamen::platform {

// All of the output must be UTF-8 without NUL, even the lines that are then ignored.
// "Firefox.desktop \nmore" gives "firefox.desktop".
std::optional<std::string> default_browser_id_from_output(std::string_view output) {
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t length = output[at] == '\0' ? 0 : utf8_sequence_length(output.substr(at));
        if (length == 0) {
            return std::nullopt;
        }
        at += length;
    }
    std::string_view line = output.substr(0, output.find('\n'));
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return.
    while (!line.empty() && (line.back() == ' ' || (line.back() >= '\t' && line.back() <= '\r'))) {
        line.remove_suffix(1);
    }
    if (line.empty()) {
        return std::nullopt;
    }
    std::string id(line);
    // Only ASCII letters change, so the result does not depend on the locale and multi-byte
    // characters stay whole.
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return id;
}

std::optional<std::string> default_web_browser_id(std::span<const std::filesystem::path> folders,
                                                  RunLimits limits) {
    const std::optional<std::filesystem::path> program = find_executable("xdg-settings", folders);
    if (!program) {
        return std::nullopt;
    }
    const std::array<std::string, 2> arguments{"get", "default-web-browser"};
    // A run that gives no output value is treated like a missing program: the browser is unknown.
    const auto output = run_for_output(*program, arguments, limits);
    if (!output) {
        return std::nullopt;
    }
    return default_browser_id_from_output(*output);
}

std::optional<std::string> default_web_browser_id() {
    return default_web_browser_id(executable_folders());
}

}  // namespace vorlamen::platform
