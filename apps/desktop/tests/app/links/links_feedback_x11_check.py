#!/usr/bin/python3
"""Links the desktop opens with the running program, and its feedback window, on a real X server
under openbox, against the dev server.

Usage: links_feedback_x11_check.py PROGRAM DEV_SERVER AUTH_DEMO SHOTS

Run under xvfb-run in a session bus with an unlocked Secret Service. HOME and the XDG folders
are scratch folders of this run. AUTH_DEMO signs an account up on the data folder; PROGRAM (the
program as `vorlamen` is built, answering about its windows' elements) opens its command window
locked and the master password unlocks it. Once the program has registered its link handler,
`xdg-open 'vorlamen://settings/devices'` opens the settings window on the devices page; an
"otpauth:" link opened the same way makes the command window ask which login gets the waiting
code; the app menu's "Send feedback" opens the feedback window, whose "send" stays inactive
until text is typed, and sending shows "Feedback sent" once the dev server has the trimmed text,
the version and the operating system. Screenshots of each screen go to SHOTS. Every wait is for
a condition. Prints every failed check and exits 1 on any.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the shared modules are imported from the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "x11"))
sys.path.insert(0, os.path.join(here, "..", "startup"))
from x11_check import (DEADLINE, LineProgram, WindowManager, centre, check, click,  # noqa
                       failures, poll, run, save_still_screen, window_ids)
from first_window_x11_check import (PASSWORD, DevServer, Window, demo_account, load,  # noqa
                                    type_text)

SETTINGS_LINK = "vorlamen://settings/devices"
CODE_LINK = "otpauth://totp/Shop:ana@example.test?secret=JBSWY3DPEHPK3PXP"
# The app menu's rows in order: settings, the extension, transfer, feedback.
FEEDBACK_ROW = "app-menu-items:3"


began = time.monotonic()


def note(what):
    """A line of progress, so that a walk that runs out of time shows where it was."""
    print(f"links and feedback: {time.monotonic() - began:5.1f} s: {what}", flush=True)


def wait(predicate, what, seconds=DEADLINE):
    value = poll(predicate, seconds * load())
    check(value, what)
    return value


def scratch_env(root, dev):
    """The program's environment: a data folder, HOME and XDG folders of this run's own."""
    folders = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data",
               "XDG_CACHE_HOME": "cache", "XDG_STATE_HOME": "state",
               "VORLAMEN_APP_DATA_DIR": "app"}
    env = dict(os.environ, VORLAMEN_API_URL=dev.url, VORLAMEN_LANG="en", QT_QPA_PLATFORM="xcb",
               XDG_SESSION_TYPE="x11")
    for name, folder in folders.items():
        env[name] = os.path.join(root, folder)
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    return env


def handler_registered(env):
    entry = os.path.join(env["XDG_DATA_HOME"], "applications", "com.dunmorvel.vorlamen.desktop")
    defaults = os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list")
    if not os.path.exists(entry) or not os.path.exists(defaults):
        return False
    with open(defaults, encoding="utf-8") as text:
        listed = text.read()
    return all(f"x-scheme-handler/{scheme}=com.dunmorvel.vorlamen.desktop" in listed
               for scheme in ("vorlamen", "otpauth", "otpauth-migration"))


def open_link(env, link):
    note(f"xdg-open {link}")
    status = subprocess.run(["xdg-open", link], env=env, timeout=DEADLINE * load()).returncode
    check(status == 0, f"xdg-open {link} ended with status {status}")


def shot(shots, name):
    note(name)
    check(save_still_screen(os.path.join(shots, name + ".png")), f"{name} is saved")


def unlock(window):
    """Types the master password into the locked command window; true once it is unlocked."""
    if not wait(lambda: window.element("command-window"), "the command window opens"):
        return False
    check(window.element("search") is None, "the locked command window shows the search")
    ids = window_ids()
    if ids:
        run("xdotool", "windowactivate", "--sync", ids[0])
    type_text(PASSWORD)
    run("xdotool", "key", "Return")
    return wait(lambda: window.element("search"), "the unlock shows the search")


def links(env, window, shots):
    if not wait(lambda: handler_registered(env), "the link handler is registered"):
        return
    open_link(env, SETTINGS_LINK)
    wait(lambda: window.element("this-device"), "a settings link opens the devices page")
    check(wait(lambda: window.text("page-title") == "Devices", "the page title"),
          f"the settings page is titled {window.text('page-title')!r}")
    shot(shots, "settings-devices")

    open_link(env, CODE_LINK)
    asked = "Which login gets the Shop code?"
    wait(lambda: window.text("placeholder") == asked,
         "a code link makes the command window ask for its login")
    shot(shots, "code-link-waiting")


def point_and_click(window, name):
    """Rests the pointer on `name`, then clicks it, as a person does: a menu row is built again
    when the pointer enters it, so a click arriving with the move would press a row that goes.
    The program's answer about the row comes once it has handled the move."""
    found = wait(lambda: window.element(name), f"{name} shows")
    if not found:
        return False
    run("xdotool", "mousemove", *map(str, centre(found["box"])))
    found = window.element(name)
    if not check(found, f"{name} stays under the pointer"):
        return False
    click(*centre(found["box"]))
    return True


def feedback(window, dev, shots):
    if not window.click("app-menu") or not wait(lambda: window.element(FEEDBACK_ROW),
                                                "the app menu opens"):
        return
    shot(shots, "app-menu")
    if not point_and_click(window, FEEDBACK_ROW):
        return
    send = wait(lambda: window.element("send"), "the feedback window opens")
    if not send:
        return
    check(not send["enabled"], "send is active without text")
    check(wait(lambda: (window.element("message") or {}).get("focused"),
               "the message has the focus"), "the message input takes the focus")
    shot(shots, "feedback-empty")
    type_text("  hello ")
    check(wait(lambda: (window.element("send") or {}).get("enabled"), "send becomes active"),
          "typed text makes send active")
    window.click("send")
    wait(lambda: window.text("title") == "Feedback sent", "the window says Feedback sent")
    sent = dev.requests("POST", "/v1/feedback")
    body = json.loads(sent[-1]["body"]) if sent else {}
    check(body.get("description") == "hello", f"the trimmed text reaches the server: {body}")
    check(body.get("appVersion") == "0.9.0", f"the version reaches the server: {body}")
    os_text = body.get("os", "")
    check(os_text.startswith("linux") and os_text.endswith(" (x86_64)"),
          f"the operating system reaches the server: {os_text!r}")
    shot(shots, "feedback-sent")


def main():
    program_path, server, auth_demo, shots = sys.argv[1:5]
    os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix="vorlamen-links-feedback-")
    wm = WindowManager()
    if not wm.ready:
        sys.exit(1)
    dev = DevServer(server, root)
    env = scratch_env(root, dev)
    program = None
    try:
        demo_account(auth_demo, dev, env["VORLAMEN_APP_DATA_DIR"])
        if failures:
            return
        note("the program starts")
        program = LineProgram([program_path], env=env, answers=True)
        window = Window(program)
        if not program.expect("ready", DEADLINE * load()) or not unlock(window):
            return
        shot(shots, "unlocked")
        links(env, window, shots)
        feedback(window, dev, shots)
    finally:
        if program is not None:
            program.process.send_signal(signal.SIGINT)
            try:
                status = program.process.wait(timeout=DEADLINE * load())
            except subprocess.TimeoutExpired:
                status = program.close()
            check(status == 0, f"the program ended with status {status} on SIGINT")
        dev.close()
        wm.close()
        if failures:
            sys.exit(1)
        print("links and feedback: all checks passed")


if __name__ == "__main__":
    main()
