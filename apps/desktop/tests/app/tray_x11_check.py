#!/usr/bin/python3
"""Checks the tray icon under an XEmbed tray (run under xvfb-run).

Usage: tray_x11_check.py DEMO

Starts trayer in a private D-Bus session (no StatusNotifier host on it, so Qt docks its icon in
trayer), then the demo. A left click on the icon shows the application (the demo opens its first
window and no menu); once the demo hid the application on request ("hide"), the icon is still
docked and a left click shows the application again; a right click opens the tray menu. With VORLAMEN_SCREENSHOTS set, a
screenshot of the open menu goes there. Prints every failed check and exits 1 on any.
"""
import os
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (LineProgram, Trayer, centre, check, click, failures, poll, run,  # noqa
                       save_still_screen, wait_for)


def main():
    demo = sys.argv[1]
    trayer = Trayer()
    program = None
    try:
        if not trayer.ready:
            return
        program = LineProgram([demo], env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                              answers=True)
        if not wait_for(lambda: program.saw("tray shown") or program.saw("no tray"),
                        "the demo starts"):
            return
        if not check(program.saw("tray shown"),
                     "the tray icon shows under trayer: %s" % program.seen):
            return
        icon = wait_for(trayer.docked_icon, "the icon docks")
        if not icon:
            return
        x, y = centre(icon)
        click(x, y, 1)
        wait_for(lambda: program.saw("first window"), "a left click shows the application")
        wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Vorlamen$").strip(),
                 "the window is mapped")
        check(not program.saw("menu shown"), "a left click opens no menu")
        # The application hidden (as after a copy) leaves its icon docked in the tray, where a
        # left click brings it back.
        check(program.ask("hide") == "hide done", "the demo hides the application")
        wait_for(lambda: not run("xdotool", "search", "--onlyvisible", "--name",
                                 "^Vorlamen$").strip(), "the application hides")
        check(trayer.docked_icon() == icon, "the icon stays docked while the application hides")
        program.seen.clear()
        for _ in range(3):
            # A click the icon missed while the application was going is given again.
            click(x, y, 1)
            if poll(lambda: program.saw("first window"), 20):
                break
        check(program.saw("first window"), "a left click shows it again")
        click(x, y, 3)
        wait_for(lambda: program.saw("menu shown"), "a right click opens the menu")
        shots = os.environ.get("VORLAMEN_SCREENSHOTS")
        if shots:  # the picture is no check
            save_still_screen(os.path.join(shots, "tray_menu.png"))
        run("xdotool", "key", "Escape")
    finally:
        if program is not None:
            program.close()
        trayer.close()


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
