#!/usr/bin/python3
"""The command window's list on a real X server (run under xvfb-run).

Usage: command_list_x11_check.py DEMO SHOTS

Walks command_list_demo through its states in one process, saving each as SHOTS/STATE.png and
sampling the selected row's highlight, a code ring and the warning text, the colours of icons
fetched from loopback sites in their rows, and the strip under the list (the app menu, the
entry's buttons, Open, Restore, the bulk bar's count); then the app, item and bulk menus and the
delete-for-good dialog, the app menu's Learn more under the pointer (opening at once, closing
after the rest on Send feedback); then types with xdotool:
the placeholder and filter hint, "mail #wo" opening "tag-picker" with the rows "# work" 3,
"# Wohnung" 2 and "# World" 1, hidden while the scope menu is open, whose "work" row, clicked,
leaves "mail " and the chip "tag-filter:work" with the tooltip "Remove the “work” filter" on its
clear button, BackSpace in the empty field removing it, the same by Up and Down wrapping round
the rows and Enter, "$wi" picking the Wi-Fi chip in #6CCFF6 and "#wo" a second tag, and
BackSpace taking the newest tag, the older and then the kind; then ctrl+n opening the new-item
picker, Down Down highlighting Card, Escape closing it; then a new login by the keys with a
generated password and its options, the question before leaving it and its save, and the item
form of a card, a person, a company, Wi-Fi without a password, a note with custom fields, the
hashtag list and three items at once, each saved once its rows show; a stored login's actions
and kinds lists by the keys and the question before a change of kind, and a new login's save-in
list chosen by clicks. Before all of that, the lists under the form's inputs: the country list
opened by its button (English and Portuguese, narrowed by typing, closed by Escape), the e-mail
list under the user name (Up then Enter picks the last address) and the address list under line
1 with its footer (Down then Enter fills the city and postal code).
The notices: the recovery banner over two received items, the received banner whose cross
brings the older item, the three bars and See invitation opening the spaces page. The move view
walked by "2", "4", "Left", "Up", "Return" and "Escape", and Enter on "Create a space".
Then the generator and the security review: their states saved, Enter in the generator copying
a 20-character password that xclip reads with "x-kde-passwordManagerHint" "secret", and the
generator closing and the application hiding. Last the spare-keys card: both keys kept by
nobody, its invite part asking for a key when none is ticked and closing on a backdrop press, and
one of two invitations waiting for an address without an account; then ctrl+p pinning and
unpinning the window, read back with xprop, the pin filled only while pinned. Between them, a
new login and a new Wi-Fi item saved from another input, whose first paint must draw the
password row whole, and a menu of another window opened and closed over the list with the
focus lost and back, after which the strip's band must be drawn as before. Prints every failed
check and exits 1 on any.
"""
import os
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (LineProgram, centre, check, click, failures, run,  # noqa: E402
                       save_still_screen, wait_for, window_ids, window_property)

STATES = ["home", "site-icons", "notices", "recovery-banner", "received-banner", "notice-bars", "move", "move-none",
          "scope-open", "search", "picker", "chips", "trash", "trash-empty", "archive-empty",
          "shared-empty", "first-pull", "codes", "page-request", "code-link", "empty",
          "no-results", "bulk", "generator", "generator-easy", "generator-pinned", "generator-none",
          "security", "security-ignored", "security-empty"]


def rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def near(a, b, slack=6):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def main():
    demo, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    program = LineProgram([demo], answers=True)

    element = program.element
    text = program.text

    def pixel(x, y):
        line = program.ask(f"pixel {x} {y}")
        return rgb(line.split()[-1]) if line and line.split()[-1].startswith("#") else None

    def row_box(n):
        words = (program.ask(f"row {n}") or "").split()
        return None if len(words) < 6 or words[2] == "none" else tuple(map(int, words[2:6]))

    wait_for(lambda: element("search"), "the search field shows")
    # First, while the window is fresh: the lists under the form's inputs, each opened as a
    # person would, a click then keys.
    def input_of(field):
        return "input:%d" % (1 | field << 8)

    def open_list(state, field, keys, ready, what):
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        wait_for(lambda: element(input_of(field)), f"the {state} form shows its input")
        if field is not None and keys:
            click(*centre(element(input_of(field))))
            run("xdotool", "type", "--delay", "30", keys)
        wait_for(ready, what)
        program.ask("shot " + os.path.join(shots, state + ".png"))

    for state in ("form-person", "form-person-pt"):
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        wait_for(lambda: element("phone-country"), "the phone shows its country button")
        click(*centre(element("phone-country")))
        wait_for(lambda: element("phone-countries"), "the button opens the country list")
        program.ask("shot " + os.path.join(shots, state.replace("person", "picker") + ".png"))
        run("xdotool", "type", "--delay", "30", "portug")
        wait_for(lambda: element("phone-country-option:0")
                 and element("phone-country-option:1") is None, "portug lists Portugal alone")
        run("xdotool", "key", "Escape")
        wait_for(lambda: element("phone-countries") is None, "Escape closes the country list")
    check(program.ask("state form-person-pt") == "state form-person-pt", "the pt form again")
    click(*centre(element("phone-country")))
    wait_for(lambda: element("phone-countries"), "the pt country list opens")
    run("xdotool", "type", "--delay", "30", "sao")
    wait_for(lambda: element("phone-country-option:1")
             and element("phone-country-option:12") is None, "sao lists the São names")
    program.ask("shot " + os.path.join(shots, "form-picker-sao-pt.png"))
    run("xdotool", "key", "Escape")
    open_list("form-emails", 0, "ana",
              lambda: element("email-suggestions") and element("email-suggestion:1")
              and element("email-suggestion:2") is None,
              "ana offers the two addresses that begin with it")
    run("xdotool", "key", "Up")
    program.ask("shot " + os.path.join(shots, "form-emails-up.png"))
    run("xdotool", "key", "Return")
    wait_for(lambda: text(input_of(0)) == "ana.lima@work.example" and
             element("email-suggestions") is None, "Enter after Up picks the last address")
    open_list("form-places", 17, "Rua A",
              lambda: element("address-suggestions") and element("address-suggestion:2"),
              "four characters of a street list its places with the footer")
    run("xdotool", "key", "Down", "Return")
    wait_for(lambda: text(input_of(19)) == "São Paulo" and text(input_of(21)) == "01304-001",
             "a pick fills the city and the postal code")
    program.ask("shot " + os.path.join(shots, "form-places-filled.png"))

    for state in STATES:
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        path = os.path.join(shots, state + ".png")
        check(program.ask("shot " + path) == "shot " + path, f"{state} is saved")
        if state == "home":
            # The selected first row takes the highlight colour at its left edge.
            box = row_box(0)
            if check(box is not None, "the home list has a first row"):
                x, y, width, height = box
                check(near(pixel(x + 6, y + height // 2) or (0, 0, 0), rgb("#2F2C2A")),
                      "the selected row is highlighted #2F2C2A")
        # The strip under the list: the app menu always, then what the selected row offers.
        if not state.startswith(("generator", "security", "move")):
            check(element("app-menu") is not None, f"{state}: the strip offers the app menu")
        if state in ("home", "search"):
            check(element("fill") is not None and element("details") is not None,
                  f"{state}: the selected entry offers its main action and Details")
        if state == "empty":
            check(element("run-action") is not None and element("fill") is None,
                  "without entries the selected quick action offers Open")
        if state == "trash":
            check(element("restore") is not None, "the trash offers Restore")
        if state == "bulk":
            check(text("selected-count") == "2 selected", "the bulk bar counts two")
            check(element("trash-many") is not None and element("fill") is None,
                  "the bulk bar replaces the entry's buttons")
        if state in ("home", "scope-open"):
            scope = element("scope")
            if check(scope is not None, "the scope button shows"):
                # Near its left edge, inside the rounded box; the window's own colour when closed.
                x, y, width, height = scope
                inside = pixel(x + 12, y + 3)
                outside = pixel(x + width // 2, y - 6)
                if state == "home":
                    closed_scope = inside
                else:
                    check(inside is not None and inside != closed_scope and inside != outside,
                          "the scope button is muted while its menu is open")
        if state == "site-icons":
            # Each fetched icon fills its row's tile: the sites' colours at the tiles' centres
            # (1.75 rem tiles 0.75 rem in from the row's left edge), whatever order the rows take.
            wanted = {"bank": rgb("#C81E28"), "mail": rgb("#1E5AD2"), "shop": rgb("#14A046"),
                      "forum": rgb("#F09614")}
            seen = set()
            for n in range(12):
                box = row_box(n)
                if box is None:
                    continue
                x, y, width, height = box
                colour = pixel(x + 12 + 14, y + height // 2)
                for name, want in wanted.items():
                    if colour is not None and near(colour, want, 10):
                        seen.add(name)
            for name in wanted:
                check(name in seen, f"the {name} site's fetched icon shows in its row")
        if state == "notices":
            # One bar for the first of two invitations, the rows below its block.
            bar = element("home-notice0")
            first = row_box(0)
            if check(bar is not None and first is not None, "the invitation bar shows over rows"):
                check(first[1] >= bar[1] + bar[3], "the first row lies below the notice block")
            check(text("home-notice0-text") == "bea@example.com invited you to Família.",
                  "the bar names the inviter and the first space")
            check(element("home-notice1") is None, "a second invitation adds no bar")
        if state == "recovery-banner":
            # The recovery wins over the two received items; its date is a local day ahead.
            check(element("recovery-notice") is not None and element("received-notice") is None,
                  "only the recovery banner shows")
            check(text("recovery-notice-title") == "A recovery of your account was started",
                  "the banner says a recovery was started")
            check((text("recovery-notice-detail") or "").startswith(
                "If it wasn't you, cancel it now. Otherwise it can be finished from tomorrow, "),
                  "the recovery can be finished from tomorrow")
            banner, strip = element("recovery-notice"), element("details")
            if check(banner is not None and strip is not None, "the banner and the strip show"):
                check(banner[1] + banner[3] <= strip[1], "the banner lies above the row actions")
        if state == "received-banner":
            check(text("received-notice-title") == "ana@example.org shared an item with you",
                  "the banner names the sharer")
            check(text("received-notice-detail") == "Home Wi-Fi · Can edit",
                  "the newest item and its level")
        if state == "notice-bars":
            check(text("home-notice0-text") == "bo@example.org invited you to Family.",
                  "the invitation's bar comes first")
            check(text("home-notice1-text") == "Ana Maria Souza asked you to keep a spare key.",
                  "the keeping request's bar is the second")
            check(element("home-notice-agree1") is not None and
                  element("home-notice-decline1") is not None, "a request offers both answers")
            check(element("home-notice-agree2") is None and element("home-notice-decline2") is not None,
                  "an agreed request offers Decline alone")
            block, last = element("home-notices"), element("home-notice2")
            if check(block is not None and last is not None, "the notice block shows its bars"):
                # Clicks reach a bar only inside the block's box.
                check(block[1] + block[3] >= last[1] + last[3], "the block covers its last bar")
        if state == "move":
            check(text("move-present-name") == "My items" and element("move-present-tag") is not None,
                  "the move view says where the item is")
            check(text("move-description") ==
                  "Everyone in Family will see this item. You can limit it later in Share.",
                  "the first target's description")
            check(element("move-space:0") is not None and element("move-space:2") is None,
                  "Family and Work are the targets")
        if state == "move-none":
            check(text("move-no-space-title") == "You don't have a space yet",
                  "without a space the view says so")
            check(element("create-space") is not None, "and offers to create one")
        if state == "first-pull":
            check(element("rows") is not None, "the list shows while the first pull runs")
        if state == "generator":
            check(text("generator-status") == "Very strong", "the new password is very strong")
            check(text("generator-length-value") == "20", "the length reads 20")
        if state == "generator-pinned":
            check(text("generator-status") == "Copied", "a pinned copy shows Copied")
        if state == "generator-none":
            check(element("generator-note") is not None, "the no-characters note shows")
        if state == "security":
            check(text("security-count") == "4 items to review", "four items to review")
            check(element("security-rows") is not None, "the review shows its rows")
            check(element("security-bar") is not None, "the action bar shows for the first row")
        if state == "security-ignored":
            check(text("security-count") == "3 items to review", "three items left to review")
            check(text("security-ignore-label") == "Show again", "an ignored row offers Show again")
        if state == "security-empty":
            check(element("security-empty") is not None, "the empty review says so")
            check(element("security-bar") is None, "no action bar without alerts")

    # The banners' and the bars' buttons, clicked.
    program.ask("state received-banner")
    cross = wait_for(lambda: element("received-dismiss"), "the received banner's cross shows")
    if cross:
        click(*centre(cross))
    wait_for(lambda: text("received-notice-detail") == "Bank · Can view",
             "dismissed, the older received item shows")
    program.ask("state notice-bars")
    link = wait_for(lambda: element("home-notice-link0"), "See invitation shows")
    if link:
        click(*centre(link))
    wait_for(lambda: program.ask("opened") == "opened spaces", "See invitation opens the spaces page")
    program.ask("shot " + os.path.join(shots, "notice-bars-clicked.png"))

    # The move view by the keys: a digit asks, Left goes back, Up wraps, Enter asks and moves;
    # Escape, and Left while choosing, close it.
    program.ask("state move")
    wait_for(lambda: element("move-to-space"), "the move view shows")
    run("xdotool", "key", "2")
    wait_for(lambda: text("move-confirm-title") == "Move to Work?", "2 asks to move to Work")
    program.ask("shot " + os.path.join(shots, "move-confirm.png"))
    run("xdotool", "key", "4")
    check(text("move-confirm-title") == "Move to Work?", "a digit while asking changes nothing")
    run("xdotool", "key", "Left")
    wait_for(lambda: element("move-confirmation") is None, "Left goes back to choosing")
    check(element("move-to-space") is not None, "Left while asking keeps the view")
    # Back on Work, the second row; 4 is above the count.
    run("xdotool", "key", "4")
    run("xdotool", "key", "Up")
    wait_for(lambda: (text("move-description") or "").startswith("Everyone in Family "),
             "Up selects Family, and 4 above the count chose nothing")
    check(element("move-confirmation") is None, "4 above the count asks nothing")
    run("xdotool", "key", "Up")
    wait_for(lambda: (text("move-description") or "").startswith("Everyone in Work "),
             "Up on the first row wraps to Work")
    run("xdotool", "key", "Return")
    wait_for(lambda: text("move-confirm-title") == "Move to Work?", "Enter asks to move to Work")
    run("xdotool", "key", "Return")
    wait_for(lambda: program.ask("moved") == "moved Work", "Enter again moves the item to Work")
    program.ask("state move")
    wait_for(lambda: element("move-to-space"), "the move view shows again")
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("move-to-space") is None, "Escape closes the move view")
    wait_for(lambda: element("search"), "the list shows again under it")
    program.ask("state move")
    wait_for(lambda: element("move-to-space"), "the move view shows once more")
    run("xdotool", "key", "Left")
    wait_for(lambda: element("move-to-space") is None, "Left while choosing closes the view")
    program.ask("state move-none")
    wait_for(lambda: element("create-space"), "the view without a space shows")
    run("xdotool", "key", "Return")
    wait_for(lambda: program.ask("opened") == "opened spaces", "Enter opens the spaces settings")
    check(element("move-to-space") is not None, "the view stays open")
    # The menus and the delete-for-good dialog, each saved to be looked at.
    menus = [
        ("app-menu", lambda: element("app-menu-items:5"), "the app menu shows down to Lock"),
        ("learn-more", lambda: element("learn-more-menu-items:2"), "Learn more shows About"),
        ("item-menu", lambda: element("item-menu-items:0"), "the item menu shows its rows"),
        ("item-menu-inert", lambda: element("item-menu-items:0"),
         "the item menu of an item only managers move shows its rows"),
        ("scope-spaces", lambda: element("scope-menu-items:0"),
         "the scope menu with five long-named spaces shows its rows"),
        ("bulk-menu", lambda: element("many-menu-items:0"), "the bulk menu shows its rows"),
        ("purge", lambda: element("purge-confirm"), "the delete-for-good dialog shows"),
    ]
    for state, ready, what in menus:
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        wait_for(ready, what)
        program.ask("shot " + os.path.join(shots, state + ".png"))
        if state != "purge":
            box, layer = element("command-menu"), element("command-menu-layer")
            check(box is not None and layer is not None and box[1] >= layer[1] and
                  box[1] + box[3] <= layer[1] + layer[3], f"{state}: the menu fits the window")
    dialog = element("dialog-panel")
    check(dialog is not None and dialog[2] == 400, "the delete-for-good dialog is 400 px wide")

    # The app menu under the pointer: Learn more opens its submenu at once; resting on Send
    # feedback closes it once the switch delay has passed.
    program.ask("state app-menu")
    learn_more = wait_for(lambda: element("app-menu-items:4"), "the app menu shows Learn more")
    if learn_more:
        run("xdotool", "mousemove", *map(str, centre(learn_more)))
        wait_for(lambda: element("learn-more-menu-items:0"), "hovering Learn more opens it")
        feedback = element("app-menu-items:3")
        if check(feedback is not None, "the app menu shows Send feedback beside the submenu"):
            run("xdotool", "mousemove", *map(str, centre(feedback)))
            wait_for(lambda: element("learn-more-menu-items:0") is None,
                     "resting on Send feedback closes the submenu")
            check(element("app-menu-items:3") is not None, "the app menu stays open")

            def left_colour(box):
                return pixel(box[0] + 6, box[1] + box[3] // 2) if box else None

            first = element("app-menu-items:0")
            wait_for(lambda: first is not None and left_colour(element("app-menu-items:3"))
                     not in (None, left_colour(first)),
                     "the row the pointer rests on keeps its highlight")
        program.ask("shot " + os.path.join(shots, "app-menu-hover.png"))
        run("xdotool", "mousemove", "0", "0")

    # The generator's copy, read back from the X clipboard.
    program.ask("state generator")
    wait_for(lambda: element("generator-password"), "the generator shows")
    run("xdotool", "key", "Return")
    wait_for(lambda: element("generator") is None, "copying closes the generator")
    copied = run("xclip", "-o", "-selection", "clipboard")
    check(len(copied or "") == 20, "xclip reads the 20-character password")
    hint = run("xclip", "-o", "-selection", "clipboard", "-t", "x-kde-passwordManagerHint")
    check((hint or "").strip("\0") == "secret", "the copy is marked as a secret")
    wait_for(lambda: element("search") is None, "the copied toast hides the application")

    # Typing: the placeholder and hint, then the tag picker.
    program.ask("state home")
    check(text("placeholder") == "Search passwords, cards…", "the placeholder asks for a search")
    check(element("filter-hint") is not None, "the filter hint shows")
    run("xdotool", "type", "--delay", "20", "mail #wo")
    wait_for(lambda: text("search") == "mail #wo", "the search field takes the typed text")
    wait_for(lambda: element("tag-picker"), "the tag picker opens")
    check(element("tag-picker")[3] > 100, "the picker shows its rows")

    def picker_rows(picker):
        # Each row's label and count, as the row shows them side by side.
        rows = []
        while len(rows) < 8 and element(f"{picker}:{len(rows)}") is not None:
            rows.append(tuple((text(f"{picker}:{len(rows)}") or "").split("\t")))
        return rows

    wait_for(lambda: picker_rows("tag-picker") ==
             [("# work", "3"), ("# Wohnung", "2"), ("# World", "1")],
             "the tag picker lists # work 3, # Wohnung 2 and # World 1, the most used first")
    program.ask("shot " + os.path.join(shots, "picker-typed.png"))
    # A command menu over the search takes the picker away while it is open; closed, the picker
    # is back for the same text.
    scope = element("scope")
    if check(scope is not None, "the scope button shows beside the picker"):
        click(*centre(scope))
    wait_for(lambda: element("scope-menu-items:0"), "the scope button opens its menu")
    wait_for(lambda: element("tag-picker") is None, "the picker hides while a menu is open")
    program.ask("shot " + os.path.join(shots, "picker-under-menu.png"))
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("scope-menu-items:0") is None, "Escape closes the scope menu")
    wait_for(lambda: element("tag-picker:2"), "the picker shows again once the menu is closed")
    check(text("search") == "mail #wo", "the menu left the text as it was")
    row = wait_for(lambda: element("tag-picker:0"), "the picker's work row shows")
    if row:
        click(*centre(row))
    wait_for(lambda: text("search") == "mail ", "picking leaves the words before the tag")
    wait_for(lambda: element("tag-filter:work"), "the work chip shows")
    check(element("tag-picker") is None, "the picker closes")
    check(element("filter-hint") is None, "a chip hides the filter hint")
    # The chip's clear button under the pointer names what it removes.
    clear = element("clear-tag:work")
    if check(clear is not None, "the work chip shows its clear button"):
        run("xdotool", "mousemove", *map(str, centre(clear)))
    wait_for(lambda: program.ask("tooltip") == "tooltip =Remove the \u201cwork\u201d filter",
             "the clear button's tooltip reads Remove the \u201cwork\u201d filter")
    save_still_screen(os.path.join(shots, "chip-tooltip.png"))
    run("xdotool", "mousemove", "0", "0")
    wait_for(lambda: program.ask("tooltip") == "tooltip none", "the tooltip goes with the pointer")
    run("xdotool", "key", "ctrl+a", "BackSpace")
    wait_for(lambda: text("search") == "", "the field empties")
    run("xdotool", "key", "BackSpace")
    wait_for(lambda: element("tag-filter:work") is None, "BackSpace removes the newest chip")
    # Again by the keys: Up wraps to the last row, Down back to the first, Down and Up move
    # between the rows, and Enter picks the work row. The pointer rests away from the picker,
    # whose rows it would highlight.
    run("xdotool", "type", "--delay", "20", "mail #wo")
    wait_for(lambda: element("tag-picker:2"), "the tag picker opens with its rows")
    wait_for(lambda: program.ask("picker") == "picker 0", "the tag picker opens on its first row")
    for key, row, what in (("Up", 2, "Up from the first row wraps to the last"),
                           ("Down", 0, "Down from the last row wraps back"),
                           ("Down", 1, "Down moves to the Wohnung row"),
                           ("Up", 0, "Up moves back to the work row")):
        run("xdotool", "key", key)
        wait_for(lambda row=row: program.ask("picker") == f"picker {row}", what)
    run("xdotool", "key", "Return")
    wait_for(lambda: text("search") == "mail " and element("tag-filter:work"),
             "Enter leaves the words before the tag and the work chip")
    check(element("tag-picker") is None, "Enter closes the picker")
    run("xdotool", "key", "ctrl+a", "BackSpace")
    wait_for(lambda: text("search") == "", "the field empties again")
    # Beside the work chip: the Wi-Fi kind by its picker, then a second tag by the keys.
    run("xdotool", "type", "--delay", "20", "$wi")
    wait_for(lambda: element("kind-picker"), "the type picker opens")
    row = wait_for(lambda: element("kind-picker:0"), "the picker's Wi-Fi row shows")
    if row:
        click(*centre(row))
    chip = wait_for(lambda: element("kind-filter"), "the Wi-Fi chip shows")
    if chip:
        # Inside the pill's rounded left end, left of its sigil.
        x, y, width, height = chip
        check(near(pixel(x + 6, y + height // 2) or (0, 0, 0), rgb("#6CCFF6")),
              "the Wi-Fi chip is #6CCFF6")
    run("xdotool", "mousemove", "0", "0")
    run("xdotool", "type", "--delay", "20", "#wo")
    wait_for(lambda: picker_rows("tag-picker") == [("# Wohnung", "2"), ("# World", "1")],
             "a chosen tag leaves the picker")
    run("xdotool", "key", "Return")
    wait_for(lambda: element("tag-filter:Wohnung") and text("search") == "",
             "Enter adds the Wohnung chip and empties the field")
    program.ask("shot " + os.path.join(shots, "chips-typed.png"))
    # BackSpace in the empty field: the newest tag first, then the older, then the kind.
    for gone, kept in (("tag-filter:Wohnung", ("tag-filter:work", "kind-filter")),
                       ("tag-filter:work", ("kind-filter",)), ("kind-filter", ())):
        run("xdotool", "key", "BackSpace")
        wait_for(lambda gone=gone: element(gone) is None, f"BackSpace removes {gone}")
        check(all(element(name) for name in kept), f"{', '.join(kept) or 'nothing'} kept")

    # The new-item picker: real keys, and the highlight on Card.
    program.ask("state home")
    run("xdotool", "key", "ctrl+n")
    wait_for(lambda: element("new-item"), "ctrl+n shows the new-item picker")
    check(element("kind:5") is not None and element("kind:6") is None, "the picker has six rows")
    run("xdotool", "key", "Down", "Down")
    wait_for(lambda: program.ask("picker") == "picker 2", "Down Down highlights Card")
    card, login = element("kind:2"), element("kind:0")
    if check(card is not None and login is not None, "the Card and Login rows show"):
        shade = pixel(card[0] + 4, card[1] + card[3] // 2)
        plain = pixel(login[0] + 4, login[1] + login[3] // 2)
        check(shade is not None and plain is not None and not near(shade, plain),
              "the Card row is highlighted and Login no longer is")
    program.ask("shot " + os.path.join(shots, "new-item.png"))
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("new-item") is None, "Escape closes the picker")

    # The item form: a new login by the keys, a password generated and its options opened.
    run("xdotool", "key", "ctrl+n")
    wait_for(lambda: element("new-item"), "ctrl+n shows the picker again")
    run("xdotool", "key", "Return")
    wait_for(lambda: element("item-form"), "Enter on Login opens the form")
    check(text("title") == "", "the new login has no title yet")
    check(element("actions") is None, "a new login has no actions button")
    run("xdotool", "key", "ctrl+g")
    wait_for(lambda: element("generated-password"), "ctrl+g shows the generated password")
    wait_for(lambda: (text("password-length") or "").startswith("New 20-character"),
             "the line counts 20 characters")
    check(element("regenerate") is not None, "Generate another shows after ctrl+g")
    options = element("generator-options")
    if check(options is not None, "the options button shows"):
        click(*centre(options))
    wait_for(lambda: element("generator-panel"), "the options panel opens")
    program.ask("shot " + os.path.join(shots, "form-login.png"))
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("generator-panel") is None, "Escape closes the options first")
    # The generated password is a change: leaving asks, Enter there does nothing, Escape keeps
    # editing, and ctrl+Return saves the login into the list.
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("form-confirmation"), "Escape on a changed form asks first")
    program.ask("shot " + os.path.join(shots, "form-discard.png"))
    run("xdotool", "key", "Return")
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("form-confirmation") is None, "Escape keeps editing")
    check(element("item-form") is not None, "Enter on the question neither saved nor left")
    run("xdotool", "key", "ctrl+Return")
    wait_for(lambda: element("item-form") is None, "ctrl+Return saves and closes the form")

    # The other kinds, each shown once its own rows are there.
    screens = [
        ("form-card", lambda: text("card-brand-name") == "Visa", "the card shows Visa"),
        ("form-person", lambda: element("phone-country") and text("phone-country-code") == "+55",
         "the person's phone shows +55"),
        ("form-company", lambda: element("row:23") and element("row:15") is None,
         "the company shows its legal name and no company row"),
        ("form-wifi", lambda: element("row:30") and element("row:1") is None,
         "No password hides the Wi-Fi password"),
        ("form-note", lambda: element("row-note") and element("hide-field:2"),
         "the note shows its custom fields"),
        ("form-tags", lambda: element("tag-choices") and element("create-tag"),
         "the hashtag list offers its choices"),
        ("form-bulk", lambda: element("bulk-badge") and text("bulk-count") == "3 items",
         "three items of different kinds show the layers badge and their count"),
    ]
    for state, ready, what in screens:
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        wait_for(ready, what)
        program.ask("shot " + os.path.join(shots, state + ".png"))

    # A new login and a new Wi-Fi item saved from another input than the password: the page's
    # first paint draws the concealed row whole (its label and its dots beside Reveal), with no
    # pointer moved over it and no repaint asked for.
    for state, typed, last in (("form-new-login", [(0, "ana"), (1, "s3cret!pw")], None),
                               ("form-new-wifi", [(30, "Home"), (1, "wifi!pw12")], 30)):
        check(program.ask("state " + state) == "state " + state, f"the demo shows {state}")
        wait_for(lambda: element(input_of(typed[0][0])), f"{state}: the form shows")
        for field, keys in typed:
            click(*centre(element(input_of(field))))
            run("xdotool", "type", "--delay", "20", keys)
        password = element(input_of(1))
        if last is None and password:
            # The website input, two rows under the password's.
            click(password[0] + 100, password[1] + 108 + password[3] // 2)
            run("xdotool", "type", "--delay", "20", "bank.example")
        elif last is not None:
            click(*centre(element(input_of(last))))
        run("xdotool", "key", "ctrl+Return")
        wait_for(lambda: element("item-form") is None and element("field:1"),
                 f"{state}: the save shows the details")
        words = (program.ask("field 1") or "").split()
        painted = tuple(map(int, words[2:4])) if len(words) == 4 else (0, 0)
        check(painted[0] > 300 and painted[1] == 9,
              f"{state}: the first paint draws the password row whole ({painted})")
        save_still_screen(os.path.join(shots, state + "-saved.png"))

    # The spare-keys card at the list's foot, its invite part and a pending invitation.
    check(program.ask("state spare-keys") == "state spare-keys", "the demo shows spare-keys")
    wait_for(lambda: text("spare-keys-title") == "Your spare keys", "the card names both keys")
    check(text("spare-keys-line") == "Nobody keeps your recovery code or your account key.",
          "the card says nobody keeps them")
    check(element("spare-keys-of") is None, "one status: no badge")
    program.ask("shot " + os.path.join(shots, "spare-keys.png"))
    leave = element("spare-keys-leave")
    if check(leave is not None, "the card offers to leave the keys with someone"):
        click(*centre(leave))
    wait_for(lambda: element("spare-keys-menu"), "Leave with someone opens the invite part")
    for box in ("spare-keys-recovery", "spare-keys-key"):
        found = wait_for(lambda box=box: element(box), f"the invite part offers {box}")
        if found:
            click(*centre(found))
    run("xdotool", "type", "--delay", "20", "ana@example.com")
    wait_for(lambda: text("spare-keys-email") == "ana@example.com", "the e-mail field takes the address")
    run("xdotool", "key", "Return")
    wait_for(lambda: text("spare-keys-error") == "Choose at least one key",
             "nothing ticked asks for a key")
    program.ask("shot " + os.path.join(shots, "spare-keys-invite.png"))
    away = element("spare-keys-away")
    if check(away is not None, "the backdrop lies over the list"):
        click(away[0] + 20, away[1] + 20)
    wait_for(lambda: element("spare-keys-menu") is None, "a press on the backdrop closes the part")
    check(program.ask("state spare-keys-pending") == "state spare-keys-pending",
          "the demo shows spare-keys-pending")
    wait_for(lambda: text("spare-keys-of") == "1 of 2", "two invitations: the badge reads 1 of 2")
    check(text("spare-keys-line") == "e@x.example hasn't created an account yet.",
          "the address without an account is named")
    check(element("spare-keys-resend") is not None, "the waiting invitation can be resent")
    program.ask("shot " + os.path.join(shots, "spare-keys-pending.png"))
    check(program.ask("state spare-keys-invite") == "state spare-keys-invite",
          "the demo shows spare-keys-invite")
    wait_for(lambda: element("spare-keys-menu"), "the invite part opens as a state")
    program.ask("shot " + os.path.join(shots, "spare-keys-invite-open.png"))
    check(program.ask("state home") == "state home", "the demo goes home")
    wait_for(lambda: element("spare-keys") is None and element("spare-keys-menu") is None,
             "without a status the card and its part go")

    # A stored login's actions list by the keys, its kinds list, and the question before a
    # change of kind that drops values. The pointer rests away from the lists.
    run("xdotool", "mousemove", "0", "0")
    check(program.ask("state form-stored") == "state form-stored", "the demo shows form-stored")
    wait_for(lambda: element("item-form") and element("actions"), "the stored login's form shows")
    run("xdotool", "key", "ctrl+k")
    wait_for(lambda: element("form-actions:4"), "ctrl+k opens the five actions")
    check(element("form-kinds:0") is None, "the kinds wait for Change type")
    run("xdotool", "key", "Up", "Up", "Return")
    wait_for(lambda: element("form-kinds:4"), "Enter on Change type shows the five kinds")
    program.ask("shot " + os.path.join(shots, "form-kinds.png"))
    run("xdotool", "key", "Return")
    wait_for(lambda: element("form-confirmation"), "a change to a note asks first")
    # The answer carries the first line: the user name comes first.
    wait_for(lambda: (text("confirmation-labels") or "").endswith("Username"),
             "the question lists what the note drops")
    program.ask("shot " + os.path.join(shots, "form-change-kind.png"))
    run("xdotool", "key", "Escape")
    wait_for(lambda: element("form-confirmation") is None, "Escape keeps editing")
    check(element("row:0") is not None, "the login keeps its user name")

    # The save-in list of a new login: opened and chosen by clicks.
    check(program.ask("state form-save-in") == "state form-save-in", "the demo shows form-save-in")
    control = wait_for(lambda: element("save-in"), "the new login shows where it is saved")
    check(text("save-in") == "Personal", "a new login is saved to Personal at first")
    if control:
        click(*centre(control))
    row = wait_for(lambda: element("form-spaces:2"), "the click opens the save-in list")
    program.ask("shot " + os.path.join(shots, "form-save-in.png"))
    if row:
        click(*centre(row))
    wait_for(lambda: text("save-in") == "Family and friends", "the chosen space shows in the header")
    check(element("form-spaces:0") is None, "choosing closes the list")
    # A menu of another window opened and closed over the window, and the focus lost and back
    # as the tray's menu takes it: the list keeps to its body, and the band of the strip between
    # its buttons is drawn as before.
    check(program.ask("state home") == "state home", "the demo goes home for the menu")
    run("xdotool", "key", "--repeat", "14", "--delay", "20", "Down")
    menu_button = element("app-menu")

    def strip_band():
        if not menu_button:
            return None
        y = menu_button[1] + menu_button[3] // 2
        return [pixel(x, y) for x in range(menu_button[0] + menu_button[2] + 8,
                                           menu_button[0] + menu_button[2] + 400, 16)]

    wait_for(lambda: element("search"), "the list shows before the menu")
    before = strip_band()
    check(program.ask("popup") == "popup shown", "a menu opens over the window")
    run("xdotool", "key", "Escape")
    check((program.ask("away") or "").startswith("away"), "the window loses the focus")
    check(program.ask("back") == "back done", "the window comes back")
    wait_for(lambda: element("search"), "the list shows after the menu")
    wait_for(lambda: strip_band() == before, "the strip's band is drawn as before the menu")
    program.ask("shot " + os.path.join(shots, "after-menu.png"))

    # ctrl+p pins the window: in the task bar and not kept above; again, kept above once more.
    # It stays the same X window all along, so it keeps the focus.
    program.ask("state home")
    # A toast of the saves before is a window of the same name; it hides by itself.
    wait_for(lambda: len(window_ids()) == 1, "only the command window shows")
    first_ids = window_ids()

    def net_states():
        ids = window_ids()
        return (window_property("_NET_WM_STATE", ids[0]) or "") if ids else None

    def unpinned():
        states = net_states()
        return (states is not None and "_NET_WM_STATE_ABOVE" in states
                and "_NET_WM_STATE_SKIP_TASKBAR" in states)

    def pinned():
        states = net_states()
        return (states is not None and "_NET_WM_STATE_SKIP_TASKBAR" not in states
                and "_NET_WM_STATE_ABOVE" not in states)

    check(unpinned() and "_NET_WM_STATE_SKIP_TASKBAR" in net_states(),
          "unpinned, the window skips the task bar and stays above")
    pin_box = element("search-pin")
    check(pin_box is not None, "the header shows the pin")

    def pin_colours():
        # The button's edge, and the middle of the pin's head (the 18 px icon is centred).
        if pin_box is None:
            return None, None
        x, y, width, height = pin_box
        return pixel(x + 3, y + height // 2), pixel(x + width // 2, y + height // 2 - 3)

    plain = pin_colours()

    def pin_filled():
        edge, head = pin_colours()
        return (None not in (edge, head) + plain and edge != plain[0] and head != plain[1]
                and head != edge)

    run("xdotool", "key", "ctrl+p")
    wait_for(pinned, "ctrl+p pins the window")
    wait_for(lambda: element("search"), "the pinned window shows with its list")
    wait_for(pin_filled, "the pinned pin is filled on a background of its own")
    program.ask("shot " + os.path.join(shots, "header-pinned.png"))
    # It kept the focus, so the next ctrl+p reaches it.
    run("xdotool", "key", "ctrl+p")
    wait_for(unpinned, "ctrl+p again keeps the window above and shown")
    wait_for(lambda: element("search"), "the unpinned window shows with its list")
    wait_for(lambda: pin_colours() == plain, "unpinned, the pin is hollow on no background again")
    program.ask("shot " + os.path.join(shots, "header-unpinned.png"))
    check(window_ids() == first_ids, "pinning and unpinning keep the X window")

    program.process.stdin.write("quit\n")
    program.process.stdin.flush()
    wait_for(lambda: program.process.poll() is not None, "the demo quits")
    status = program.close()
    check(status == 0, f"the demo ends cleanly (status {status})")
    if failures:
        sys.exit(1)
    print("command list on X11: all checks passed")


if __name__ == "__main__":
    main()
