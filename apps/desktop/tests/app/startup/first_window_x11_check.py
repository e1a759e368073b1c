#!/usr/bin/python3
"""The program's first windows on a real X server, against the dev server, in walks that stand
alone so that they can run side by side.

Usage: first_window_x11_check.py WALK VORLAMEN DEV_SERVER SHOTS AUTH_DEMO ONBOARDING_DEMO

Run under xvfb-run in a session bus with an unlocked Secret Service, one walk per run, each with
a data folder and a dev server of its own. WALK is one of:
  empty       On an empty data folder one 848 x 672 window titled "Vorlamen" opens and, with no
              tray on the display, ctrl-q ends the program with status 0.
  sign_up     On an empty data folder the program signs up from the keyboard alone (the e-mail,
              the code the dev server mails with --print-mail, the master password, Tab to the
              acknowledgement, Space, Tab to "Create account", Enter): one POST
              v1/account, "onboardingPending" becomes true in settings.json and the 600 x 644
              onboarding window shows its welcome page. Ended there by SIGINT, the onboarding
              stays pending: restarted, the program opens the command window locked, and
              unlocking it with the master password swaps it for the onboarding on the same
              welcome page.
  onboarding  On an account signed up through AUTH_DEMO whose onboarding is pending, the program
              opens the command window locked and the unlock opens the onboarding. "Get started"
              and three clicks on "next" keep it open; the fourth ("Finish") posts one
              "onboarding_finished" to v1/events, sets "onboardingPending" false and leaves the
              800 x 540 command window alone on the screen; ctrl-q ends the program.
  locked      On an account signed up through AUTH_DEMO the program opens the command window
              locked, at 560 x 72; with "--start-hidden" no window shows until a second plain
              copy asks for one; unpinned, Escape on the lock screen hides it.
  tray        On such an account under trayer, started hidden, only the tray icon shows and its
              menu's Quit ends the program with status 0.
Screenshots of each state go to SHOTS, the focused acknowledgement box and "Create account"
among them. The onboarding's buttons are clicked where ONBOARDING_DEMO
(onboarding_window_x11_demo, the view the program makes) places them; AUTH_DEMO
(auth_window_x11_demo, the same authentication window) makes the account of the walks that
start on one. Every wait is for a condition, with a deadline that grows with the machine's
load. Prints every failed check and exits 1 on any.
"""
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.dont_write_bytecode = True  # the shared modules are imported from the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "x11"))
sys.path.insert(0, os.path.join(here, "..", "..", "auth"))
from x11_check import (LineProgram, Trayer, centre, check, click, failures, poll, run,  # noqa
                       visible_windows, window_box, window_ids)
from auth_window_x11_check import Window  # noqa

EMAIL = "ana@example.test"
PASSWORD = "amber-glacier-teapot-58"
began = time.monotonic()


def load():
    """How many times slower than a quiet machine this one may run now: the load per core over
    the last minute, at least 1."""
    return max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))


def note(what):
    """A line of progress, so that a walk that runs out of time shows where it was."""
    print(f"first windows: {time.monotonic() - began:5.1f} s, load {os.getloadavg()[0]:4.1f}: "
          f"{what}", flush=True)


def wait_for(predicate, seconds=90):
    # A loaded machine running sanitised builds can take many seconds to start the program.
    value = poll(predicate, seconds * load())
    if not value:
        note(f"the wait at line {sys._getframe(1).f_lineno} ran out")
    return value


def wait_status(process, seconds=60):
    """The status `process` ends with, or None when it is still running at the deadline."""
    try:
        return process.wait(timeout=seconds * load())
    except subprocess.TimeoutExpired:
        return None


def shot(shots, name):
    note(name)
    subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def window_picture(window=None):
    """The bytes of `window`, else of the visible "Vorlamen" window, as the X server shows it,
    or None."""
    if window is None:
        found = window_ids()
        if not found:
            return None
        window = found[0]
    # A grab of a window that is unmapped or gone meanwhile waits for it forever.
    try:
        return subprocess.run(["import", "-window", str(window), "rgb:-"], capture_output=True,
                              check=False, timeout=10 * load()).stdout or None
    except subprocess.TimeoutExpired:
        return None


def still_picture(unlike, window=None, seconds=90):
    """Waits until the window shows something other than `unlike` that holds, a caret's blinking
    aside (at most two pictures), for 1.5 s or longer on a loaded machine, and gives the last
    picture; None when that never happens. A page with a blinking caret shows both of its
    pictures within the time, so an `unlike` taken of it is always seen while it stays."""
    deadline = time.monotonic() + seconds * load()
    recent = []  # (when, picture), the oldest at most one sample before the time held
    while time.monotonic() < deadline:
        now = time.monotonic()
        recent.append((now, window_picture(window)))
        hold = 1.5 * load()
        while len(recent) > 1 and recent[1][0] <= now - hold:
            recent.pop(0)
        pictures = [picture for _, picture in recent]
        if (now - recent[0][0] >= hold and len(recent) >= 3 and None not in pictures and
                unlike not in pictures and len(set(pictures)) <= 2):
            return pictures[-1]
        time.sleep(0.1)
    note(f"the picture waited for at line {sys._getframe(1).f_lineno} never held still")
    return None


def keys(*names):
    run("xdotool", "key", "--delay", "60", *names)


def type_text(text):
    run("xdotool", "type", "--delay", "60", text)


def focus_window():
    """Gives the visible "Vorlamen" window the keyboard, again until the X server says it has
    it: with no window manager a window has the keyboard once it is given it."""
    def focused():
        window = window_ids()[:1]
        if not window:
            return False
        if run("xdotool", "getwindowfocus").strip() == window[0]:
            return True
        run("xdotool", "windowfocus", window[0])
        return False
    return wait_for(focused)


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
        deadline = time.monotonic() + seconds * load()
        while time.monotonic() < deadline:
            try:
                to, code = self.mail.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if to == address:
                return code
        return None

    def requests(self, method, path):
        with urllib.request.urlopen(self.url + "_test/requests", timeout=30 * load()) as answer:
            log = json.loads(answer.read())["requests"]
        return [r for r in log if r["method"] == method and r["path"] == path]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=20 * load())


class Program:
    """The program on one data folder and dev server, started as often as a walk needs."""

    def __init__(self, path, root, dev):
        self.path = path
        self.env = dict(os.environ, VORLAMEN_APP_DATA_DIR=os.path.join(root, "app"),
                        XDG_CONFIG_HOME=os.path.join(root, "config"), VORLAMEN_API_URL=dev.url,
                        VORLAMEN_LANG="en", QT_QPA_PLATFORM="xcb")
        self.folder = self.env["VORLAMEN_APP_DATA_DIR"]
        self.settings = os.path.join(self.folder, "settings.json")
        os.makedirs(self.folder, mode=0o700)

    def start(self, *args):
        note(" ".join(["the program starts", *args]))
        return subprocess.Popen([self.path, *args], env=self.env)

    def listens(self):
        """Whether a copy takes connections on the data folder's instance socket. The socket
        file of a copy that ended stays, so only a connection tells; the copy reads nothing on
        it and lets it go."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(os.path.join(self.folder, "instance.sock"))
                return True
            except OSError:
                return False


def stop(copy, what):
    copy.send_signal(signal.SIGINT)
    status = wait_status(copy)
    if status is None:
        copy.kill()
        status = copy.wait()
    check(status == 0, f"{what}: ended with status {status} on SIGINT")
    wait_for(lambda: not visible_windows(), 10)


def quit_with_ctrl_q(copy, what):
    # No tray host on this display: ctrl-q must quit, as hiding would leave no way back.
    if focus_window():
        keys("ctrl+q")
    status = wait_status(copy)
    if status is None:
        check(False, f"{what}: ctrl-q without a tray did not quit")
        stop(copy, what)
    else:
        check(status == 0, f"{what}: ctrl-q without a tray: status {status}")
    wait_for(lambda: not visible_windows(), 10)


def demo_env(folder, dev):
    return dict(os.environ, VORLAMEN_APP_DATA_DIR=folder, VORLAMEN_API_URL=dev.url,
                QT_QPA_PLATFORM="xcb")


def demo_account(demo, dev, folder):
    """Signs EMAIL up with PASSWORD on the data folder `folder` through the demo, the window
    and the account service as the program makes them, for the walks that start on an account;
    the keyboard's way through the same window is the sign_up walk's. Records a failure unless
    the account, vault.sqlite and device.json were made."""
    note("the account, through the demo")
    program = LineProgram([demo], env=demo_env(folder, dev), answers=True)
    window = Window(program)

    def shown(name):
        return wait_for(lambda: window.element(name))

    try:
        if not program.expect("ready", 120 * load()):
            return
        check(wait_for(lambda: window.focus() == "email"), "account: the focus is not in email")
        type_text(EMAIL)
        check(wait_for(lambda: window.text("email") == EMAIL), "account: the e-mail is not typed")
        window.click("submit")
        code = dev.code_for(EMAIL)
        if not check(code is not None and shown("code"), "account: no code step"):
            return
        check(wait_for(lambda: (window.element("code") or {}).get("focused")),
              "account: the code input has no focus")
        type_text(code)
        if not check(shown("password"), "account: no password step"):
            return
        window.click("password")
        type_text(PASSWORD)
        window.click("confirmation")
        type_text(PASSWORD)
        window.click("acknowledge")
        check(wait_for(lambda: (window.element("submit") or {}).get("enabled")),
              "account: Create account stays off")
        window.click("submit")
        check(program.expect("event ", 180 * load()) == "event AccountCreated",
              "account: no AccountCreated")
        check(program.expect("files ") == "files yes", "account: no vault.sqlite and device.json")
    finally:
        program.close()


def onboarding_offsets(demo):
    """Where the onboarding's buttons sit in its 600 x 644 window, as the demo drawing the same
    view shows them with the program's import opener: [(x, y) of "start" on the welcome page, of
    "skip" on the Import step, then of "next" on each later step], or None."""
    note("the places of the onboarding's buttons")
    program = LineProgram([demo, "--import"], env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                          answers=True)

    def root(name):
        words = (program.ask("root " + name) or "").split()
        return tuple(map(int, words[2:6])) if len(words) == 6 else None

    def screen(name):
        words = (program.ask("element " + name) or "").split()
        return tuple(map(int, words[2:6])) if len(words) == 8 else None

    offsets = []
    try:
        if not program.expect("ready", 120 * load()):
            return None
        for name in ["start", "skip"] + ["next"] * 4:
            box = wait_for(lambda: root(name) and screen(name))
            if not box:
                return None
            offsets.append(centre(root(name)))
            click(*centre(box))
            if name == "start":
                wait_for(lambda: screen("start") is None)
        if not program.expect("event finished", 60 * load()):
            return None
        return offsets
    finally:
        program.close()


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


def unlock_to_onboarding(program, what):
    """Starts the program on an account whose onboarding is pending: the command window opens
    locked, and the unlock with the master password opens the onboarding; gives the copy and
    the onboarding's first picture."""
    copy = program.start()
    check(wait_for(lambda: visible_windows() == [(560, 72)]),
          f"{what}: windows {visible_windows()}, not the locked command window")
    still_picture(None)
    focus_window()
    note("the unlock")
    type_text(PASSWORD)
    keys("Return")
    sizes = wait_for(lambda: visible_windows() == [(600, 644)] and visible_windows())
    check(sizes == [(600, 644)], f"unlocked: windows {visible_windows()}, not the onboarding")
    return copy, still_picture(None)


def sign_up(program, dev, shots):
    """Signs up on an empty data folder with the keyboard only, each step waited for on the
    dev server's side and on the window's picture."""
    copy = program.start()
    sizes = wait_for(visible_windows)
    check(sizes == [(848, 672)], f"sign-up: windows {sizes}, not one 848 x 672")
    # The focus starts in "email", and Enter there asks for the code.
    focus_window()
    email_page = still_picture(None)
    note("the e-mail")
    type_text(EMAIL)
    keys("Return")
    check(wait_for(lambda: dev.requests("POST", "/v1/auth/email-codes")), "no code was asked for")
    code = dev.code_for(EMAIL)
    check(code is not None, "the dev server mailed no code")
    code_page = still_picture(email_page)
    shot(shots, "sign-up-code")
    # The sixth digit sends the code with no click and no key beyond it.
    type_text(code or "")
    check(wait_for(lambda: dev.requests("POST", "/v1/auth/email-codes/check")),
          "the sixth digit did not check the code")
    still_picture(code_page)
    # The password step focuses the password; Tab goes on to the confirmation (the reveal
    # buttons are the pointer's), then to the acknowledgement, which Space ticks; one more Tab
    # reaches "Create account", which Enter presses.
    note("the master password")
    type_text(PASSWORD)
    keys("Tab")
    type_text(PASSWORD)
    filled = still_picture(None)
    keys("Tab")
    acknowledge_focused = still_picture(filled)
    shot(shots, "sign-up-acknowledge-focused")
    keys("space")
    ticked = still_picture(acknowledge_focused)
    keys("Tab")
    still_picture(ticked)
    shot(shots, "sign-up-create-focused")
    keys("Return")
    created = wait_for(lambda: dev.requests("POST", "/v1/account"), 180)
    check(len(created or []) == 1, f"{len(created or [])} POST v1/account")
    # The new account's onboarding, on its welcome page.
    sizes = wait_for(lambda: visible_windows() == [(600, 644)] and visible_windows())
    welcome = still_picture(None)
    shot(shots, "onboarding-welcome")
    check(sizes == [(600, 644)], f"signed up: windows {visible_windows()}, not the onboarding")
    check(read_pending(program.settings) is True,
          f"signed up: onboardingPending is {read_pending(program.settings)!r}")
    return copy, welcome


def walk_sign_up(program, dev, shots, auth_demo, onboarding_demo, root):
    """Signing up from the keyboard: the onboarding, left pending when the program ends under
    it, and the next unlock opening it again on its welcome page."""
    copy, welcome = sign_up(program, dev, shots)
    stop(copy, "signed up")
    check(read_pending(program.settings) is True,
          f"ended on the onboarding: onboardingPending is {read_pending(program.settings)!r}")
    copy, again = unlock_to_onboarding(program, "pending")
    shot(shots, "onboarding-reopened")
    check(again is not None and again == welcome, "unlocked: the onboarding is not on its welcome")
    stop(copy, "reopened")


def walk_onboarding(program, dev, shots, auth_demo, onboarding_demo, root):
    """The onboarding reopened by an unlock: "Get started", Import skipped and the four steps to
    "Finish"."""
    offsets = onboarding_offsets(onboarding_demo)
    demo_account(auth_demo, dev, program.folder)
    # As the sign-up leaves it (the sign_up walk checks that it does).
    with open(program.settings, "w") as f:
        json.dump({"onboardingPending": True}, f)
    copy, page = unlock_to_onboarding(program, "pending")
    shot(shots, "onboarding-reopened")
    check(page is not None, "unlocked: the onboarding never settled")
    check(offsets is not None, "no places to click the onboarding's buttons at")
    for number, offset in enumerate((offsets or [])[:-1], start=1):
        click_in_window(offset)
        page = still_picture(page)
        shot(shots, f"onboarding-step-{number}")
        check(page is not None, f"click {number} of {len(offsets) - 1} never settled")
        check(visible_windows() == [(600, 644)],
              f"click {number} of {len(offsets) - 1}: windows {visible_windows()}, not the "
              "onboarding")
    if offsets:
        check(not finished_events(dev), "the onboarding finished before its last step")
        # "Finish": one event, nothing pending, and the command window on its own.
        click_in_window(offsets[-1])
        sizes = wait_for(lambda: visible_windows() == [(800, 540)] and visible_windows())
        still_picture(None)
        shot(shots, "onboarded")
        check(sizes == [(800, 540)],
              f"onboarded: windows {visible_windows()}, not the command window")
        wait_for(lambda: read_pending(program.settings) is False)
        check(read_pending(program.settings) is False,
              f"onboarded: onboardingPending is {read_pending(program.settings)!r}")
        events = wait_for(lambda: finished_events(dev), 30)
        check(len(events or []) == 1, f"{len(events or [])} onboarding_finished events")
    quit_with_ctrl_q(copy, "onboarded")


def walk_empty(program, dev, shots, auth_demo, onboarding_demo, root):
    """An empty data folder: the authentication window, and ctrl-q with no tray."""
    copy = program.start()
    sizes = wait_for(visible_windows)
    still_picture(None)
    shot(shots, "empty-folder")
    check(sizes == [(848, 672)], f"empty folder: windows {sizes}, not one 848 x 672")
    quit_with_ctrl_q(copy, "empty folder")


def walk_locked(program, dev, shots, auth_demo, onboarding_demo, root):
    """The account on the device: the command window, locked; hidden until a second copy."""
    demo_account(auth_demo, dev, program.folder)
    copy = program.start()
    sizes = wait_for(lambda: visible_windows() == [(560, 72)] and visible_windows())
    still_picture(None)  # the lock screen's animation has ended
    shot(shots, "account-locked")
    check(sizes == [(560, 72)], f"account: windows {visible_windows()}, not one 560 x 72")
    stop(copy, "account")

    copy = program.start("--start-hidden")
    check(wait_for(program.listens), "start hidden: the copy never listened")
    shot(shots, "start-hidden")
    check(visible_windows() == [], f"start hidden: windows {visible_windows()}")
    second = program.start()
    check(wait_status(second) == 0, "the second copy did not hand over and end")
    sizes = wait_for(visible_windows)
    still_picture(None)
    shot(shots, "second-copy")
    check(sizes == [(560, 72)], f"second copy: windows {sizes}, not the command window")
    stop(copy, "start hidden")

    # Escape on the lock screen, its help closed, hides the application. Pinned (the default)
    # it minimises, which needs a window manager; unpinned it hides.
    with open(program.settings, "w") as f:
        json.dump({"pinned": False}, f)
    copy = program.start()
    wait_for(lambda: visible_windows() == [(560, 72)])
    still_picture(None)
    focus_window()
    keys("Escape")
    check(wait_for(lambda: visible_windows() == [], 30),
          f"Escape on the lock screen: windows {visible_windows()}")
    stop(copy, "unpinned")


def program_windows():
    """The ids of the program's visible X windows: its windows, its tray icon and its menus."""
    found = run("xdotool", "search", "--onlyvisible", "--class", "^vorlamen$").split()
    return {word for word in found if word.isdigit()}


def docked_icon(trayer):
    """The screen box of the icon trayer docked, or None while there is none. trayer's panel
    may map after the first window of its class, so its windows are looked for each time."""
    trayer.panels = run("xdotool", "search", "--class", "trayer").split()
    return trayer.docked_icon()


def walk_tray(program, dev, shots, auth_demo, onboarding_demo, root):
    """With a tray: hidden, only the icon shows; its menu's last entry, Quit, ends the program
    with status 0 although "pinned" is absent."""
    demo_account(auth_demo, dev, program.folder)
    trayer = Trayer()
    try:
        copy = program.start("--start-hidden")
        icon = wait_for(lambda: docked_icon(trayer)) if trayer.ready else None
        shot(shots, "tray-hidden")
        check(icon is not None, "hidden with a tray: no icon docked")
        check(visible_windows() == [], f"hidden with a tray: windows {visible_windows()}")
        menu_shown = False
        for _ in range(3 if icon else 0):
            # The menu opens on the right click; Up from no entry picks the last, Quit. A click
            # or a key the icon's menu missed is given again.
            before = program_windows()
            click(*centre(icon), 3)
            menu = poll(lambda: program_windows() - before, 20 * load())
            if not menu:
                continue
            still_picture(None, window=min(menu))
            if not menu_shown:
                shot(shots, "tray-menu")
                menu_shown = True
            keys("Up", "Return")
            if wait_status(copy, 20) is not None:
                break
        status = wait_status(copy)
        if status is None:
            check(False, "the tray's Quit did not end the program")
            stop(copy, "tray")
        else:
            check(status == 0, f"the tray's Quit: status {status}")
    finally:
        trayer.close()


WALKS = {"empty": walk_empty, "sign_up": walk_sign_up, "onboarding": walk_onboarding,
         "locked": walk_locked, "tray": walk_tray}


def main():
    walk, program_path, server, shots, auth_demo, onboarding_demo = sys.argv[1:7]
    if walk not in WALKS:
        sys.exit(f"first_window_x11_check.py: no walk {walk!r}; one of {', '.join(WALKS)}")
    os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix=f"vorlamen-first-window-{walk}-")
    dev = DevServer(server, root)
    started = time.monotonic()
    try:
        WALKS[walk](Program(program_path, root, dev), dev, shots, auth_demo, onboarding_demo,
                    root)
    finally:
        dev.close()
    print(f"first windows, {walk}: {time.monotonic() - started:.0f} s at load "
          f"{os.getloadavg()[0]:.1f} on {os.cpu_count()} cores", flush=True)
    if failures:
        print(f"the data folder and the dev server's database stay in {root}")
        sys.exit(1)
    shutil.rmtree(root, ignore_errors=True)
    print(f"first windows, {walk}: all checks passed")


if __name__ == "__main__":
    main()
