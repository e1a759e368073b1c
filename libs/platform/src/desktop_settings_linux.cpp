#include "platform/desktop_settings.h"

#include <gio/gio.h>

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
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, interface_schema, TRUE);
    if (schema == nullptr) {
        return true;
    }
    bool on = true;
    if (g_settings_schema_has_key(schema, animations_key)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, animations_key);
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
