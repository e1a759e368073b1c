#!/usr/bin/python3
"""The program's first windows on a real X server, against the dev server.

Usage: first_window_x11_check.py VORLAMEN DEV_SERVER SHOTS AUTH_DEMO ONBOARDING_DEMO

Run under xvfb-run in a session bus with an unlocked Secret Service. On an empty data folder one
848 x 672 window titled "Vorlamen" opens and, with no tray on the display, ctrl-q ends the
program with status 0. Started again there, it signs up from the keyboard (the e-mail, the code
the dev server mails with --print-mail, the master password): "onboardingPending" becomes true in
settings.json and the 600 x 644 onboarding window shows its welcome page. Ended there by SIGINT,
the onboarding stays pending: restarted, the program opens the command window locked, and
unlocking it with the master password swaps it for the onboarding on the same welcome page.
"Get started" and three clicks on "next" keep the onboarding open; the fourth ("Finish") posts
one "onboarding_finished" to v1/events, sets "onboardingPending" false and leaves the 800 x 540
command window alone on the screen. Restarted on that folder it opens the command window locked,
at 560 x 72; with "--start-hidden" no window shows until a second plain copy asks for one; under
trayer, hidden, only the tray icon shows and its menu's Quit ends the program with status 0.
Screenshots of each state go to SHOTS. The "acknowledge" box, outside the tab chain, is clicked
where AUTH_DEMO (auth_window_x11_demo, the same window) places it on the filled password step;
the onboarding's buttons where ONBOARDING_DEMO (onboarding_window_x11_demo, the view the program
makes) places them. Prints every failed check and exits 1 on any.
"""
import json
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "x11"))
from x11_check import (Trayer, centre, check, click, failures, poll, run,  # noqa
                       visible_windows, window_box, window_ids)

EMAIL = "ana@example.test"
PASSWORD = "amber-glacier-teapot-58"


def wait_for(predicate, seconds=90):
    # A loaded machine running sanitised builds can take many seconds to start the program.
    return poll(predicate, seconds)


def shot(shots, name):
    subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def window_picture():
    """The bytes of the visible "Vorlamen" window as the X server shows it, or None."""
    found = window_ids()
    if not found:
        return None
    return subprocess.run(["import", "-window", found[0], "rgb:-"], capture_output=True,
                          check=False).stdout


def settled_picture(unlike, seconds=60):
    """Waits until the window shows something other than `unlike` that holds for a second: the
    next step drawn, with no animation or busy state moving."""
    deadline = time.monotonic() + seconds
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = window_picture()
        if now != last:
            last, since = now, time.monotonic()
        elif now and now != unlike and time.monotonic() - since >= 1:
            return now
        time.sleep(0.1)
    return None


def keys(*names):
    run("xdotool", "key", "--delay", "60", *names)


def type_text(text):
    run("xdotool", "type", "--delay", "60", text)


class DevServer:
    """The dev server with its test controls, its mail lines read from standard error."""

    def __init__(self, server, folder):
        self.process = subprocess.Popen(["/usr/bin/python3", server, "--db",
                                         os.path.join(folder, "db.sqlite"), "--test",
                                         "--print-mail"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        self.mail = queue.Queue()
        threading.Thread(target=self._read_mail, daemon=True).start()

    def _read_mail(self):
        for line in self.process.stderr:
            if line.startswith("mail to "):
                address, _, code = line[len("mail to "):].strip().rpartition(": ")
                self.mail.put((address, code))

    def code_for(self, address, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                to, code = self.mail.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if to == address:
                return code
        return None

    def requests(self, method, path):
        with urllib.request.urlopen(self.url + "_test/requests", timeout=30) as answer:
            log = json.loads(answer.read())["requests"]
        return [r for r in log if r["method"] == method and r["path"] == path]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=20)


def acknowledge_offset(demo, dev, folder):
    """Where "acknowledge" sits in the window on the password step filled as sign_up fills it,
    as the same window drawn by the demo shows it: (x, y) of its centre, or None."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "auth"))
    from auth_window_x11_check import Window  # noqa
    from x11_check import LineProgram  # noqa
    env = dict(os.environ, VORLAMEN_APP_DATA_DIR=folder, VORLAMEN_API_URL=dev.url,
               QT_QPA_PLATFORM="xcb")
    program = LineProgram([demo], env=env, answers=True)
    window = Window(program)
    try:
        if not program.expect("ready", 120):
            return None
        address = "layout@example.test"
        type_text(address)
        keys("Return")
        code = dev.code_for(address)
        if code is None or not wait_for(lambda: (window.element("code") or {}).get("focused")):
            return None
        type_text(code)
        if not wait_for(lambda: window.element("password")):
            return None
        type_text(PASSWORD)
        keys("Tab")
        type_text(PASSWORD)
        box = wait_for(lambda: window.text("confirmation") is None and
                       window.root_box("acknowledge"))
        return centre(box) if box else None
    finally:
        program.close()


def onboarding_offsets(demo):
    """Where the onboarding's buttons sit in its 600 x 644 window, as the demo drawing the same
    view shows them: [(x, y) of "start" on the welcome page, then of "next" on each step], or
    None."""
    from x11_check import LineProgram  # noqa
    program = LineProgram([demo], env=dict(os.environ, QT_QPA_PLATFORM="xcb"), answers=True)

    def root(name):
        words = (program.ask("root " + name) or "").split()
        return tuple(map(int, words[2:6])) if len(words) == 6 else None

    def screen(name):
        words = (program.ask("element " + name) or "").split()
        return tuple(map(int, words[2:6])) if len(words) == 8 else None

    offsets = []
    try:
        if not program.expect("ready", 120):
            return None
        for name in ["start"] + ["next"] * 4:
            box = wait_for(lambda: root(name) and screen(name))
            if not box:
                return None
            offsets.append(centre(root(name)))
            click(*centre(box))
            if name == "start":
                wait_for(lambda: screen("start") is None)
        if not program.expect("event finished", 60):
            return None
        return offsets
    finally:
        program.close()


def steady_picture(unlike, seconds=60):
    """Waits until the window shows something other than `unlike` that stays for 1.5 s, a
    caret's blinking aside (at most two pictures in that time), and gives the last one."""
    deadline = time.monotonic() + seconds
    recent = []
    while time.monotonic() < deadline:
        recent = (recent + [window_picture()])[-15:]
        if (len(recent) == 15 and None not in recent and unlike not in recent and
                len(set(recent)) <= 2):
            return recent[-1]
        time.sleep(0.1)
    return None


def click_in_window(offset):
    found = window_ids()[:1]
    origin = window_box(found[0]) if found else None
    check(origin is not None and offset is not None, "no window or no place to click in it")
    if origin is not None and offset is not None:
        click(origin[0] + offset[0], origin[1] + offset[1])


def finished_events(dev):
    return [r for r in dev.requests("POST", "/v1/events") if "onboarding_finished" in r["body"]]


def read_pending(settings):
    try:
        with open(settings) as f:
            return json.load(f).get("onboardingPending")
    except (OSError, ValueError) as error:
        return error


def sign_up(start, dev, shots, settings, acknowledge):
    """Signs up on an empty data folder with the keyboard only, each step waited for on the
    dev server's side and on the window's picture."""
    copy = start()
    sizes = wait_for(visible_windows)
    check(sizes == [(848, 672)], f"sign-up: windows {sizes}, not one 848 x 672")
    # With no window manager the window has the keyboard once it is given it; the focus
    # starts in "email", and Enter there asks for the code.
    window = window_ids()[:1]
    if window:
        run("xdotool", "windowfocus", "--sync", window[0])
    email_page = settled_picture(None)
    type_text(EMAIL)
    keys("Return")
    check(wait_for(lambda: dev.requests("POST", "/v1/auth/email-codes")), "no code was asked for")
    code = dev.code_for(EMAIL)
    check(code is not None, "the dev server mailed no code")
    code_page = settled_picture(email_page)
    shot(shots, "sign-up-code")
    # The sixth digit sends the code with no click and no key beyond it.
    type_text(code or "")
    check(wait_for(lambda: dev.requests("POST", "/v1/auth/email-codes/check")),
          "the sixth digit did not check the code")
    settled_picture(code_page)
    # The password step focuses the password; Tab goes on to the confirmation.
    type_text(PASSWORD)
    keys("Tab")
    type_text(PASSWORD)
    # "acknowledge" is outside the tab chain: a click where the same window places it, which
    # leaves the focus in the confirmation, where Enter creates the account.
    found = window_ids()[:1]
    origin = window_box(found[0]) if found else None
    check(origin is not None and acknowledge is not None, "no place to click acknowledge at")
    if origin is not None and acknowledge is not None:
        click(origin[0] + acknowledge[0], origin[1] + acknowledge[1])
    keys("Return")
    created = wait_for(lambda: dev.requests("POST", "/v1/account"), 180)
    check(len(created or []) == 1, f"{len(created or [])} POST v1/account")
    # The new account's onboarding, on its welcome page.
    sizes = wait_for(lambda: visible_windows() == [(600, 644)] and visible_windows())
    welcome = settled_picture(None)
    shot(shots, "onboarding-welcome")
    check(sizes == [(600, 644)], f"signed up: windows {visible_windows()}, not the onboarding")
    check(read_pending(settings) is True,
          f"signed up: onboardingPending is {read_pending(settings)!r}")
    return copy, welcome


def walk_onboarding(dev, shots, settings, offsets, welcome):
    """Welcome again after an unlock, then "Get started" and the four steps to "Finish"."""
    sizes = wait_for(lambda: visible_windows() == [(600, 644)] and visible_windows())
    check(sizes == [(600, 644)], f"unlocked: windows {visible_windows()}, not the onboarding")
    again = steady_picture(None)
    shot(shots, "onboarding-reopened")
    check(again is not None and again == welcome, "unlocked: the onboarding is not on its welcome")
    check(offsets is not None, "no places to click the onboarding's buttons at")
    if offsets is None:
        return
    page = again
    for number, offset in enumerate(offsets[:-1], start=1):
        click_in_window(offset)
        page = steady_picture(page)
        shot(shots, f"onboarding-step-{number}")
        check(page is not None, f"step {number} of 4 never settled")
        check(visible_windows() == [(600, 644)],
              f"step {number} of 4: windows {visible_windows()}, not the onboarding")
    check(not finished_events(dev), "the onboarding finished before its last step")
    # "Finish": one event, nothing pending, and the command window on its own.
    click_in_window(offsets[-1])
    sizes = wait_for(lambda: visible_windows() == [(800, 540)] and visible_windows())
    steady_picture(None)
    shot(shots, "onboarded")
    check(sizes == [(800, 540)], f"onboarded: windows {visible_windows()}, not the command window")
    wait_for(lambda: read_pending(settings) is False)
    check(read_pending(settings) is False,
          f"onboarded: onboardingPending is {read_pending(settings)!r}")
    events = wait_for(lambda: finished_events(dev), 30)
    check(len(events or []) == 1, f"{len(events or [])} onboarding_finished events")


def main():
    program, server, shots, auth_demo, onboarding_demo = sys.argv[1:6]
    os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix="vorlamen-first-window-")
    dev = DevServer(server, root)
    env = dict(os.environ, VORLAMEN_APP_DATA_DIR=os.path.join(root, "app"),
               XDG_CONFIG_HOME=os.path.join(root, "config"), VORLAMEN_API_URL=dev.url,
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
        wait_for(lambda: not visible_windows(), 10)

    def quit_with_ctrl_q(copy, what):
        # No tray host on this display: ctrl-q must quit, as hiding would leave no way back.
        window = window_ids()[:1]
        if window:
            run("xdotool", "windowfocus", "--sync", window[0])
            keys("ctrl+q")
        try:
            status = copy.wait(timeout=60)
            check(status == 0, f"{what}: ctrl-q without a tray: status {status}")
        except subprocess.TimeoutExpired:
            check(False, f"{what}: ctrl-q without a tray did not quit")
            stop(copy, what)
        wait_for(lambda: not visible_windows(), 10)

    try:
        # An empty data folder: the authentication window.
        copy = start()
        sizes = wait_for(visible_windows)
        shot(shots, "empty-folder")
        check(sizes == [(848, 672)], f"empty folder: windows {sizes}, not one 848 x 672")
        quit_with_ctrl_q(copy, "empty folder")

        # Signing up there: the onboarding, left pending when the program ends under it.
        layout = os.path.join(root, "layout")
        os.makedirs(layout, mode=0o700)
        acknowledge = acknowledge_offset(auth_demo, dev, layout)
        offsets = onboarding_offsets(onboarding_demo)
        settings = os.path.join(env["VORLAMEN_APP_DATA_DIR"], "settings.json")
        copy, welcome = sign_up(start, dev, shots, settings, acknowledge)
        stop(copy, "signed up")
        check(read_pending(settings) is True,
              f"ended on the onboarding: onboardingPending is {read_pending(settings)!r}")

        # The next unlock opens it again, and its last step finishes it.
        copy = start()
        check(wait_for(lambda: visible_windows() == [(560, 72)]),
              f"pending: windows {visible_windows()}, not the locked command window")
        settled_picture(None)
        window = window_ids()[:1]
        if window:
            run("xdotool", "windowfocus", "--sync", window[0])
        type_text(PASSWORD)
        keys("Return")
        walk_onboarding(dev, shots, settings, offsets, welcome)
        quit_with_ctrl_q(copy, "onboarded")

        # The account on the device: the command window, locked.
        copy = start()
        sizes = wait_for(lambda: visible_windows() == [(560, 72)] and visible_windows())
        settled_picture(None)  # the lock screen's animation has ended
        shot(shots, "account-locked")
        check(sizes == [(560, 72)], f"account: windows {visible_windows()}, not one 560 x 72")
        stop(copy, "account")

        # Hidden, until a second copy asks for the window.
        copy = start("--start-hidden")
        socket = os.path.join(env["VORLAMEN_APP_DATA_DIR"], "instance.sock")
        check(wait_for(lambda: os.path.exists(socket)), "start hidden: the copy never listened")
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
        trayer = Trayer()
        try:
            copy = start("--start-hidden")
            icon = wait_for(trayer.docked_icon) if trayer.ready else None
            shot(shots, "tray-hidden")
            check(icon is not None, "hidden with a tray: no icon docked")
            check(visible_windows() == [], f"hidden with a tray: windows {visible_windows()}")
            for attempt in range(3 if icon else 0):
                # The menu opens on the right click; Up from no entry picks the last, Quit.
                click(*centre(icon), 3)
                time.sleep(2)
                if attempt == 0:
                    shot(shots, "tray-menu")
                keys("Up", "Return")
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
            trayer.close()
    finally:
        dev.close()
    if failures:
        sys.exit(1)
    print("first windows: all checks passed")


if __name__ == "__main__":
    main()
