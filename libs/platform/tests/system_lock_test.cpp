/*
 * Checks which D-Bus signals counts_as_computer_lock accepts as the computer being locked, with no
 * bus involved. Signal bodies are built as GVariants and turned into a type string and raw bytes,
 * the form the function takes. One table varies interface, member and value around the accepted
 * signals; the other supplies types and bytes that do not fit together, which must be refused
 * rather than read.
 */
#include "platform/system_lock.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <string>
#include <vector>

namespace vorlamen::platform {
namespace {

struct Serialised {
    std::string type;
    std::vector<std::uint8_t> bytes;
};

// Consumes `value`: a new GVariant has a floating reference, which ref_sink turns into an owned
// one and the unref at the end releases. Type and bytes are copied before that, because both
// pointers belong to the variant.
Serialised serialise(GVariant* value) {
    g_variant_ref_sink(value);
    const auto* data = static_cast<const std::uint8_t*>(g_variant_get_data(value));
    Serialised out{g_variant_get_type_string(value),
                   std::vector<std::uint8_t>(data, data + g_variant_get_size(value))};
    g_variant_unref(value);
    return out;
}

// Builds the body of a PropertiesChanged signal: the interface, the changed properties and an
// empty list of invalidated ones, for which the null pointer stands. `value` is taken over by the
// result.
GVariant* properties(const char* interface_name, const char* name, GVariant* value) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    // An unrelated property comes first, so a reader that looks only at the first entry would miss
    // the one under test.
    g_variant_builder_add(&changed, "{sv}", "IdleHint", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&changed, "{sv}", name, value);
    return g_variant_new("(sa{sv}as)", interface_name, &changed, nullptr);
}

TEST(CountsAsComputerLock, CountsTheLockSignalsAndNothingElse) {
    constexpr const char* session = "org.freedesktop.login1.Session";
    constexpr const char* manager = "org.freedesktop.login1.Manager";
    constexpr const char* props = "org.freedesktop.DBus.Properties";
    struct Row {
        const char* name;
        const char* interface_name;
        const char* member;
        GVariant* body;
        bool counts;
    };
    // Next to each accepted signal stand near misses: the same member with the opposite value,
    // another argument type or an extra argument. LockedHint counts when it turns true, but Active
    // when it turns false, as the session then left the foreground. The number 0 for Active is no
    // boolean and does not count.
    const Row rows[] = {
        {"session lock", session, "Lock", g_variant_new("()"), true},
        {"session unlock", session, "Unlock", g_variant_new("()"), false},
        {"lock with an argument", session, "Lock", g_variant_new("(b)", TRUE), false},
        {"going to sleep", manager, "PrepareForSleep", g_variant_new("(b)", TRUE), true},
        {"waking up", manager, "PrepareForSleep", g_variant_new("(b)", FALSE), false},
        {"sleep with a text", manager, "PrepareForSleep", g_variant_new("(s)", "yes"), false},
        {"screen saver on", "org.freedesktop.ScreenSaver", "ActiveChanged",
         g_variant_new("(b)", TRUE), true},
        {"gnome screen saver on", "org.gnome.ScreenSaver", "ActiveChanged",
         g_variant_new("(b)", TRUE), true},
        {"screen saver off", "org.freedesktop.ScreenSaver", "ActiveChanged",
         g_variant_new("(b)", FALSE), false},
        {"screen saver of two booleans", "org.gnome.ScreenSaver", "ActiveChanged",
         g_variant_new("(bb)", TRUE, TRUE), false},
        {"locked hint", props, "PropertiesChanged",
         properties(session, "LockedHint", g_variant_new_boolean(TRUE)), true},
        {"locked hint false", props, "PropertiesChanged",
         properties(session, "LockedHint", g_variant_new_boolean(FALSE)), false},
        {"session inactive", props, "PropertiesChanged",
         properties(session, "Active", g_variant_new_boolean(FALSE)), true},
        {"session active", props, "PropertiesChanged",
         properties(session, "Active", g_variant_new_boolean(TRUE)), false},
        {"active as a number", props, "PropertiesChanged",
         properties(session, "Active", g_variant_new_uint32(0)), false},
        {"locked hint as a text", props, "PropertiesChanged",
         properties(session, "LockedHint", g_variant_new_string("true")), false},
        {"another interface's property", props, "PropertiesChanged",
         properties("org.freedesktop.login1.User", "Active", g_variant_new_boolean(FALSE)), false},
        {"another member", "org.freedesktop.ScreenSaver", "WakeUpScreen", g_variant_new("()"),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each body can be serialised only once, as this call releases the variant the row points
        // to.
        const Serialised body = serialise(row.body);
        EXPECT_EQ(counts_as_computer_lock({row.interface_name, row.member, body.type, body.bytes}),
                  row.counts);
    }
}

TEST(CountsAsComputerLock, RefusesBodiesThatDoNotReadAsTheirType) {
    const std::vector<std::uint8_t> garbage = {0xff, 0x00, 0x17, 0x80, 0x01};
    struct Row {
        const char* name;
        const char* interface_name;
        const char* member;
        std::string signature;
        std::vector<std::uint8_t> body;
    };
    // Most rows fail in one respect only. The byte 1 would be a valid true, so with "(b", the
    // empty string and "r" the type alone is at fault; "r" is a valid GVariant type but stands for
    // any tuple, so it fixes no layout. With "(b)" the type is right and the body is wrong: a
    // serialised boolean is one byte holding 0 or 1, so neither 7 nor an empty body will do.
    const Row rows[] = {
        {"not a type", "org.freedesktop.login1.Manager", "PrepareForSleep", "(b", {1}},
        {"empty type", "org.freedesktop.login1.Manager", "PrepareForSleep", "", {1}},
        {"an indefinite type", "org.freedesktop.DBus.Properties", "PropertiesChanged", "r", {1}},
        {"a tuple of another shape",
         "org.freedesktop.DBus.Properties",
         "PropertiesChanged",
         "(sa{sv})",
         {}},
        {"a boolean out of range", "org.freedesktop.login1.Manager", "PrepareForSleep", "(b)", {7}},
        {"empty body", "org.freedesktop.ScreenSaver", "ActiveChanged", "(b)", {}},
        {"properties of garbage", "org.freedesktop.DBus.Properties", "PropertiesChanged",
         "(sa{sv}as)", garbage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(
            counts_as_computer_lock({row.interface_name, row.member, row.signature, row.body}));
    }
}

}  // namespace
}  // namespace vorlamen::platform
