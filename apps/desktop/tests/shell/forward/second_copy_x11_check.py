#!/usr/bin/python3
"""A second copy of the program on the same data folder, on a real X server under openbox.

Usage: second_copy_x11_check.py VORLAMEN DEV_SERVER

Run under xvfb-run and dbus-run-session. On an empty data folder the running copy shows its
848 x 672 authentication window; a plain second copy brings it forward, "--toggle" hides it
while it is in front and shows it otherwise, "--start-hidden" changes nothing visible, and once
the window was closed a plain second copy opens it again. Prints every failed check and exits 1
on any.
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


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          check=False).stdout


def visible_windows():
    """(id, width, height) of every visible window titled "Vorlamen"."""
    found = run("xdotool", "search", "--onlyvisible", "--name", "^Vorlamen$").split()
    windows = []
    for window in found:
        for line in run("xdotool", "getwindowgeometry", window).splitlines():
            if "Geometry:" in line:
                width, height = line.split(":")[1].strip().split("x")
                windows.append((int(window), int(width), int(height)))
    return windows


def active_window():
    text = run("xdotool", "getactivewindow").strip()
    return int(text) if text.isdigit() else None


def wait_for(predicate, seconds=90):
    # A loaded machine running sanitised builds can take many seconds to start the program.
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def auth_window_shown_and_active():
    windows = visible_windows()
    if [(w, h) for _, w, h in windows] != [(848, 672)]:
        return False
    return active_window() == windows[0][0]


def main():
    program, server = sys.argv[1:3]
    root = tempfile.mkdtemp(prefix="vorlamen-second-copy-")
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 20)
    dev = subprocess.Popen(["/usr/bin/python3", server, "--db", os.path.join(root, "db.sqlite"),
                            "--test"], stdout=subprocess.PIPE, text=True)
    url = dev.stdout.readline().strip()
    env = dict(os.environ, VORLAMEN_APP_DATA_DIR=os.path.join(root, "app"),
               XDG_CONFIG_HOME=os.path.join(root, "config"), VORLAMEN_API_URL=url,
               VORLAMEN_LANG="en", QT_QPA_PLATFORM="xcb", XDG_SESSION_TYPE="x11")
    os.makedirs(env["VORLAMEN_APP_DATA_DIR"], mode=0o700)

    def second(*args):
        status = subprocess.run([program, *args], env=env, timeout=90).returncode
        check(status == 0, f"the second copy {args} ended with status {status}")

    copy = subprocess.Popen([program], env=env)
    try:
        check(wait_for(auth_window_shown_and_active), "empty folder: no active 848 x 672 window")
        second()
        check(wait_for(auth_window_shown_and_active, 10), "a plain copy: the window went")

        second("--toggle")
        check(wait_for(lambda: not visible_windows(), 20),
              f"--toggle in front: still shown {visible_windows()}")
        second("--start-hidden")
        time.sleep(1)  # nothing is to happen: give it the time it would take
        check(not visible_windows(), f"--start-hidden showed {visible_windows()}")
        second("--toggle")
        check(wait_for(auth_window_shown_and_active, 20), "--toggle when hidden: not shown")
        second("--start-hidden")
        time.sleep(1)
        check(auth_window_shown_and_active(), "--start-hidden changed the shown window")

        # Closed by the window manager (openbox's Alt+F4): a plain copy opens it again.
        run("xdotool", "key", "alt+F4")
        check(wait_for(lambda: not visible_windows(), 20), "Alt+F4 did not close the window")
        check(copy.poll() is None, "closing the window ended the program")
        second()
        check(wait_for(auth_window_shown_and_active, 30),
              f"after closing: a plain copy showed {visible_windows()}")
    finally:
        copy.send_signal(signal.SIGINT)
        try:
            copy.wait(timeout=60)
        except subprocess.TimeoutExpired:
            copy.kill()
            copy.wait()
        dev.terminate()
        dev.wait(timeout=10)
        wm.terminate()
        wm.wait(timeout=10)
    if failures:
        sys.exit(1)
    print("second copy: all checks passed")


if __name__ == "__main__":
    main()
