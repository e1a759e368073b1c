"""Stand-ins for systemd-logind (on the bus given as the system bus) and for both screen savers
(on the session bus), for the system-lock watch's tests. Each bus also gets an impostor: a
connection that owns no name and sends the same signals.

Reads commands from standard input, one per line: "<real|impostor> <signal>", and answers "ok"
once the signal has reached the bus daemon (a round trip on the same connection follows it)."""

import sys

from gi.repository import Gio, GLib

SESSION_PATH = "/org/freedesktop/login1/session/_31"
MANAGER_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
</node>"""


def connect(address):
    return Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def own(connection, name):
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "RequestName",
                                 GLib.Variant("(su)", (name, 4)), None, 0, -1, None)
    assert reply.unpack()[0] == 1, name


def on_manager_call(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))


def main():
    system_address, session_address = sys.argv[1], sys.argv[2]
    system = connect(system_address)
    session = connect(session_address)
    impostors = {"system": connect(system_address), "session": connect(session_address)}
    node = Gio.DBusNodeInfo.new_for_xml(MANAGER_XML)
    system.register_object("/org/freedesktop/login1", node.interfaces[0], on_manager_call,
                           None, None)
    own(system, "org.freedesktop.login1")
    own(session, "org.freedesktop.ScreenSaver")
    own(session, "org.gnome.ScreenSaver")

    session_props = lambda name, value: GLib.Variant(
        "(sa{sv}as)", ("org.freedesktop.login1.Session", {name: value}, []))
    signals = {
        "lock": ("system", SESSION_PATH, "org.freedesktop.login1.Session", "Lock", None),
        "unlock": ("system", SESSION_PATH, "org.freedesktop.login1.Session", "Unlock", None),
        "sleep": ("system", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                  "PrepareForSleep", GLib.Variant("(b)", (True,))),
        "wake": ("system", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                 "PrepareForSleep", GLib.Variant("(b)", (False,))),
        "locked-hint": ("system", SESSION_PATH, "org.freedesktop.DBus.Properties",
                        "PropertiesChanged", session_props("LockedHint", GLib.Variant("b", True))),
        "inactive": ("system", SESSION_PATH, "org.freedesktop.DBus.Properties",
                     "PropertiesChanged", session_props("Active", GLib.Variant("b", False))),
        "active": ("system", SESSION_PATH, "org.freedesktop.DBus.Properties",
                   "PropertiesChanged", session_props("Active", GLib.Variant("b", True))),
        "saver-on": ("session", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                     "ActiveChanged", GLib.Variant("(b)", (True,))),
        "saver-off": ("session", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                      "ActiveChanged", GLib.Variant("(b)", (False,))),
        "gnome-saver-on": ("session", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                           "ActiveChanged", GLib.Variant("(b)", (True,))),
    }
    loop = GLib.MainLoop()

    # Commands are read from the main loop, so that the watch's calls are answered meanwhile.
    def on_command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        who, name = line.split()
        bus, path, interface, member, body = signals[name]
        connection = impostors[bus] if who == "impostor" else (system if bus == "system"
                                                                 else session)
        connection.emit_signal(None, path, interface, member, body)
        connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetId", None, None, 0, -1, None)
        print("ok", flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
