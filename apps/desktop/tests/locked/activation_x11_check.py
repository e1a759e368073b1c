#!/usr/bin/python3
"""Checks the command window's activation under openbox (run under xvfb-run).

Usage: activation_x11_check.py DEMO

Runs locked_activation_demo beside an xmessage (another program) and activates windows with
xdotool: the xmessage hides the command window unless it is pinned, its lock screen asks for the
quick unlock, or a pairing request waits; another window of ours leaves it shown beneath that
window without _NET_WM_STATE_ABOVE, which the next activation gives back. The screenshots show
the lock bar with its quick-unlock button, and the window beneath our other one. With
VORLAMEN_SCREENSHOTS set, screenshots go there. Prints every failed check and exits 1 on any.
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (DEADLINE, LineProgram, WindowManager, check, failures, poll, run,  # noqa
                       viewable, wait_for)


def above(window):
    return "_NET_WM_STATE_ABOVE" in run("xprop", "-id", str(window), "_NET_WM_STATE")


def active_window():
    out = run("xprop", "-root", "_NET_ACTIVE_WINDOW").split()
    return int(out[-1], 16) if out and out[-1].startswith("0x") else 0


def stacking():
    out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    _, _, ids = out.partition("#")
    return [int(v.strip(), 16) for v in ids.split(",") if v.strip().startswith("0x")]


def activate(window):
    """Activates `window` through the window manager. A request sent before openbox manages a
    window just mapped is dropped, so it goes again each second until the window is active."""
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        run("xdotool", "windowactivate", str(window))
        if poll(lambda: active_window() == window, 1):
            return True
    return check(active_window() == window, f"window {window} becomes active")


class Demo(LineProgram):
    """locked_activation_demo running until closed, with the ids of its two windows."""

    def __init__(self, demo, *args):
        super().__init__([demo, *args], env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                         answers=True)
        self.ids = {}
        while len(self.ids) < 2:
            line = self.next_line(DEADLINE)
            if line is None:
                self.close()
                raise RuntimeError("the demo printed no window ids")
            name, _, value = line.partition(" ")
            if name in ("command", "other"):
                self.ids[name] = int(value)
        self.command, self.other = self.ids["command"], self.ids["other"]

    def expect_line(self, wanted, seconds=DEADLINE):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.next_line(max(0.01, deadline - time.monotonic())) == wanted:
                return True
        return check(False, f"the demo prints {wanted!r}")

    def screenshot(self, path):
        self.process.stdin.write(f"shot {path}\n")
        self.process.stdin.flush()
        self.expect_line("shot")

    def focus(self):
        """Which of its windows has the focus for Qt ("command", "other" or "none"), once the
        demo has answered every change of the focus the X server sent so far."""
        return (self.ask("focus") or "focus ?").split(" ", 1)[1]


def other_program_cases(demo, xmessage, out):
    cases = [
        ("unlocked", [], True),
        ("pinned", ["--pinned"], False),
        ("locked", ["--locked"], True),
        ("locked, asking for the quick unlock", ["--locked", "--asking"], False),
        ("pairing request waiting", ["--pairing"], False),
    ]
    for name, args, hides in cases:
        print("case:", name, flush=True)
        d = Demo(demo, *args)
        try:
            wait_for(lambda: viewable(d.command), f"{name}: the command window is shown")
            activate(d.command)
            if "--pinned" not in args:
                wait_for(lambda: above(d.command), f"{name}: kept above while active")
            if "--asking" in args:
                d.expect_line("asking")
            if out and name.startswith("locked, asking"):
                d.screenshot(os.path.join(out, "activation-asking.png"))
            activate(xmessage)
            if hides:
                wait_for(lambda: not viewable(d.command), f"{name}: another program hides it")
            else:
                # Qt tells the loss of the focus after a short wait for a focus-in; once it has,
                # the window has answered it.
                wait_for(lambda: d.focus() == "none", f"{name}: the demo loses the focus")
                check(viewable(d.command), f"{name}: stays when another program is activated")
        finally:
            d.close()


def own_window_case(demo, out):
    print("case: another window of ours", flush=True)
    d = Demo(demo)
    try:
        wait_for(lambda: viewable(d.command), "the command window is shown")
        activate(d.command)
        wait_for(lambda: above(d.command), "kept above while active")
        activate(d.other)
        wait_for(lambda: not above(d.command), "beneath our other window: no longer above")
        wait_for(lambda: d.focus() == "other", "our other window takes the focus")
        check(viewable(d.command), "our other window leaves it shown")
        order = stacking()
        if check(d.command in order and d.other in order, f"both in the stacking list {order}"):
            # Openbox answers a restack below a sibling by lowering the window in its layer, so
            # only "beneath" can be checked here, not "directly beneath".
            check(order.index(d.command) < order.index(d.other),
                  f"beneath our other window: {order}")
        if out:
            d.screenshot(os.path.join(out, "activation-beneath.png"))
        activate(d.command)
        wait_for(lambda: above(d.command), "above again on the next activation")
    finally:
        d.close()


def main():
    demo = sys.argv[1]
    out = os.environ.get("VORLAMEN_SCREENSHOTS", "")
    if out:
        os.makedirs(out, exist_ok=True)
    run("xsetroot", "-solid", "#d8d8d8")
    wm = WindowManager()
    message = None
    try:
        if not wm.ready:
            return 1
        message = subprocess.Popen(["xmessage", "-geometry", "+700+600", "another program"])
        found = []
        wait_for(lambda: found.extend(run("xdotool", "search", "--pid", str(message.pid),
                                          "--onlyvisible", "--name", "xmessage").split()) or found,
                 "the xmessage is shown")
        if found:
            xmessage = int(found[-1])
            other_program_cases(demo, xmessage, out)
            own_window_case(demo, out)
    finally:
        if message is not None:
            message.terminate()
            message.wait(timeout=DEADLINE)
        wm.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
