/*
 * Waits on D-Bus for signs that the computer locks and calls a report function for each: logind's
 * Lock signal, going to sleep, changed session properties, or a screen saver turning active.
 * run_system_lock_watch opens private connections to the system and session buses, subscribes on
 * them and runs a main loop on the calling thread until those connections have closed. Signals
 * arrive in on_signal, and counts decides which of them matter; counts_as_computer_lock puts a raw
 * message body through the same decision. One lock can show up as several signals, so the report
 * function has to bear repeated calls.
 */
#include "platform/system_lock.h"

#include <gio/gio.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace vorlamen::platform {
namespace {

constexpr const char* login1_name = "org.freedesktop.login1";
constexpr const char* login1_path = "/org/freedesktop/login1";
constexpr const char* manager_interface = "org.freedesktop.login1.Manager";
constexpr const char* session_interface = "org.freedesktop.login1.Session";
constexpr const char* properties_interface = "org.freedesktop.DBus.Properties";
constexpr std::string_view computer_failure = "can't tell when the computer locks";

// The two screen savers that announce themselves on the session bus; each is its own name and
// its own interface.
constexpr std::array<const char*, 2> screen_savers = {"org.freedesktop.ScreenSaver",
                                                      "org.gnome.ScreenSaver"};

// unique_ptr skips its deleter for a null pointer, so neither this nor the two deleters below need
// a check of their own.
struct GErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

struct VariantUnref {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// The caller must have checked that the body's type is "(b)". GLib writes a gboolean, which is an
// int, so a bool must not be passed in its place.
bool boolean_argument(GVariant* body) {
    gboolean value = FALSE;
    g_variant_get(body, "(b)", &value);
    return value != FALSE;
}

// "LockedHint" true or "Active" false, each only when it is a boolean.
bool session_properties_lock(GVariant* body) {
    // "&s" lends a pointer into `body`, while each "@" hands out a new reference, which the owners
    // below release.
    const char* interface_name = nullptr;
    GVariant* changed = nullptr;
    GVariant* invalidated = nullptr;
    g_variant_get(body, "(&s@a{sv}@as)", &interface_name, &changed, &invalidated);
    VariantPtr changed_owner(changed);
    VariantPtr invalidated_owner(invalidated);
    // PropertiesChanged is one signal for all interfaces of an object; its first argument names
    // the one whose properties changed.
    if (std::string_view(interface_name) != session_interface) {
        return false;
    }
    bool locks = false;
    GVariantIter iter;
    g_variant_iter_init(&iter, changed);
    const char* name = nullptr;
    GVariant* value = nullptr;
    // g_variant_iter_next gives a new reference to each value and leaves the release to its
    // caller, hence the owner inside the loop. `name` is only lent.
    while (g_variant_iter_next(&iter, "{&sv}", &name, &value)) {
        VariantPtr value_owner(value);
        if (!g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            continue;
        }
        const bool flag = g_variant_get_boolean(value) != FALSE;
        // One match is enough: "LockedHint" false together with "Active" false counts,
        // "LockedHint" false alone doesn't.
        if ((std::string_view(name) == "LockedHint" && flag) ||
            (std::string_view(name) == "Active" && !flag)) {
            locks = true;
        }
    }
    return locks;
}

// The type is compared before the body is unpacked, since g_variant_get requires a matching
// format. A false argument is the opposite event, waking up or the screen saver ending, and
// doesn't count. Sender and object path are not looked at here; the subscriptions narrow those
// down.
bool counts(std::string_view interface_name, std::string_view member, GVariant* body) {
    const std::string_view type = g_variant_get_type_string(body);
    if (interface_name == session_interface && member == "Lock") {
        return type == "()";
    }
    if (interface_name == manager_interface && member == "PrepareForSleep") {
        return type == "(b)" && boolean_argument(body);
    }
    if (interface_name == properties_interface && member == "PropertiesChanged") {
        return type == "(sa{sv}as)" && session_properties_lock(body);
    }
    for (const char* saver : screen_savers) {
        if (interface_name == saver && member == "ActiveChanged") {
            return type == "(b)" && boolean_argument(body);
        }
    }
    return false;
}

// The watch's own state on its thread.
struct Watch {
    // Borrowed from the caller of run_system_lock_watch, so the function must live until that call
    // returns.
    const std::function<void()>* report = nullptr;
    GMainLoop* loop = nullptr;
    // Connections not yet closed. The handlers run on the watch's own thread, so a plain int is
    // enough.
    int open_buses = 0;
};

void on_signal(GDBusConnection*, const char*, const char*, const char* interface_name,
               const char* member, GVariant* body, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (counts(interface_name, member, body)) {
        (*watch->report)();
    }
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    // With both buses open the count goes 2, 1, 0: losing one bus leaves the other watched, and
    // the loop ends with the last.
    if (--watch->open_buses == 0) {
        g_main_loop_quit(watch->loop);
    }
}

// A connection of our own to the bus, so that closing it never affects another user of GDBus's
// shared one. `DBUS_SYSTEM_BUS_ADDRESS` and `DBUS_SESSION_BUS_ADDRESS` choose the buses.
ConnectionPtr connect(GBusType type, ErrorPtr& failure) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
    if (address == nullptr) {
        failure.reset(error);
        return nullptr;
    }
    // The message-bus flag makes GDBus say Hello to the bus and get a unique name, without which
    // the bus would not route calls and signals for this connection.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (connection == nullptr) {
        failure.reset(error);
        return nullptr;
    }
    // A lost bus should end the watch through on_closed; with exit-on-close set, GDBus would raise
    // SIGTERM for the whole process.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return ConnectionPtr(connection);
}

// Calls a logind manager method answering one object path; none for any other answer.
std::optional<std::string> session_path_from(GDBusConnection* bus, const char* method,
                                             GVariant* arguments, ErrorPtr& failure) {
    GError* error = nullptr;
    // No reply type is given, so an answer of another type is not a GDBus error; it is caught by
    // the check below and leaves `failure` empty. The call also takes over the floating
    // `arguments`.
    GVariant* answer = g_dbus_connection_call_sync(
        bus, login1_name, login1_path, manager_interface, method, arguments, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, system_lock_call_timeout_ms, nullptr, &error);
    if (answer == nullptr) {
        failure.reset(error);
        return std::nullopt;
    }
    VariantPtr owner(answer);
    if (!g_variant_is_of_type(answer, G_VARIANT_TYPE("(o)"))) {
        return std::nullopt;
    }
    const char* path = nullptr;
    g_variant_get(answer, "(&o)", &path);
    // Copied because `path` points into the answer, which `owner` releases on return.
    return std::string(path);
}

// This process's logind session: by our pid, else by `$XDG_SESSION_ID`.
std::optional<std::string> this_session(GDBusConnection* bus) {
    ErrorPtr ignored;
    // logind knows no session for a process started outside one, such as a service of the user's
    // systemd manager; the environment variable may still name the session then.
    if (auto path =
            session_path_from(bus, "GetSessionByPID",
                              g_variant_new("(u)", static_cast<guint32>(::getpid())), ignored)) {
        return path;
    }
    const char* id = std::getenv("XDG_SESSION_ID");
    // The environment can hold any bytes, but a D-Bus string must be valid UTF-8, and
    // g_variant_new requires it.
    if (id == nullptr || !g_utf8_validate(id, -1, nullptr)) {
        return std::nullopt;
    }
    return session_path_from(bus, "GetSession", g_variant_new("(s)", id), ignored);
}

// Whether logind's name has an owner on `bus`; the error text when it has none.
bool logind_present(GDBusConnection* bus, ErrorPtr& failure) {
    GError* error = nullptr;
    // The bus itself answers this, so asking doesn't start logind. Only success matters; the
    // owner's name is dropped.
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", login1_name), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, system_lock_call_timeout_ms, nullptr, &error);
    if (answer == nullptr) {
        failure.reset(error);
        return false;
    }
    g_variant_unref(answer);
    return true;
}

// The sender is always a well-known name: GDBus then passes on only what its owner sent.
void subscribe(GDBusConnection* bus, const char* sender, const char* interface_name,
               const char* member, const char* path, Watch& watch) {
    (void)g_dbus_connection_signal_subscribe(bus, sender, interface_name, member, path, nullptr,
                                             G_DBUS_SIGNAL_FLAGS_NONE, on_signal, &watch, nullptr);
}

void watch_system_bus(GDBusConnection* bus, Watch& watch) {
    // Comes first because it needs no session: when none is found, going to sleep is still
    // reported.
    subscribe(bus, login1_name, manager_interface, "PrepareForSleep", login1_path, watch);
    std::optional<std::string> session = this_session(bus);
    if (!session) {
        log_message("can't tell when the session locks");
        return;
    }
    // The session's path keeps out the locks of other sessions on the same computer.
    subscribe(bus, login1_name, session_interface, "Lock", session->c_str(), watch);
    subscribe(bus, login1_name, properties_interface, "PropertiesChanged", session->c_str(), watch);
}

}  // namespace

// Example: the manager interface, "PrepareForSleep", type "(b)" and the single byte 1 give true.
// Byte 0 gives false, and so does byte 2, which is no normal form of a boolean.
bool counts_as_computer_lock(const BusSignal& signal) noexcept {
    // Only the three bodies that can count are read at all; any other type is a no.
    const std::string type(signal.signature);
    if (type != "()" && type != "(b)" && type != "(sa{sv}as)") {
        return false;
    }
    // A copy of our own, aligned as GVariant needs, read as untrusted. GDBus hands its signals
    // over in normal form, so any other body is refused rather than read as defaults.
    gpointer copy = g_memdup2(signal.body.data(), signal.body.size());
    GVariant* body = g_variant_new_from_data(G_VARIANT_TYPE(type.c_str()), copy, signal.body.size(),
                                             FALSE, g_free, copy);
    // The new variant comes with a floating reference. Sinking it gives `owner` a real one, whose
    // release also frees the copy.
    VariantPtr owner(g_variant_ref_sink(body));
    if (!g_variant_is_normal_form(body)) {
        return false;
    }
    return counts(std::string(signal.interface_name), std::string(signal.member), body);
}

// Blocks until the last connection closes, and returns at once when neither bus can be used. It
// doesn't connect again by itself; a caller that wants to go on watching has to call it again.
void run_system_lock_watch(const std::function<void()>& report) {
    GMainContext* context = g_main_context_new();
    // Pushed before connecting, because GDBus delivers signals to the context that is the thread's
    // default when a connection or subscription is made. Otherwise they would go to the global
    // context, which this loop doesn't run.
    g_main_context_push_thread_default(context);
    Watch watch{&report, g_main_loop_new(context, FALSE), 0};

    ErrorPtr system_failure;
    ConnectionPtr system = connect(G_BUS_TYPE_SYSTEM, system_failure);
    // Without logind the system bus has nothing to watch, and an idle connection would only keep
    // the loop alive.
    if (system && !logind_present(system.get(), system_failure)) {
        system.reset();
    }
    if (system) {
        watch_system_bus(system.get(), watch);
    } else {
        log_failure(computer_failure, system_failure ? system_failure->message : "no system bus");
    }

    ErrorPtr session_failure;
    // A failure here isn't logged; the watch then goes on with the system bus alone.
    ConnectionPtr session = connect(G_BUS_TYPE_SESSION, session_failure);
    if (session) {
        for (const char* saver : screen_savers) {
            // The null path matches any object, so the screen saver may signal from whichever path
            // it uses.
            subscribe(session.get(), saver, saver, "ActiveChanged", nullptr, watch);
        }
    }

    // No handler runs before the loop starts, so the count is complete before on_closed can lower
    // it.
    for (GDBusConnection* bus : {system.get(), session.get()}) {
        if (bus != nullptr) {
            ++watch.open_buses;
            g_signal_connect(bus, "closed", G_CALLBACK(on_closed), &watch);
        }
    }
    // With no connection, nothing would ever quit the loop.
    if (watch.open_buses > 0) {
        g_main_loop_run(watch.loop);
    }

    // From here on on_closed must not run: the connections are about to go, and the drain below
    // could otherwise still call it.
    for (GDBusConnection* bus : {system.get(), session.get()}) {
        if (bus != nullptr) {
            g_signal_handlers_disconnect_by_data(bus, &watch);
        }
    }
    system.reset();
    session.reset();
    // Drops the subscriptions' pending callbacks before the state they point at goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    // Released only after the drain, since `watch` holds this pointer. The context goes last, and
    // it must be popped on the thread that pushed it.
    g_main_loop_unref(watch.loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

}  // namespace vorlamen::platform
