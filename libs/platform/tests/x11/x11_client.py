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

activate WINDOW         asks the window manager to activate WINDOW (an id) until the root names
                        it in _NET_ACTIVE_WINDOW, once it has handled what other clients asked
                        before; prints "active" and ends with 0, or "not active" and 1 after
                        DEADLINE seconds
"""
import sys
import time

from Xlib import X, Xatom, display, error, protocol

# As platform/testing/x11_wait.h: reached only by a failing test.
DEADLINE = 90


def handled_so_far(d, root):
    """Waits until the window manager has handled the requests that reached it before: it answers
    a frame-extents request for a window of ours after them."""
    probe = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    extents = d.intern_atom("_NET_FRAME_EXTENTS")
    root.send_event(protocol.event.ClientMessage(
        window=probe, client_type=d.intern_atom("_NET_REQUEST_FRAME_EXTENTS"),
        data=(32, [0, 0, 0, 0, 0])), event_mask=X.SubstructureRedirectMask |
        X.SubstructureNotifyMask)
    d.flush()
    deadline = time.monotonic() + DEADLINE
    while (probe.get_full_property(extents, X.AnyPropertyType) is None and
           time.monotonic() < deadline):
        time.sleep(0.02)
    probe.destroy()
    d.flush()


def activate(d, root, window_id):
    """An activation another client asked for earlier (a window just shown asks for one once it
    is mapped) would take the focus back after ours, so ours waits for it to be handled. A
    request that comes before the window manager manages a window just mapped is dropped, so it
    goes again each second until the window is active."""
    handled_so_far(d, root)
    window = d.create_resource_object("window", window_id)
    net_active = d.intern_atom("_NET_ACTIVE_WINDOW")

    def active():
        prop = root.get_full_property(net_active, Xatom.WINDOW)
        return prop is not None and len(prop.value) > 0 and prop.value[0] == window_id

    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        # Source 2: a request of the user's, through a pager as xdotool sends it.
        request = protocol.event.ClientMessage(window=window, client_type=net_active,
                                               data=(32, [2, X.CurrentTime, 0, 0, 0]))
        root.send_event(request, event_mask=X.SubstructureRedirectMask |
                        X.SubstructureNotifyMask)
        d.flush()
        again = time.monotonic() + 1
        while time.monotonic() < again:
            if active():
                return True
            time.sleep(0.02)
    return active()


def main():
    d = display.Display()
    root = d.screen().root
    if sys.argv[1] == "activate":
        done = activate(d, root, int(sys.argv[2], 0))
        print("active" if done else "not active", flush=True)
        sys.exit(0 if done else 1)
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
