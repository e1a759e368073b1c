#!/usr/bin/python3
"""The onboarding window walked on a real X server.

Usage: onboarding_window_x11_check.py DEMO

Run under xvfb-run. DEMO (onboarding_window_x11_demo) shows the window a new account gets and
answers questions about its elements. On Welcome, "Get started" and "Open my keyring"; clicking
"Get started" and then "next" walks Extension "1 of 4", Shortcut "2 of 4", the account-key step
"3 of 4" with the focus in its e-mail field, and the recovery step "4 of 4" whose "next" reads
"Finish"; clicking it finishes the onboarding once. On Shortcut, "Change" starts a recording that
shows "+ a key", with Ctrl and Alt in front while xdotool holds them and Ctrl alone once Alt is
released. Prints every failed check and exits 1 on any.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "x11"))
from x11_check import (DEADLINE, LineProgram, centre, check, click, failures, poll, run,  # noqa
                       wait_for, window_ids)


class Window:
    """The demo's window, asked about its elements by object name."""

    def __init__(self, program):
        self.program = program

    def element(self, name):
        """{"box", "enabled", "focused"} of the visible element `name`, or None."""
        words = (self.program.ask("element " + name) or "").split()
        if len(words) != 8:
            return None
        return {"box": tuple(map(int, words[2:6])), "enabled": words[6] == "enabled",
                "focused": words[7] == "focused"}

    def texts(self, name):
        """The texts shown inside `name`, in order, or None while it is not shown."""
        line = self.program.ask("text " + name) or ""
        _, marker, text = line.partition(" =")
        return text.split("|") if marker else None

    def caps(self):
        """The key caps the Shortcut step draws and its trailing text, or None elsewhere."""
        line = self.program.ask("caps") or ""
        _, marker, text = line.partition(" =")
        return text.split("|") if marker else None

    def click(self, name):
        found = wait_for(lambda: self.element(name), f"{name} shows")
        if found:
            click(*centre(found["box"]))
        return found


def keys(*names):
    run("xdotool", "key", "--delay", "60", *names)


def walk(window, program):
    check(wait_for(lambda: window.texts("start") == ["Get started"], "Welcome shows"),
          f"start reads {window.texts('start')}")
    check(window.texts("go-to-vault") == ["Open my keyring"],
          f"go-to-vault reads {window.texts('go-to-vault')}")
    window.click("start")
    for number, what in enumerate(["Extension", "Shortcut", "the account key", "the recovery"],
                                  start=1):
        counter = f"{number} of 4"
        check(wait_for(lambda: counter in (window.texts("progress") or []),
                       f"{what} shows {counter}"), f"{what}: progress {window.texts('progress')}")
        if number == 2:
            record_shortcut(window)
        if number == 3:
            check(wait_for(lambda: (window.element("secret-key-field") or {}).get("focused"),
                           "the account key's e-mail field has the focus"),
                  "no focus in secret-key-field")
        if number == 4:
            check(window.texts("next") == ["Finish"], f"next reads {window.texts('next')}")
        window.click("next")
    check(program.expect("event finished") is not None, "Finish finished the onboarding")
    program.process.stdin.write("quit\n")
    program.process.stdin.flush()
    try:
        program.process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        pass


def record_shortcut(window):
    """Change starts the recording, with no key caps yet and "+ a key"; held modifiers show as
    caps while they are down, and a release takes its cap away."""
    if not window.click("change-shortcut"):
        return
    check(wait_for(lambda: window.element("shortcut-recording"), "the recording shows"),
          "no shortcut-recording")
    check(window.caps() == ["+ a key"], f"recording: {window.caps()}")
    run("xdotool", "keydown", "ctrl", "keydown", "alt")
    check(poll(lambda: window.caps() == ["Ctrl", "Alt", "+ a key"]),
          f"holding Ctrl and Alt: {window.caps()}")
    run("xdotool", "keyup", "alt")
    check(poll(lambda: window.caps() == ["Ctrl", "+ a key"]),
          f"after releasing Alt: {window.caps()}")
    run("xdotool", "keyup", "ctrl")


def main():
    demo = sys.argv[1]
    program = LineProgram([demo], env=dict(os.environ, QT_QPA_PLATFORM="xcb"), answers=True)
    try:
        if program.expect("ready", 120):
            window = Window(program)
            found = window_ids()[:1]
            if found:
                run("xdotool", "windowfocus", "--sync", found[0])
            walk(window, program)
    finally:
        status = program.close()
    check(status == 0, f"the demo ended with status {status}")
    if failures:
        sys.exit(1)
    print("onboarding window: all checks passed")


if __name__ == "__main__":
    main()
