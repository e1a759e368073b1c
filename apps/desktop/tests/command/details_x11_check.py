#!/usr/bin/python3
"""The details page on a real X server (run under xvfb-run).

Usage: details_x11_check.py DEMO SHOTS

Steps one details_demo process through its states on standard input, saving each as
SHOTS/STATE.png: the weak-password login with its notice, rows, tags, dates and footer in an
opaque window and styled for a translucent one, and the revealed "ab12!?cd" whose plain, digit
and symbol colours are sampled in the row's pixels. Then presses space with xdotool, which the
keymap turns into the page's reveal, and waits for the footer's "Hide". Prints every failed
check and exits 1 on any.
"""
import os
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import LineProgram, check, failures, run, wait_for  # noqa: E402

STATES = ["login", "translucent", "revealed"]
# The password row of the made-up login (user name, password, website, notes).
PASSWORD_ROW = "field:1"


def main():
    demo, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    program = LineProgram([demo], answers=True)

    element = program.element
    text = program.text

    def count(name, colour):
        words = (program.ask(f"count {name} {colour}") or "").split()
        return int(words[2]) if len(words) == 3 and words[2].isdigit() else 0

    def footer():
        words = (program.ask("footer") or "").split()[1:]
        return dict(word.split("=", 1) for word in words if "=" in word)

    wait_for(lambda: element(PASSWORD_ROW), "the password row shows")
    colours = (program.ask("colors") or "").split()[1:]
    check(len(colours) == 3, "the demo names the revealed runs' colours")
    plain, digit, symbol = (colours + ["#000000"] * 3)[:3]
    for state in STATES:
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        path = os.path.join(shots, state + ".png")
        check(program.ask("shot " + path) == "shot " + path, f"{state} is saved")
        check(text("details-title") == "Bank", f"{state}: the header shows the title")
        check(element("notice:0") is not None, f"{state}: the weak-password notice shows")
        check(element("notice-link:0") is not None, f"{state}: the notice links its change")
        for row in range(4):
            check(element(f"field:{row}") is not None, f"{state}: row {row} shows")
        check(element("tag:0") is not None and element("tag:1") is not None,
              f"{state}: both tags show")
        check(bool(text("dates")), f"{state}: the dates show")
        buttons = footer()
        check(list(buttons)[:1] == ["copy"], f"{state}: the footer starts with copy")
        check("actions" in buttons, f"{state}: the footer offers more actions")
        if state == "revealed":
            check(buttons.get("reveal") == "Hide", "revealed: the footer offers to hide")
            check(count(PASSWORD_ROW, digit) > 0, f"revealed: the digits are drawn in {digit}")
            check(count(PASSWORD_ROW, symbol) > 0, f"revealed: the symbols are drawn in {symbol}")
            check(count(PASSWORD_ROW, plain) > 0, f"revealed: the letters are drawn in {plain}")
        else:
            check(buttons.get("reveal") == "Reveal", f"{state}: the footer offers to reveal")
            check(count(PASSWORD_ROW, symbol) == 0, f"{state}: the hidden password has no symbols")

    # The keyboard: space reaches the page through the keymap.
    program.ask("state login")
    wait_for(lambda: footer().get("reveal") == "Reveal", "the login shows again")
    run("xdotool", "key", "space")
    wait_for(lambda: footer().get("reveal") == "Hide", "space reveals the password")
    wait_for(lambda: count(PASSWORD_ROW, digit) > 0, "the revealed digits are drawn")
    program.ask("shot " + os.path.join(shots, "revealed-by-key.png"))

    program.process.stdin.write("quit\n")
    program.process.stdin.flush()
    wait_for(lambda: program.process.poll() is not None, "the demo quits")
    status = program.close()
    check(status == 0, f"the demo ends cleanly (status {status})")
    if failures:
        sys.exit(1)
    print("details page on X11: all checks passed")


if __name__ == "__main__":
    main()
