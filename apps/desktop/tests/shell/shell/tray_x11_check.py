#!/usr/bin/python3
"""Checks the tray icon under an XEmbed tray (run under xvfb-run).

Usage: tray_x11_check.py DEMO

Starts trayer in a private D-Bus session (no StatusNotifier host on it, so Qt docks its icon in
trayer), then the demo. A left click on the icon shows the application (the demo opens its first
window and no menu); a right click opens the tray menu. With VORLAMEN_SCREENSHOTS set, a
screenshot of the open menu goes there. Prints every failed check and exits 1 on any.
"""
import os
import queue
import subprocess
import sys
import threading
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, flush=True)
    return condition


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          check=False).stdout


def wait_for(predicate, what, seconds=30):
    # A loaded machine can take many seconds to start trayer or map a window.
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return check(False, what)


def icon_window(trayer):
    """The window trayer docked: the one child of trayer's windows that is not its own."""
    tree = run("xwininfo", "-children", "-id", trayer)
    found = [line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x")]
    for child in found:
        inner = run("xwininfo", "-children", "-id", child)
        grand = [line.split()[0] for line in inner.splitlines() if line.strip().startswith("0x")]
        if grand:
            return grand[0]
    return found[0] if found else None


def centre(window):
    info = run("xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"):
            if line.startswith(key):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X:"] + values["Width:"] // 2,
            values["Absolute upper-left Y:"] + values["Height:"] // 2)


def main():
    demo = sys.argv[1]
    trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype",
                               "pixel", "--width", "64", "--height", "32"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lines = queue.Queue()
    program = None
    try:
        trayers = []
        if not wait_for(lambda: trayers.extend(run("xdotool", "search", "--class", "trayer")
                                                .split()) or trayers, "trayer maps its panel"):
            return
        time.sleep(0.5)  # trayer claims the tray selection after mapping its panel
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        program = subprocess.Popen([demo], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, env=env)
        threading.Thread(target=lambda: [lines.put(l.strip()) for l in program.stdout],
                         daemon=True).start()
        seen = []

        def saw(line):
            while not lines.empty():
                seen.append(lines.get())
            return line in seen

        if not wait_for(lambda: saw("tray shown") or saw("no tray"), "the demo starts"):
            return
        if not check(saw("tray shown"), "the tray icon shows under trayer: %s" % seen):
            return
        icon = []
        wait_for(lambda: icon.append(icon_window(trayers[0])) or icon[-1], "the icon docks")
        time.sleep(0.5)
        x, y = centre(icon[-1])
        run("xdotool", "mousemove", str(x), str(y), "click", "1")
        wait_for(lambda: saw("first window"), "a left click shows the application")
        wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Vorlamen$").strip(),
                 "the window is mapped")
        check(not saw("menu shown"), "a left click opens no menu")
        run("xdotool", "mousemove", str(x), str(y), "click", "3")
        wait_for(lambda: saw("menu shown"), "a right click opens the menu")
        shots = os.environ.get("VORLAMEN_SCREENSHOTS")
        if shots:
            time.sleep(0.3)
            run("import", "-window", "root", os.path.join(shots, "tray_menu.png"))
        run("xdotool", "key", "Escape")
    finally:
        if program is not None:
            program.terminate()
            program.wait(10)
        trayer.terminate()
        trayer.wait(10)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
