#!/usr/bin/python3
"""An independent X client for the hot-key and foreground tests.

grab KEYCODE MODS       holds a key grab on the root (MODS: the core modifier mask); prints
                        "held" or "refused"
window PID MACHINE [active]
                        maps a window with _NET_WM_PID PID and WM_CLIENT_MACHINE MACHINE ("-"
                        leaves either out) and gives it the focus; with "active" it also names it
                        in the root's _NET_ACTIVE_WINDOW, as a window manager would; prints
                        "ready <window id>"
Then it keeps all of it until its standard input closes.
"""
import sys

from Xlib import X, Xatom, display, error


def main():
    d = display.Display()
    root = d.screen().root
    if sys.argv[1] == "grab":
        catch = error.CatchError(error.BadAccess)
        root.grab_key(int(sys.argv[2]), int(sys.argv[3]), True, X.GrabModeAsync,
                      X.GrabModeAsync, onerror=catch)
        d.sync()
        print("refused" if catch.get_error() else "held", flush=True)
    elif sys.argv[1] == "window":
        pid, machine = sys.argv[2], sys.argv[3]
        window = root.create_window(10, 10, 200, 100, 0, d.screen().root_depth)
        if pid != "-":
            window.change_property(d.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [int(pid)])
        if machine != "-":
            window.change_property(Xatom.WM_CLIENT_MACHINE, Xatom.STRING, 8,
                                   machine.encode())
        window.map()
        d.sync()
        # Under a window manager the window is not viewable yet: the focus is then its to give.
        window.set_input_focus(X.RevertToParent, X.CurrentTime, onerror=error.CatchError())
        if len(sys.argv) > 4 and sys.argv[4] == "active":
            root.change_property(d.intern_atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW, 32,
                                 [window.id])
        d.sync()
        print("ready", window.id, flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
