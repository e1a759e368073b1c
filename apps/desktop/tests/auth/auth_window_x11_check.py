#!/usr/bin/python3
"""The authentication window signing up end to end on a real X server (run under xvfb-run, in
a session bus with an unlocked Secret Service).

Usage: auth_window_x11_check.py DEMO DEV_SERVER SHOTS

Drives auth_window_x11_demo with xdotool against the dev server: the window opens on sign-up
with the focus in "email"; "submit" is off for "a@b" and on for "a@b.co"; its click asks for a
code; the mailed code typed digit by digit is checked on the sixth digit with no click; a strong
password, its confirmation and "acknowledge" enable "Create account", whose click creates the
account with one POST v1/account; the root reports AccountCreated once, with vault.sqlite,
device.json and the open vault, and "signed_up" reaches v1/events. Then the demo saves the
other screens, the sign-in screen with both its error lines among them. Every screenshot,
848 x 672, goes to SHOTS. Prints every failed check and exits 1 on any.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import urllib.request

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (DEADLINE, LineProgram, centre, check, click, failures, run,  # noqa
                       wait_for)

EMAIL = "ana@example.test"
PASSWORD = "amber-glacier-teapot-58"


class DevServer:
    def __init__(self, server, folder):
        self.process = subprocess.Popen(["/usr/bin/python3", server, "--db",
                                         os.path.join(folder, "db.sqlite"), "--test"],
                                        stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()

    def call(self, method, path):
        request = urllib.request.Request(self.url + path, method=method)
        with urllib.request.urlopen(request, timeout=DEADLINE) as answer:
            body = answer.read()
        return json.loads(body) if body else None

    def requests(self, method, path):
        return [r for r in self.call("GET", "_test/requests")["requests"]
                if r["method"] == method and r["path"] == path]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


def png_size(path):
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError:
        return None
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


class Window:
    """The demo's window, asked about its elements by object name."""

    def __init__(self, program):
        self.program = program

    def element(self, name):
        """{"box", "enabled", "focused"} of the visible element `name`, or None."""
        words = (self.program.ask("element " + name) or "").split()
        if len(words) != 8:
            return None
        x, y, width, height = map(int, words[2:6])
        return {"box": (x, y, width, height), "enabled": words[6] == "enabled",
                "focused": words[7] == "focused"}

    def root_box(self, name):
        words = (self.program.ask("root " + name) or "").split()
        return tuple(map(int, words[2:6])) if len(words) == 6 else None

    def text(self, name):
        line = self.program.ask("text " + name) or ""
        _, _, text = line.partition(" =")
        return text if " =" in line else None

    def focus(self):
        return (self.program.ask("focus") or "focus none").split(" ", 1)[1]

    def click(self, name):
        found = wait_for(lambda: self.element(name), f"{name} shows")
        if found:
            click(*centre(found["box"]))
        return found

    def shot(self, path):
        self.program.ask("shot " + path)
        check(png_size(path) == (848, 672), f"{path}: {png_size(path)}, not 848 x 672")


def type_text(text):
    run("xdotool", "type", "--delay", "40", text)


def sign_up(demo, dev, shots, folder):
    env = dict(os.environ, VORLAMEN_APP_DATA_DIR=folder, VORLAMEN_API_URL=dev.url,
               QT_QPA_PLATFORM="xcb")
    program = LineProgram([demo], env=env, answers=True)
    window = Window(program)
    try:
        if not program.expect("ready", 120):
            return
        check(window.root_box("title-bar") == (0, 0, 848, 48),
              f"title-bar at {window.root_box('title-bar')}")
        check(window.root_box("art") == (16, 16, 420, 640), f"art at {window.root_box('art')}")
        card = window.root_box("card")
        check(card is not None and card[0] == 452 and card[2] == 380, f"card at {card}")
        check(wait_for(lambda: window.focus() == "email", "the focus goes to email"),
              f"the focus is in {window.focus()}")

        type_text("a@b")
        wait_for(lambda: window.text("email") == "a@b", "a@b is typed")
        check(not window.element("submit")["enabled"], "submit is off for a@b")
        type_text(".co")
        wait_for(lambda: window.text("email") == "a@b.co", "a@b.co is typed")
        check(window.element("submit")["enabled"], "submit is on for a@b.co")
        run("xdotool", "key", "ctrl+a", "BackSpace")
        type_text(EMAIL)
        wait_for(lambda: window.text("email") == EMAIL, "the e-mail is typed")
        window.shot(os.path.join(shots, "sign-up-email.png"))

        dev.call("DELETE", "_test/requests")
        window.click("submit")
        sent = wait_for(lambda: dev.requests("POST", "/v1/auth/email-codes"),
                        "Send code asks for a code")
        if sent:
            body = json.loads(sent[0]["body"])
            check(list(body) == ["email", "locale"] and body["email"] == EMAIL,
                  f"the code request's body {body}")
        if not wait_for(lambda: window.element("code"), "the code step shows"):
            return
        window.shot(os.path.join(shots, "sign-up-code.png"))

        code = dev.call("GET", "_test/email-code?email=" + EMAIL)["code"]
        check(wait_for(lambda: window.element("code")["focused"], "the code input takes the focus"),
              "the code input has the focus")
        for digit in code[:5]:
            type_text(digit)
        window.focus()  # the five digits have been taken by now
        check(not dev.requests("POST", "/v1/auth/email-codes/check"),
              "five digits check nothing")
        type_text(code[5])
        checked = wait_for(lambda: dev.requests("POST", "/v1/auth/email-codes/check"),
                           "the sixth digit checks the code")
        check(len(checked or []) == 1, f"{len(checked or [])} code checks")
        if not wait_for(lambda: window.element("password"), "the password step shows"):
            return

        window.click("password")
        type_text(PASSWORD)
        window.click("confirmation")
        type_text(PASSWORD)
        window.click("acknowledge")
        check(wait_for(lambda: window.element("submit")["enabled"], "Create account turns on"),
              "Create account is on")
        window.shot(os.path.join(shots, "sign-up-password.png"))

        window.click("submit")
        check(program.expect("event ", 180) == "event AccountCreated", "the root's event")
        check(program.expect("files ") == "files yes", "vault.sqlite and device.json exist")
        check(program.expect("session ") == "session vault", "the session holds the vault")
        created = dev.requests("POST", "/v1/account")
        check(len(created) == 1, f"{len(created)} POST v1/account")
        events = wait_for(lambda: [e for e in dev.requests("POST", "/v1/events")
                                   if json.loads(e["body"]).get("event") == "signed_up"],
                          "signed_up reaches v1/events")
        check(len(events or []) == 1, f"{len(events or [])} signed_up events")
        window.focus()  # everything the click caused has been printed by now
        check(program.seen.count("event AccountCreated") == 1,
              f"AccountCreated {program.seen.count('event AccountCreated')} times")
        program.process.stdin.write("quit\n")
        program.process.stdin.flush()
        check(program.process.wait(timeout=DEADLINE) == 0, "the demo ends with status 0 on quit")
    finally:
        program.close()


def other_screens(demo, dev, shots, folder):
    for language, names in (("en", ["sign-in", "sign-in-errors", "recover-email",
                                     "recover-codes", "recover-waiting", "recover-new-password"]),
                            ("pt-BR", ["pt-BR-sign-in", "pt-BR-sign-in-errors",
                                       "pt-BR-recover-waiting"])):
        env = dict(os.environ, VORLAMEN_APP_DATA_DIR=folder, VORLAMEN_API_URL=dev.url,
                   QT_QPA_PLATFORM="xcb")
        saving = subprocess.run([demo, "--shots", shots, "--lang", language], env=env,
                                check=False, timeout=300)
        check(saving.returncode == 0, f"the {language} screens are saved")
        for name in names:
            path = os.path.join(shots, name + ".png")
            check(png_size(path) == (848, 672), f"{path}: {png_size(path)}, not 848 x 672")


def main():
    demo, server, shots = sys.argv[1:4]
    os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix="vorlamen-auth-window-")
    dev = DevServer(server, root)
    try:
        for name in ("app", "screens"):
            os.makedirs(os.path.join(root, name), mode=0o700)
        sign_up(demo, dev, shots, os.path.join(root, "app"))
        other_screens(demo, dev, shots, os.path.join(root, "screens"))
    finally:
        dev.close()
    if failures:
        sys.exit(1)
    print("authentication window: all checks passed")


if __name__ == "__main__":
    main()
