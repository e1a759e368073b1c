#!/usr/bin/python3
"""Two people sharing a space, each in a copy of the program of their own on one X server under
openbox, against one dev server.

Usage: two_people_x11_check.py PROGRAM DEV_SERVER AUTH_DEMO KEYRING_SESSION SHOTS

Run under xvfb (tools/xvfb-session). Each person has a data folder, HOME and XDG folders, and a
session bus with a gnome-keyring of their own (KEYRING_SESSION --run, as `scripts/run` gives a
copy without a desktop keyring). AUTH_DEMO signs both up; PROGRAM (the program as `vorlamen` is
built, answering about its windows and its list's rows) then runs once for each, unlocked with
the master password, and is never restarted. The walk:
  invite     Ana creates a business space "Team" in the settings window's wizard, with Bea's
             address on its people step;
  notice     Bea's running command window shows "ana@example.test invited you to Team." without
             a restart or a lock;
  accept     Bea joins from the spaces page the notice opens, and lists the space there;
  confirm    Ana's space page lists Bea as a member (the space asks no confirmation);
  move       Ana saves a login and moves it into Team;
  listed     Bea's list shows the login;
  row_seen   Ana's space page no longer says Bea sees no item;
  promote    Ana makes Bea an admin, giving Bea the space's key (a plain member only views
             the items the everyone group holds);
  cut        the dev server's hub drops every connection and refuses new ones;
  edit       Bea renames the login, with no signal to tell Ana;
  seen       the hub answers again: Ana's list shows the new title once Ana's channel is
             back, which starts a round (bound: RETRY_SECONDS more);
  remove     Ana removes Bea from the space;
  dropped    Bea's list no longer shows the login.
Each step waits for its condition for at most STEP_SECONDS (times the machine's load per core):
the promise is "at once", one round after the server's signal, which takes well under a second
on a quiet machine, where nothing but the signal would start that round. A step that does not
arrive fails naming itself, and the walk stops there. Each step leaves a screenshot in SHOTS.
Prints every failed check and exits 1 on any.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
import uuid

sys.dont_write_bytecode = True  # the shared modules are imported from the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "x11"))
sys.path.insert(0, os.path.join(here, "..", "app", "startup"))
sys.path.insert(0, os.path.join(here, "..", "auth"))
from x11_check import (LineProgram, WindowManager, centre, check, click, failures, poll,  # noqa
                       run, save_still_screen, window_box)
from first_window_x11_check import PASSWORD, DevServer, load  # noqa
from auth_window_x11_check import Window  # noqa

ANA = "ana@example.test"
BEA = "bea@example.test"
SPACE = "Team"
TITLE = "Garage door"
RENAMED = "Garage door code"
# The bound of a step that waits for the other person's change; see the module's text.
STEP_SECONDS = 20
# The longest wait of the signals channel between two attempts to connect.
RETRY_SECONDS = 30
# The bound of a step a person's own program takes: starting, unlocking, opening a window.
OWN_SECONDS = 90

began = time.monotonic()


class StepFailed(Exception):
    pass


def note(what):
    print(f"two people: {time.monotonic() - began:5.1f} s, load {os.getloadavg()[0]:4.1f}: "
          f"{what}", flush=True)


def wait(predicate, what, seconds=OWN_SECONDS):
    value = poll(predicate, seconds * load())
    if not value:
        check(False, what)
        raise StepFailed(what)
    return value


def row_number(id_text):
    """The number the settings window gives a row of this id: its last eight bytes."""
    return int.from_bytes(uuid.UUID(id_text).bytes[8:], "big")


class Keyring:
    """A session bus with an unlocked gnome-keyring of its own, alive until closed."""

    def __init__(self, session_script):
        self.process = subprocess.Popen(
            [session_script, "--run", "bash", "-c",
             'echo "bus=$DBUS_SESSION_BUS_ADDRESS"; echo "runtime=$XDG_RUNTIME_DIR"; exec cat'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.env = {}
        for _ in range(2):
            key, _, value = self.process.stdout.readline().strip().partition("=")
            self.env[{"bus": "DBUS_SESSION_BUS_ADDRESS", "runtime": "XDG_RUNTIME_DIR"}[key]] = value

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30 * load())


class Person:
    def __init__(self, email, dev, keyring, root):
        self.email = email
        folders = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data",
                   "XDG_CACHE_HOME": "cache", "XDG_STATE_HOME": "state",
                   "VORLAMEN_APP_DATA_DIR": "app"}
        self.env = dict(os.environ, VORLAMEN_API_URL=dev.url, VORLAMEN_LANG="en",
                        QT_QPA_PLATFORM="xcb", **keyring.env)
        for name, folder in folders.items():
            self.env[name] = os.path.join(root, folder)
            os.makedirs(self.env[name], mode=0o700, exist_ok=True)
        self.program = None
        self.window = None

    def sign_up(self, demo, dev):
        """Signs the person up through the demo, the window and account service as the program
        makes them."""
        program = LineProgram([demo], env=self.env, answers=True)
        window = Window(program)
        try:
            wait(lambda: program.expect("ready", 120 * load()), f"{self.email}: the demo starts")
            wait(lambda: window.focus() == "email", f"{self.email}: the focus is in email")
            type_text(self.email)
            window.click("submit")
            code = dev.code_for(self.email)
            wait(lambda: code is not None and window.element("code"),
                 f"{self.email}: the code step shows")
            wait(lambda: (window.element("code") or {}).get("focused"),
                 f"{self.email}: the code input takes the keys")
            type_text(code)
            wait(lambda: window.element("password"), f"{self.email}: the password step shows")
            window.click("password")
            type_text(PASSWORD)
            window.click("confirmation")
            type_text(PASSWORD)
            window.click("acknowledge")
            wait(lambda: (window.element("submit") or {}).get("enabled"),
                 f"{self.email}: Create account is on")
            window.click("submit")
            check(program.expect("event ", 180 * load()) == "event AccountCreated",
                  f"{self.email}: the account is created")
        finally:
            program.close()

    def start(self, path):
        self.path = path
        self.program = LineProgram([path], env=self.env, answers=True)
        self.window = Window(self.program)
        wait(lambda: self.program.expect("ready", OWN_SECONDS * load()),
             f"{self.email}: the program starts")
        wait(lambda: self.window.element("command-window"), f"{self.email}: the window opens")
        self.raise_window("command-window")
        type_text(PASSWORD)
        run("xdotool", "key", "Return")
        wait(lambda: self.window.element("search"), f"{self.email}: the vault unlocks")

    def back_to_list(self):
        """From the details page the window shows after a save, back to the list."""
        self.raise_window("command-window")
        if not self.window.element("search"):
            run("xdotool", "key", "Left")
        self.show_list()

    def show_list(self):
        """The command window with its list in front: when it is not showing, a second copy of
        the program is started, which hands the running one the request to show it, as a
        person starting the program again does."""
        if not self.window.element("search"):
            subprocess.run([self.path], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=OWN_SECONDS * load(), check=False)
        wait(lambda: self.window.element("search"), f"{self.email}: the list shows")
        self.raise_window("search")

    def pid_windows(self):
        found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.program.process.pid))
        return [word for word in found.split() if word.isdigit()]

    def raise_window(self, element):
        """Brings the window holding `element` in front and gives it the keyboard."""
        found = self.window.element(element)
        if not found:
            return
        x, y, _, _ = found["box"]
        inner = self.window.root_box(element)
        if inner is None:
            return
        # The element's window is the one whose origin lies at the element's place less its
        # place in the window.
        for window in self.pid_windows():
            box = window_box(window)
            if box and abs(box[0] + inner[0] - x) <= 1 and abs(box[1] + inner[1] - y) <= 1:
                run("xdotool", "windowactivate", "--sync", window)
                return

    def click(self, element):
        found = wait(lambda: self.window.element(element), f"{self.email}: {element} shows")
        self.raise_window(element)
        found = self.window.element(element) or found
        click(*centre(found["box"]))

    def text(self, element):
        return self.window.text(element)

    def titles(self):
        line = self.program.ask("titles") or ""
        _, marker, rest = line.partition(" =")
        return rest.split("|") if marker and rest else []

    def close(self):
        if self.program is not None:
            self.program.close()


def type_text(text):
    run("xdotool", "type", "--delay", "40", text)


def shot(shots, name):
    note(name)
    check(save_still_screen(os.path.join(shots, name + ".png")), f"{name} is saved")


class Walk:
    def __init__(self, ana, bea, dev, shots):
        self.ana, self.bea, self.dev, self.shots = ana, bea, dev, shots

    def posted(self, prefix):
        with urllib.request.urlopen(self.dev.url + "_test/requests",
                                    timeout=30 * load()) as answer:
            log = json.loads(answer.read())["requests"]
        return [json.loads(r["body"]) for r in log
                if r["method"] == "POST" and r["path"].startswith(prefix) and r.get("body")]

    def step(self, name, work):
        note(f"step {name}")
        self.front = None
        try:
            work()
        finally:
            if self.front:
                person, element = self.front
                person.raise_window(element)
            shot(self.shots, name)

    def invite(self):
        ana = self.ana
        ana.raise_window("search")
        run("xdotool", "key", "ctrl+comma")
        ana.click("section-space")
        wait(lambda: ana.window.element("no-space"), "invite: Ana's spaces page has no space")
        ana.click("create-space")
        ana.click("purpose-business")
        ana.click("space-name-input")
        type_text(SPACE)
        wait(lambda: ana.text("space-name-input") == SPACE, "invite: the name is typed")
        ana.click("space-next")
        ana.click("people-input")
        type_text(BEA + " ")
        ana.click("space-next")
        wait(lambda: self.posted("/v1/spaces/") and any(
            body.get("email") == BEA for body in self.posted("/v1/spaces/")),
             "invite: the invitation is sent")

    def notice(self):
        bea = self.bea
        wanted = f"{ANA} invited you to {SPACE}."
        self.front = (bea, "search")
        wait(lambda: bea.text("home-notice0-text") == wanted,
             f"notice: Bea's window shows {wanted!r} at once", STEP_SECONDS)

    def accept(self):
        bea = self.bea
        invitation = next(body for body in self.posted("/v1/spaces/") if body.get("email") == BEA)
        bea.click("home-notice-link0")
        bea.click(f"join-space:{row_number(invitation['id'])}")
        space = next(body for body in self.posted("/v1/spaces") if body.get("plan"))
        self.space_row = f"space:{row_number(space['id'])}"
        self.front = (bea, self.space_row)
        wait(lambda: bea.window.element(self.space_row), "accept: Bea's spaces page lists Team")

    def open_space_page(self, person):
        """The space's page in the person's settings window, opened afresh from the list."""
        person.click("spaces-crumb")
        person.click(self.space_row.replace("space:", "space-open:"))
        wait(lambda: person.window.element("space-page"), f"{person.email}: the space page opens")

    def confirm(self):
        ana = self.ana
        account = next(body for body in self.posted("/v1/account") if body.get("email") == BEA)
        self.bea_row = f"member:{row_number(account['accountId'])}"
        self.open_space_page(ana)
        wait(lambda: ana.window.element(self.bea_row), "confirm: Ana's space page lists Bea",
             STEP_SECONDS)

    def menu_row(self, person, menu, label):
        """The id of the row of `menu` that reads `label`."""
        seen = []

        def found():
            seen.clear()
            for n in range(12):
                name = f"{menu}:{n}"
                if not person.window.element(name):
                    return None
                seen.append(person.text(name))
                if label in (seen[-1] or ""):
                    return name
            return None
        try:
            return wait(found, f"{person.email}: {menu} offers {label!r}")
        finally:
            note(f"{menu} reads {seen}")

    def move(self):
        ana = self.ana
        ana.show_list()
        run("xdotool", "key", "ctrl+n")
        wait(lambda: ana.window.element("new-item"), "move: ctrl+n shows the new-item picker")
        run("xdotool", "key", "Return")
        wait(lambda: ana.window.element("item-form"), "move: Enter on Login opens the form")
        ana.click("title")
        type_text(TITLE)
        wait(lambda: ana.text("title") == TITLE, "move: the title is typed")
        run("xdotool", "key", "ctrl+Return")
        wait(lambda: ana.window.element("item-form") is None, "move: ctrl+Return saves")
        wait(lambda: TITLE in ana.titles(), "move: Ana's list has the login")
        # The saved login's details show: their actions offer the move.
        run("xdotool", "key", "ctrl+k")
        ana.click(self.menu_row(ana, "details-menu", "Move to"))
        wait(lambda: ana.window.element("move-to-space"), "move: the move view shows")
        run("xdotool", "key", "1")
        wait(lambda: ana.text("move-confirm-title") == f"Move to {SPACE}?",
             "move: 1 asks to move to Team")
        run("xdotool", "key", "Return")
        wait(self.moved, "move: the move is sent")

    def moved(self):
        with urllib.request.urlopen(self.dev.url + "_test/requests",
                                    timeout=30 * load()) as answer:
            log = json.loads(answer.read())["requests"]
        return any(r["method"] == "POST" and r["path"].endswith("/move") for r in log)

    def listed(self):
        self.bea.show_list()
        self.front = (self.bea, "search")
        wait(lambda: TITLE in self.bea.titles(), "listed: Bea's list shows the login at once",
             STEP_SECONDS)

    def row_seen(self):
        """Ana's page no longer says Bea sees nothing."""
        self.open_space_page(self.ana)
        waiting = self.bea_row.replace("member:", "member-waiting:")
        wait(lambda: self.ana.window.element(self.bea_row) and
             self.ana.window.element(waiting) is None,
             "row: Ana's page no longer asks to put Bea in a group", STEP_SECONDS)

    def promote(self):
        """Ana makes Bea an admin, with the space's key: a plain member only views the items
        the everyone group holds, so Bea could not edit it otherwise."""
        ana = self.ana
        ana.click(self.bea_row.replace("member:", "member-role:"))
        ana.click(self.menu_row(ana, "member-role-menu", "Admin"))
        ana.click("dialog-input:0")
        type_text(PASSWORD)
        ana.click("confirm")
        wait(lambda: ana.window.element("settings-dialog") is None,
             "promote: the dialog closes once Bea is an admin")
        waiting = self.bea_row.replace("member:", "member-waiting:")
        wait(lambda: ana.window.element(waiting) is None, "promote: Bea waits for nothing")

    def edit(self):
        bea = self.bea
        bea.show_list()
        type_text(TITLE)
        wait(lambda: bea.titles() == [TITLE], "edit: Bea's search finds the login")
        # The login's actions offer Edit once Bea's round after the promotion brought the key.
        run("xdotool", "key", "ctrl+k")
        bea.click(self.menu_row(bea, "item-menu-items", "Edit"))
        wait(lambda: bea.window.element("item-form"), "edit: Edit opens the form")
        bea.click("title")
        run("xdotool", "key", "ctrl+a")
        type_text(RENAMED)
        wait(lambda: bea.text("title") == RENAMED, "edit: the new title is typed")
        run("xdotool", "key", "ctrl+Return")
        wait(lambda: bea.window.element("item-form") is None, "edit: ctrl+Return saves")

    def hub(self, path, body=None):
        request = urllib.request.Request(self.dev.url + path, method="GET" if body is None
                                         else "POST", data=None if body is None else
                                         json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=30 * load()) as answer:
            text = answer.read()
            return json.loads(text) if text else None

    def cut(self):
        """The signals channel cut: the hub closes every connection and refuses new ones."""
        self.hub("_test/hub", {"refuse": {"status": 503, "text": "down"}})
        self.hub("_test/hub/close", {})
        wait(lambda: not self.hub("_test/hub")["open"], "cut: no device is connected")

    def seen(self):
        """With the channel cut while Bea edited, no signal told Ana; once the hub answers
        again, Ana's channel connects at its next retry (at most 30 s after the last) and that
        starts Ana's round."""
        ana = self.ana
        ana.back_to_list()
        self.front = (ana, "search")
        self.hub("_test/hub", {"refuse": None})
        wait(lambda: RENAMED in ana.titles() and TITLE not in ana.titles(),
             "seen: Ana's list shows Bea's title at the channel's next connection",
             RETRY_SECONDS + STEP_SECONDS)
        # Both back before the removal, whose signal must find Bea's channel.
        wait(lambda: len(set(self.hub("_test/hub")["open"])) == 2, "seen: both channels are back",
             RETRY_SECONDS + STEP_SECONDS)

    def remove(self):
        ana = self.ana
        run("xdotool", "key", "ctrl+comma")
        ana.click("section-space")
        ana.click(self.space_row.replace("space:", "space-open:"))
        ana.click(self.bea_row.replace("member:", "member-role:"))
        ana.click(self.menu_row(ana, "member-role-menu", "Remove from space"))
        if poll(lambda: ana.window.element("dialog-input:0"), 5 * load()):
            ana.click("dialog-input:0")
            type_text(PASSWORD)
        ana.click("confirm")
        wait(lambda: ana.window.element(self.bea_row) is None,
             "remove: Ana's page no longer lists Bea")

    def dropped(self):
        bea = self.bea
        bea.back_to_list()
        self.front = (bea, "search")
        run("xdotool", "key", "ctrl+a", "BackSpace")
        wait(lambda: bea.window.element("search") and RENAMED not in bea.titles() and
             TITLE not in bea.titles(), "dropped: Bea's list drops the login at once",
             STEP_SECONDS)


def main():
    program, server, demo, keyring_session, shots = sys.argv[1:6]
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    root = tempfile.mkdtemp(prefix="vorlamen-two-people-")
    manager = WindowManager()
    dev = DevServer(server, root)
    keyrings, people = [], []
    try:
        for email in (ANA, BEA):
            keyring = Keyring(keyring_session)
            keyrings.append(keyring)
            people.append(Person(email, dev, keyring, os.path.join(root, email.split("@")[0])))
        ana, bea = people
        for person in people:
            person.sign_up(demo, dev)
        for person in people:
            person.start(program)
        walk = Walk(ana, bea, dev, shots)
        for name in ("invite", "notice", "accept", "confirm", "move", "listed", "row_seen",
                     "promote", "cut", "edit", "seen", "remove", "dropped"):
            walk.step(name, getattr(walk, name))
    except StepFailed as failed:
        note(f"stopped: {failed}")
    finally:
        for person in people:
            person.close()
        for keyring in keyrings:
            keyring.close()
        dev.close()
        manager.close()
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed", flush=True)
        sys.exit(1)
    print("two people: every step arrived", flush=True)


if __name__ == "__main__":
    main()
