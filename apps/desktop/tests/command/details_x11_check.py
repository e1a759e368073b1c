#!/usr/bin/python3
"""The details page on a real X server (run under xvfb-run).

Usage: details_x11_check.py DEMO SHOTS

Steps one details_demo process through its states on standard input, saving each as
SHOTS/STATE.png: the weak-password login with its notice, rows, tags, dates and footer in an
opaque window and styled for a translucent one, and the revealed "ab12!?cd" whose plain, digit
and symbol colours are sampled in the row's pixels. Then presses space with xdotool, which the
keymap turns into the page's reveal, and waits for the footer's "Hide". A Visa card follows the
history, then the same card opened before its first upload and read again once on the server,
whose share count must come with no placeholder left beside the icon. Prints every failed
check and exits 1 on any.
"""
import os
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (LineProgram, MoveRequests, WindowManager, check, failures,  # noqa: E402
                       poll, run, wait_for)

STATES = ["login", "translucent", "revealed"]
# The password row of the made-up login (user name, password, website, notes).
PASSWORD_ROW = "field:1"


def drag_window(element):
    wait_for(lambda: element("details-header-row") is not None, "the header row shows")
    row = element("details-header-row")
    before = row[:2]
    # The title's column: labels take no press, so it reaches the row.
    x, y = row[0] + row[2] // 2, row[1] + row[3] - 6
    requests = MoveRequests()
    moved = False
    try:
        for _attempt in range(5):
            asked = requests.seen()
            run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
            if not poll(lambda: requests.seen() > asked, 10):
                run("xdotool", "mouseup", "1")
                continue
            for step in range(1, 11):
                run("xdotool", "mousemove", str(x + 10 * step), str(y + 5 * step))
            run("xdotool", "mouseup", "1")
            moved = bool(poll(lambda: (element("details-header-row") or before)[:2] != before, 5))
            if moved:
                break
    finally:
        requests.close()
    check(moved, "a press on the bare header row moves the window")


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

    # Sharing: the panel with its rows, the level menu, the suggestions and the keep sheet.
    def show(state):
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")

    def shot(state):
        path = os.path.join(shots, state + ".png")
        check(program.ask("shot " + path) == "shot " + path, f"{state} is saved")

    show("share")
    wait_for(lambda: element("share-space") is not None, "share: the space row shows")
    for row in ("share-group:ops", "share-person:ana@example.org", "share-person:bo@example.org",
                "share-invited-e@example.org"):
        check(element(row) is not None, f"share: {row} shows")
    check(text("share") == "Shared with 4", "share: the control counts the grantees")
    check(text("share-level") is None or element("share-level") is not None,
          "share: the level button shows")
    check(element("share-loading") is None, "share: no loading rows once the list is in")
    shot("share")
    show("share-menu")
    wait_for(lambda: element("share-level-option:0") is not None, "share-menu: the menu opens")
    check(element("share-level-option:2") is not None, "share-menu: three levels are offered")
    shot("share-menu")
    show("share-suggestions")
    wait_for(lambda: element("share-suggestions") is not None, "share-suggestions: they show")
    field, box = element("share-input"), element("share-suggestions")
    check(element("share-suggestion:1") is not None, "share-suggestions: two groups match")
    if field and box:
        # The input sits 12 px inside its 40 px frame; the list starts 2 px under the frame.
        check(box[1] >= field[1] + field[3] and box[1] <= field[1] + field[3] + 20,
              "share-suggestions: the list hangs just under the field")
    shot("share-suggestions")
    show("keep")
    wait_for(lambda: element("keep-list") is not None, "keep: the keepers list shows")
    check(element("keep-carla@example.org") is not None, "keep: a keeper row shows")
    check(element("keep-e@example.org") is not None, "keep: an invitation row shows")
    check(text("share") == "Shared with 3", "keep: the control counts keepers and invitations")
    named, plain = element("keep-carla@example.org"), element("keep-dan@example.org")
    check(bool(named and plain and named[3] == 48 and plain[3] == 40),
          "keep: a named keeper's row is 3 rem, an unnamed one's 2.5 rem")
    shot("keep")
    show("keep-menu")
    wait_for(lambda: element("keep-option:1") is not None, "keep-menu: the row menu opens")
    check(text("keep-option:0") == "Can view", "keep-menu: a keeper can view")
    check(text("keep-option:1") == "Remove", "keep-menu: a keeper can be removed")
    shot("keep-menu")

    # The keep confirmations over the sheet, then the history in place of the page.
    show("keep-remove")
    wait_for(lambda: element("keep-dialog") is not None, "keep-remove: the dialog opens")
    check(element("keep-new-code") is not None, "keep-remove: the new-code box shows")
    check(element("keep-password") is not None, "keep-remove: the password field shows")
    check(element("keep-confirm") is not None and element("keep-cancel") is not None,
          "keep-remove: both buttons show")
    shot("keep-remove")
    show("keep-check")
    wait_for(lambda: element("keep-check-code") is not None, "keep-check: the code shows")
    check(element("keep-password") is None, "keep-check: no password is asked for")
    shot("keep-check")
    show("keep-new-code")
    wait_for(lambda: element("keep-password") is not None, "keep-new-code: the field shows")
    check(element("keep-new-code") is None, "keep-new-code: no box")
    shot("keep-new-code")
    show("history")
    wait_for(lambda: element("history-row:4") is not None, "history: five rows show")
    check(element("history-card") is not None, "history: the card shows")
    check(element("history-primary") is not None, "history: the restore button shows")
    check(element("keep-dialog") is None, "history: the page's dialog is gone")
    shot("history")
    # A card: its brand's tile in the header and the brand under the number.
    show("card")
    wait_for(lambda: element("field:2") is not None, "card: the number row shows")
    shot("card")
    # Opened before its first upload and read again once it is on the server: the count comes
    # and no placeholder stays beside the share icon.
    show("card-synced")
    wait_for(lambda: text("share") == "Shared with 4", "card-synced: the control counts the grantees")
    check(element("share-count-loading") is None, "card-synced: no count placeholder stays")
    shot("card-synced")

    # A left press on the bare header row asks the window manager to move the window.
    show("login")
    manager = WindowManager()
    try:
        if check(manager.ready, "openbox manages the screen"):
            drag_window(element)
    finally:
        manager.close()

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
