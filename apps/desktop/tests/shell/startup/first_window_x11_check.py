#!/usr/bin/python3
"""The program's first windows on a real X server, against the dev server.

Usage: first_window_x11_check.py VORLAMEN DEV_SERVER SHOTS

Run under xvfb-run and dbus-run-session. On an empty data folder one 848 x 672 window titled
"Vorlamen" opens and, with no tray on the display, ctrl-q ends the program with status 0; with an account on the device it
opens the command window locked, at 560 x 72; with "--start-hidden" no window shows until a
second plain copy asks for one; under trayer, hidden, only the tray icon shows and its menu's
Quit ends the program with status 0. Screenshots of each state go to SHOTS. Prints every failed check
and exits 1 on any.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, flush=True)


def visible_windows():
    """(width, height) of every visible window titled "Vorlamen", by its X geometry."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vorlamen$"],
                           capture_output=True, text=True).stdout.split()
    sizes = []
    for window in found:
        info = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True,
                              text=True).stdout
        for line in info.splitlines():
            if "Geometry:" in line:
                width, height = line.split(":")[1].strip().split("x")
                sizes.append((int(width), int(height)))
    return sizes


def wait_for(predicate, seconds=90):
    # A loaded machine running sanitised builds can take many seconds to start the program.
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          check=False).stdout


def docked_icon(trayers):
    """The centre of the window trayer docked, or None while there is none."""
    children = []
    for trayer in trayers:
        tree = run("xwininfo", "-children", "-id", trayer)
        children += [line.split()[0] for line in tree.splitlines()
                     if line.strip().startswith("0x")]
    for child in children:
        inner = run("xwininfo", "-children", "-id", child)
        grand = [line.split()[0] for line in inner.splitlines() if line.strip().startswith("0x")]
        icon = grand[0] if grand else child
        values = {}
        for line in run("xwininfo", "-id", icon).splitlines():
            key, _, value = line.strip().partition(":")
            if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                values[key] = int(value)
        if len(values) == 4 and values["Width"] > 1:
            return (values["Absolute upper-left X"] + values["Width"] // 2,
                    values["Absolute upper-left Y"] + values["Height"] // 2)
    return None


def shot(shots, name):
    subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def main():
    program, server, shots = sys.argv[1:4]
    os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix="vorlamen-first-window-")
    dev = subprocess.Popen(["/usr/bin/python3", server, "--db", os.path.join(root, "db.sqlite"),
                            "--test"], stdout=subprocess.PIPE, text=True)
    url = dev.stdout.readline().strip()
    env = dict(os.environ, VORLAMEN_APP_DATA_DIR=os.path.join(root, "app"),
               XDG_CONFIG_HOME=os.path.join(root, "config"), VORLAMEN_API_URL=url,
               VORLAMEN_LANG="en", QT_QPA_PLATFORM="xcb")
    os.makedirs(env["VORLAMEN_APP_DATA_DIR"], mode=0o700)

    def start(*args):
        return subprocess.Popen([program, *args], env=env)

    def stop(copy, what):
        copy.send_signal(signal.SIGINT)
        try:
            status = copy.wait(timeout=60)
        except subprocess.TimeoutExpired:
            copy.kill()
            status = copy.wait()
        check(status == 0, f"{what}: ended with status {status} on SIGINT")
        wait_for(lambda: not visible_windows(), 5)

    try:
        # An empty data folder: the authentication window.
        copy = start()
        sizes = wait_for(visible_windows)
        shot(shots, "empty-folder")
        check(sizes == [(848, 672)], f"empty folder: windows {sizes}, not one 848 x 672")
        # No tray host on this display: ctrl-q must quit, as hiding would leave no way back.
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vorlamen$"],
                                capture_output=True, text=True).stdout.split()[:1]
        if window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=False)
            subprocess.run(["xdotool", "key", "ctrl+q"], check=False)
        try:
            status = copy.wait(timeout=60)
            check(status == 0, f"ctrl-q without a tray: status {status}")
        except subprocess.TimeoutExpired:
            check(False, "ctrl-q without a tray did not quit")
            stop(copy, "empty folder")
        wait_for(lambda: not visible_windows(), 5)

        # An account on the device: the command window, locked.
        for name, text in (("vault.sqlite", ""), ("device.json", "{}")):
            with open(os.path.join(env["VORLAMEN_APP_DATA_DIR"], name), "w") as f:
                f.write(text)
        copy = start()
        sizes = wait_for(visible_windows)
        shot(shots, "account-locked")
        check(sizes == [(560, 72)], f"account: windows {sizes}, not one 560 x 72")
        stop(copy, "account")

        # Hidden, until a second copy asks for the window.
        copy = start("--start-hidden")
        socket = os.path.join(env["VORLAMEN_APP_DATA_DIR"], "instance.sock")
        check(wait_for(lambda: os.path.exists(socket)), "start hidden: the copy never listened")
        time.sleep(1)
        shot(shots, "start-hidden")
        check(visible_windows() == [], f"start hidden: windows {visible_windows()}")
        second = start()
        check(second.wait(timeout=60) == 0, "the second copy did not hand over and end")
        sizes = wait_for(visible_windows)
        shot(shots, "second-copy")
        check(sizes == [(560, 72)], f"second copy: windows {sizes}, not the command window")
        stop(copy, "start hidden")

        # With a tray: hidden, only the icon shows; its menu's last entry, Quit, ends the
        # program with status 0 although "pinned" is absent.
        trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype",
                                   "pixel", "--width", "64", "--height", "32"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            panel = wait_for(lambda: run("xdotool", "search", "--class", "trayer").split())
            check(panel, "trayer maps its panel")
            time.sleep(0.5)  # trayer claims the tray selection after mapping its panel
            copy = start("--start-hidden")
            icon = wait_for(lambda: panel and docked_icon(panel))
            shot(shots, "tray-hidden")
            check(icon is not None, "hidden with a tray: no icon docked")
            check(visible_windows() == [], f"hidden with a tray: windows {visible_windows()}")
            for attempt in range(3 if icon else 0):
                # The menu opens on the right click; Up from no entry picks the last, Quit.
                run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "3")
                time.sleep(2)
                if attempt == 0:
                    shot(shots, "tray-menu")
                run("xdotool", "key", "Up", "Return")
                try:
                    copy.wait(timeout=20)
                    break
                except subprocess.TimeoutExpired:
                    pass
            try:
                status = copy.wait(timeout=60)
                check(status == 0, f"the tray's Quit: status {status}")
            except subprocess.TimeoutExpired:
                check(False, "the tray's Quit did not end the program")
                stop(copy, "tray")
        finally:
            trayer.terminate()
            trayer.wait(timeout=10)
    finally:
        dev.terminate()
        dev.wait(timeout=10)
    if failures:
        sys.exit(1)
    print("first windows: all checks passed")


if __name__ == "__main__":
    main()
