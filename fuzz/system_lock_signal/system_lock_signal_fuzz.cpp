// A bus signal from anywhere: interface, member, type and body all come from the input, and the
// body is read untrusted. The answer is yes or no, never a crash; a body that reads as its type
// counts the same once put in normal form. The same bytes also choose a signal of the kinds that
// may lock (right or wrong member, body type, interface, property names and value types), which
// GLib writes in normal form; the answer must be what the rules say of the values chosen.

#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/system_lock.h"

namespace {

using namespace vorlamen;

constexpr std::string_view session_interface = "org.freedesktop.login1.Session";

struct Source {
    std::string_view interface_name;
    std::string_view member;
    enum class Rule : std::uint8_t { Lock, Flag, Properties, None } rule;
};

constexpr Source sources[] = {
    {session_interface, "Lock", Source::Rule::Lock},
    {"org.freedesktop.login1.Manager", "PrepareForSleep", Source::Rule::Flag},
    {"org.freedesktop.DBus.Properties", "PropertiesChanged", Source::Rule::Properties},
    {"org.freedesktop.ScreenSaver", "ActiveChanged", Source::Rule::Flag},
    {"org.gnome.ScreenSaver", "ActiveChanged", Source::Rule::Flag},
    {session_interface, "Unlock", Source::Rule::None},
    {"org.freedesktop.login1.Manager", "Lock", Source::Rule::None},
    {"org.freedesktop.ScreenSaver", "PrepareForSleep", Source::Rule::None},
    {"org.gnome.ScreenSaver", "activechanged", Source::Rule::None},
    {"org.freedesktop.login1.session", "Lock", Source::Rule::None},
};

constexpr std::string_view property_names[] = {"LockedHint", "Active",  "IdleHint",
                                               "lockedhint", "Active ", "LockedHint"};
constexpr std::string_view interfaces[] = {session_interface, "org.freedesktop.login1.User",
                                           "org.freedesktop.login1.Session.", ""};

// One property value: a boolean, or another type that must not count.
GVariant* property_value(fuzz::FuzzInput& input, bool& is_boolean, bool& flag) {
    const std::uint8_t choice = input.byte();
    flag = (choice & 0x80) != 0;
    is_boolean = choice % 4 == 0;
    switch (choice % 4) {
        case 0:
            return g_variant_new_boolean(static_cast<gboolean>(flag));
        case 1:
            return g_variant_new_uint32(flag ? 1 : 0);
        case 2:
            return g_variant_new_string(flag ? "true" : "false");
        default:
            return g_variant_new_variant(g_variant_new_boolean(static_cast<gboolean>(flag)));
    }
}

// A signal chosen by `input`, written in normal form, and whether it must count.
void check_written_signal(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const Source& source = sources[input.byte() % std::size(sources)];
    const std::uint8_t type_choice = input.byte() % 5;
    bool locks = false;
    GVariant* body = nullptr;
    const bool right_type = type_choice < 2;
    const auto wanted = source.rule == Source::Rule::Lock         ? 0
                        : source.rule == Source::Rule::Properties ? 2
                                                                  : 1;
    const int made = right_type ? wanted : type_choice - 2;
    if (made == 0) {
        body = g_variant_new("()");
        locks = source.rule == Source::Rule::Lock;
    } else if (made == 1) {
        const bool flag = (input.byte() & 1) != 0;
        body = g_variant_new("(b)", static_cast<gboolean>(flag));
        locks = source.rule == Source::Rule::Flag && flag;
    } else {
        const std::string_view interface_name = interfaces[input.byte() % std::size(interfaces)];
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        bool any = false;
        for (std::uint8_t count = input.byte() % 5; count > 0; --count) {
            const std::string name(property_names[input.byte() % std::size(property_names)]);
            bool is_boolean = false;
            bool flag = false;
            GVariant* value = property_value(input, is_boolean, flag);
            g_variant_builder_add(&changed, "{sv}", name.c_str(), value);
            any = any ||
                  (is_boolean && ((name == "LockedHint" && flag) || (name == "Active" && !flag)));
        }
        GVariantBuilder invalidated;
        g_variant_builder_init(&invalidated, G_VARIANT_TYPE("as"));
        for (std::uint8_t count = input.byte() % 3; count > 0; --count) {
            g_variant_builder_add(&invalidated, "s", property_names[input.byte() % 2].data());
        }
        const std::string name(interface_name);
        body = g_variant_new("(sa{sv}as)", name.c_str(), &changed, &invalidated);
        locks =
            source.rule == Source::Rule::Properties && interface_name == session_interface && any;
    }
    GVariant* normal = g_variant_get_normal_form(g_variant_ref_sink(body));
    g_variant_unref(body);
    const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_data(normal));
    const std::string signature(g_variant_get_type_string(normal));
    const bool counted = platform::counts_as_computer_lock(
        {source.interface_name,
         source.member,
         signature,
         {bytes, bytes == nullptr ? 0 : g_variant_get_size(normal)}});
    g_variant_unref(normal);
    fuzz::require(counted == locks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_written_signal(data, size);
    fuzz::FuzzInput input(data, size);
    const std::string interface_name(input.sized_text());
    const std::string member(input.sized_text());
    const std::string signature(input.sized_text());
    const vault::ByteView body = input.rest();
    (void)platform::counts_as_computer_lock({interface_name, member, signature, body});
    return 0;
}
