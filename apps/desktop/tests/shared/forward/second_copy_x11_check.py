#!/usr/bin/python3
"""A second copy of the program on the same data folder, on a real X server under openbox.

Usage: second_copy_x11_check.py VORLAMEN DEV_SERVER

Run under xvfb-run, in a session with an unlocked keyring. On an empty data folder the running
copy shows its 848 x 672 authentication window; a plain second copy brings it forward,
"--toggle" hides it while it is in front and shows it otherwise, "--start-hidden" changes nothing
visible, and once the window was closed a plain second copy opens it again; a settings link
opened with xdg-open opens the settings window. Prints every failed check and exits 1 on any.
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "x11"))
from x11_check import (DEADLINE, WindowManager, check, failures, ping, poll, run,  # noqa
                       window_ids, window_manager_round_trip)


def visible_windows():
    """(id, width, height) of every visible window titled "Vorlamen"."""
    windows = []
    for window in window_ids():
        for line in run("xdotool", "getwindowgeometry", window).splitlines():
            if "Geometry:" in line:
                width, height = line.split(":")[1].strip().split("x")
                windows.append((int(window), int(width), int(height)))
    return windows


def active_window():
    text = run("xdotool", "getactivewindow").strip()
    return int(text) if text.isdigit() else None


def auth_window_shown_and_active():
    windows = visible_windows()
    if [(w, h) for _, w, h in windows] != [(848, 672)]:
        return False
    return active_window() == windows[0][0]


def handled(app_data_dir, window):
    """Waits until the running copy has handled the requests later copies sent so far, and the
    window manager what that asked of it; true then. The copy's listener takes one connection
    at a time, passing each request on to the main loop in turn, so closing a connection of
    ours (whose byte no request has) tells the earlier ones were passed on; the main loop runs
    what was passed on before it reads the X server's events, so its answer to a ping tells they
    were handled; and openbox's answer to a request sent after that, that it handled a window
    the copy showed meanwhile."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(DEADLINE)
        connection.connect(os.path.join(app_data_dir, "instance.sock"))
        connection.sendall(b"?")
        try:
            closed = connection.recv(1) == b""
        except socket.timeout:
            closed = False
    return (check(closed, "the running copy takes a later connection") and
            check(ping(window), "the running copy answers a ping") and
            check(window_manager_round_trip(), "openbox answers"))


def close_with_alt_f4(app_data_dir, window):
    """Alt+F4 on our window once the copy has handled what came before (a window shown a moment
    ago may let the window manager's close request pass unseen), sent again while the window
    stays; true once it is gone."""
    handled(app_data_dir, window)
    for _ in range(5):
        # The key goes to our window even if another one took the focus meanwhile.
        run("xdotool", "windowactivate", "--sync", str(window), "key", "alt+F4")
        if poll(lambda: not visible_windows(), DEADLINE / 5):
            return True
    return False


def links(env):
    """The desktop opens our links with the program: once the running copy registered its
    handler, xdg-open starts a copy that hands the link over. A settings link opens the settings
    window beside the authentication window; a link message out of bounds changes nothing."""
    data = env["XDG_DATA_HOME"]
    entry = os.path.join(data, "applications", "com.dunmorvel.vorlamen.desktop")
    defaults = os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list")

    def registered():
        if not os.path.exists(entry) or not os.path.exists(defaults):
            return False
        with open(defaults, encoding="utf-8") as text:
            return "x-scheme-handler/otpauth-migration=com.dunmorvel.vorlamen.desktop" in text.read()

    if not check(poll(registered), "the link handler was not registered"):
        return
    window = visible_windows()[0][0]  # the window opened again after closing
    socket_path = os.path.join(env["VORLAMEN_APP_DATA_DIR"], "instance.sock")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.connect(socket_path)
        # One link whose length runs past the end of the message.
        connection.sendall(b"l" + (200).to_bytes(4, "little") + b"vorlamen://settings/devices")
    if handled(env["VORLAMEN_APP_DATA_DIR"], window):
        check(auth_window_shown_and_active(), "a bad link message changed the windows")
    status = subprocess.run(["xdg-open", "vorlamen://settings/devices"], env=env,
                            timeout=DEADLINE).returncode
    check(status == 0, f"xdg-open ended with status {status}")
    check(poll(lambda: len(visible_windows()) == 2),
          f"a settings link: the windows are {visible_windows()}")


def main():
    program, server = sys.argv[1:3]
    root = tempfile.mkdtemp(prefix="vorlamen-second-copy-")
    wm = WindowManager()
    if not wm.ready:
        sys.exit(1)
    dev = subprocess.Popen(["/usr/bin/python3", server, "--db", os.path.join(root, "db.sqlite"),
                            "--test"], stdout=subprocess.PIPE, text=True)
    url = dev.stdout.readline().strip()
    env = dict(os.environ, VORLAMEN_APP_DATA_DIR=os.path.join(root, "app"),
               XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_DATA_HOME=os.path.join(root, "data"), VORLAMEN_API_URL=url,
               VORLAMEN_LANG="en", QT_QPA_PLATFORM="xcb", XDG_SESSION_TYPE="x11")
    os.makedirs(env["VORLAMEN_APP_DATA_DIR"], mode=0o700)

    def second(*args):
        status = subprocess.run([program, *args], env=env, timeout=DEADLINE).returncode
        check(status == 0, f"the second copy {args} ended with status {status}")

    copy = subprocess.Popen([program], env=env)
    try:
        check(poll(auth_window_shown_and_active), "empty folder: no active 848 x 672 window")
        shown = visible_windows()
        if not shown:
            return
        window = shown[0][0]
        second()
        if handled(env["VORLAMEN_APP_DATA_DIR"], window):
            check(auth_window_shown_and_active(), "a plain copy: the window went")

        second("--toggle")
        check(poll(lambda: not visible_windows()),
              f"--toggle in front: still shown {visible_windows()}")
        second("--start-hidden")
        if handled(env["VORLAMEN_APP_DATA_DIR"], window):
            check(not visible_windows(), f"--start-hidden showed {visible_windows()}")
        second("--toggle")
        check(poll(auth_window_shown_and_active), "--toggle when hidden: not shown")
        second("--start-hidden")
        if handled(env["VORLAMEN_APP_DATA_DIR"], window):
            check(auth_window_shown_and_active(), "--start-hidden changed the shown window")

        # Closed by the window manager (openbox's Alt+F4): a plain copy opens it again.
        check(close_with_alt_f4(env["VORLAMEN_APP_DATA_DIR"], window),
              "Alt+F4 did not close the window")
        check(copy.poll() is None, "closing the window ended the program")
        second()
        check(poll(auth_window_shown_and_active),
              f"after closing: a plain copy showed {visible_windows()}")
        links(env)
    finally:
        copy.send_signal(signal.SIGINT)
        try:
            copy.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            copy.kill()
            copy.wait()
        dev.terminate()
        dev.wait(timeout=DEADLINE)
        wm.close()
    if failures:
        sys.exit(1)
    print("second copy: all checks passed")


if __name__ == "__main__":
    main()
