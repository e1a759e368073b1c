#!/usr/bin/python3
"""The settings window walked on a real X server, under openbox.

Usage: settings_window_x11_check.py DEMO SHOTS

Run under xvfb-run. DEMO (settings_demo) shows the settings window and answers questions about
its elements. The window is titled "Vorlamen" and 955 x 827 on a 1280 x 900 screen. Clicking the
navigation walks General, Security (its lock-after menu opened with a click and closed with
Escape) and About (idle with "Check now", then ready with "Restart now" for 1.2.3), once in
English; the language menu then switches the window to Portuguese and the walk runs again. In
English it also shows Devices with three rows, AutoFill with one pairing and Spaces with an
invitation, records Ctrl+Shift+K on the Keyboard card and has the default refused while another
X client holds it, then shows the Account page, the change-password dialog's meter and
mismatch, and the add-phone code, which zbarimg must read back. Made-up space pages follow: a
business space seen by its owner (breadcrumbs, notice, invitations with and without an expiry,
the invitation menu moving between rows, the name menu, Rules; also in Portuguese), a family of
four and the same family seen by a waiting member. At the end a recording is left open,
the window closed, and the old combination must still call the program up. Each step leaves a
screenshot in SHOTS, to be looked at, and the demo's layout check names what does not fit at
each. Prints every failed check and exits 1 on any.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "x11"))
from x11_check import (DEADLINE, LineProgram, WindowManager, centre, check, click,  # noqa
                       failures, run, save_still_screen, wait_for, window_box, window_ids)

TEXTS = {
    "en": {"general": "General", "security": "Security", "about": "About", "devices": "Devices",
           "autofill": "AutoFill", "spaces": "Space",
           "lock-after": "1 hour", "check": "Check now", "restart": "Restart now",
           "ready": "Version 1.2.3 is ready to install."},
    "pt-BR": {"general": "Geral", "security": "Segurança", "about": "Sobre",
              "lock-after": "1 hora", "check": "Verificar agora", "restart": "Reiniciar agora",
              "ready": "A versão 1.2.3 está pronta para instalar."},
}


class Window:
    """The demo's window, asked about its elements by object name."""

    def __init__(self, program):
        self.program = program

    def element(self, name):
        words = (self.program.ask("element " + name) or "").split()
        if len(words) != 8:
            return None
        return {"box": tuple(map(int, words[2:6])), "enabled": words[6] == "enabled",
                "focused": words[7] == "focused"}

    def texts(self, name):
        line = self.program.ask("text " + name) or ""
        _, marker, text = line.partition(" =")
        return text.split("|") if marker else None

    def click(self, name):
        found = wait_for(lambda: self.element(name), f"{name} shows")
        if found:
            click(*centre(found["box"]))
        return found

    def type_into(self, name, text):
        """Clicks field `name` and types `text` once the field has the focus: keys typed before
        the click took effect would land in the field that had it."""
        if self.click(name):
            check(wait_for(lambda: (self.element(name) or {}).get("focused"),
                           f"{name} takes the focus"), f"{name} has the focus")
        run("xdotool", "type", "--delay", "20", text)


# The demo, asked for its layout check at every screenshot.
SHOWN = []


def shot(shots, name):
    check(save_still_screen(os.path.join(shots, name + ".png")), f"screenshot {name}")
    for program in SHOWN:
        program.expect_layout(name)


def show_page(window, item, title):
    window.click(item)
    wait_for(lambda: window.texts("page-title") == [title], f"the page title reads {title}")


def walk(window, program, shots, lang):
    words = TEXTS[lang]
    show_page(window, "section-general", words["general"])
    shot(shots, f"{lang}-general")

    show_page(window, "section-security", words["security"])
    check(wait_for(lambda: words["lock-after"] in (window.texts("lock-after") or []),
                   "the lock-after button shows its value"),
          f"lock-after reads {window.texts('lock-after')}")
    window.click("lock-after")
    wait_for(lambda: window.element("lock-after-menu:6"), "the lock-after menu opens")
    shot(shots, f"{lang}-security-menu")
    run("xdotool", "key", "Escape")
    wait_for(lambda: window.element("lock-after-menu") is None, "Escape closes the menu")

    show_page(window, "section-about", words["about"])
    check(program.ask("phase idle") == "phase set", "the phase turns idle")
    wait_for(lambda: (window.element("check-for-updates") or {}).get("enabled"),
             "Check now is enabled")
    check(words["check"] in (window.texts("check-for-updates") or []),
          f"check-for-updates reads {window.texts('check-for-updates')}")
    shot(shots, f"{lang}-about-idle")
    check(program.ask("phase ready 1.2.3") == "phase set", "the phase turns ready")
    wait_for(lambda: window.element("restart-to-update"), "Restart now shows")
    check(words["restart"] in (window.texts("restart-to-update") or []),
          f"restart-to-update reads {window.texts('restart-to-update')}")
    wait_for(lambda: any(words["ready"] in text for text in
                         (window.texts("settings-body") or [])), "the ready hint shows")
    shot(shots, f"{lang}-about-ready")
    window.click("restart-to-update")
    check(program.expect("event restart") is not None, "Restart now restarts")
    check(program.ask("phase idle") == "phase set", "the phase turns idle again")


def joined(window, name):
    return " ".join(window.texts(name) or [])


def hold_combination(key, modifiers):
    """KEY with MODIFIERS ("ctrl+shift") grabbed on the root window by another X client, with
    and without Caps and Num Lock, so that the program's grab of it fails; close the returned
    display to let go."""
    from Xlib import X, XK, display  # python3-xlib
    masks = {"ctrl": X.ControlMask, "shift": X.ShiftMask, "alt": X.Mod1Mask}
    mask = 0
    for name in modifiers.split("+"):
        mask |= masks[name]
    held = display.Display()
    code = held.keysym_to_keycode(XK.string_to_keysym(key))
    root = held.screen().root
    for locks in (0, X.LockMask, X.Mod2Mask, X.LockMask | X.Mod2Mask):
        root.grab_key(code, mask | locks, True, X.GrabModeAsync, X.GrabModeAsync)
    held.sync()
    return held


def walk_stores_and_shortcut(window, shots, data):
    """Devices, AutoFill and Spaces over the demo's made-up stores, then a recording."""
    words = TEXTS["en"]
    show_page(window, "section-devices", words["devices"])
    for row in ("device:1", "device:2", "device:3"):
        wait_for(lambda: window.element(row), f"the row {row} shows")
    check(window.element("device-more:1") is None, "this device has no more button")
    check(wait_for(lambda: "Seen March 5" in joined(window, "device:3"), "March 5 shows"),
          f"device:3 reads {window.texts('device:3')}")
    check("This device" in joined(window, "device:1"), f"device:1 reads {window.texts('device:1')}")
    window.click("device-more:2")
    wait_for(lambda: window.element("device-menu:0"), "the device menu opens")
    shot(shots, "en-devices-menu")
    run("xdotool", "key", "Escape")
    wait_for(lambda: window.element("device-menu") is None, "Escape closes the device menu")

    show_page(window, "section-autofill", words["autofill"])
    check(wait_for(lambda: "Connected March 5" in joined(window, "extension:0"),
                   "the pairing shows its date"), f"extension:0 reads {window.texts('extension:0')}")
    check("Brave" in joined(window, "extension:0"), "the pairing names Brave")
    shot(shots, "en-autofill")

    show_page(window, "section-space", words["spaces"])
    check(wait_for(lambda: "Northwind" in joined(window, "invitation:40"),
                   "the invitation shows"), f"invitation:40 reads {window.texts('invitation:40')}")
    check(window.element("join-space:40") is not None, "Join shows")
    check("12 members" in joined(window, "space:20"), f"space:20 reads {window.texts('space:20')}")
    shot(shots, "en-spaces")

    show_page(window, "section-general", words["general"])
    window.click("change-shortcut")
    check(wait_for(lambda: window.element("shortcut-recording"), "the recording starts"),
          "recording")
    shot(shots, "en-shortcut-recording")
    run("xdotool", "key", "ctrl+shift+k")
    check(wait_for(lambda: window.element("reset-shortcut"), "Restore default shows"),
          "Ctrl+Shift+K ends the recording")
    path = os.path.join(data, "shortcut.json")
    saved = wait_for(lambda: os.path.exists(path) and json.load(open(path)), "shortcut.json")
    check(saved and saved.get("shortcut") == {"key": "KeyK", "command": False, "shift": True,
                                              "option": False, "control": True},
          f"shortcut.json holds {saved}")
    shot(shots, "en-shortcut-recorded")

    # The default held by another X client: restoring it is refused, the row says so and
    # Ctrl+Shift+K stays grabbed. (A recorded combination held elsewhere never reaches the
    # window: the other client's grab takes the keys.)
    holder = hold_combination("backslash", "ctrl+shift")
    window.click("reset-shortcut")
    check(wait_for(lambda: joined(window, "shortcut-first-line").startswith(
                       "That shortcut can't be used."), "the held default is refused"),
          f"the first line reads {window.texts('shortcut-first-line')}")
    check(window.element("reset-shortcut") is not None, "Restore default still shows")
    shot(shots, "en-shortcut-held-elsewhere")
    holder.close()


def decoded(path):
    """The text zbarimg reads from the QR code in the picture at `path`, or None."""
    result = subprocess.run(["zbarimg", "--raw", "-q", path], capture_output=True, text=True,
                            timeout=DEADLINE)
    return result.stdout.strip() if result.returncode == 0 else None


def walk_account(window, program, shots):
    """The Account page, the change-password dialog with its meter and a mismatch, and the
    add-phone dialog's code, read back from the screenshot."""
    show_page(window, "section-account", "Account")
    check(wait_for(lambda: joined(window, "profile-row").startswith("Ana Lima"),
                   "the profile row names the person"),
          f"profile-row reads {window.texts('profile-row')}")
    check(window.element("change-password") is not None, "Change shows")
    check(window.element("delete-account") is not None, "Delete shows")
    shot(shots, "en-account")

    window.click("change-password")
    check(wait_for(lambda: window.element("dialog-input:2"), "the change-password dialog opens"),
          "change-password dialog")
    window.type_into("dialog-input:1", "abcdefghi")
    check(wait_for(lambda: window.element("password-strength"), "the meter shows"), "meter")
    check(not (window.element("confirm") or {}).get("enabled", True),
          "confirm waits for an acceptable password")
    run("xdotool", "type", "--delay", "20", " horse battery")
    window.type_into("dialog-input:2", "abcdefghi horse")
    run("xdotool", "key", "Return")
    check(wait_for(lambda: "The passwords don't match." in joined(window, "settings-dialog"),
                   "the mismatch shows"), f"the dialog reads {window.texts('settings-dialog')}")
    shot(shots, "en-change-password")
    run("xdotool", "key", "Escape")
    wait_for(lambda: window.element("settings-dialog") is None, "Escape closes the dialog")

    check(program.ask("add-phone-code") == "add-phone-code shown", "the code form opens")
    wait_for(lambda: window.element("add-phone-code"), "the code shows")
    path = os.path.join(shots, "en-add-phone.png")
    shot(shots, "en-add-phone")
    link = decoded(path) or ""
    check(link.startswith("vorlamen://add-device?email=ana.lima%40example.test&name=Ana+Lima"
                          "&key=V1-") and len(link) - link.rfind("&key=") - 5 == 33,
          f"zbarimg reads the link: {link}")
    window.click("confirm")
    wait_for(lambda: window.element("settings-dialog") is None, "Close closes the dialog")


def walk_space_dialogs(window, program, shots):
    """The space dialogs over a made-up family of four with one invitation: the invite dialog
    with two addresses for one place, a role change asking for the password, a safety code of
    twelve groups, and a deletion refused for a wrong master password."""
    steps = [
        ("invite", "invite-field",
         ["Only 1 more person fits. A family holds up to 6, counting invitations.",
          "Invite 2 people"]),
        ("role", "dialog-input:0", ["Make Ben Costa an admin?", "Master password", "Make admin"]),
        ("code", "code-box", ["Security code with Ben Costa", "The codes match"]),
        ("delete", "dialog-input:0", ["Delete Acme?", "Wrong master password.", "Delete space"]),
    ]
    for name, element, texts in steps:
        answer = program.ask("space-dialog " + name)
        check(answer == f"space-dialog {name} shown", f"space-dialog {name}: {answer}")
        check(wait_for(lambda: window.element(element), f"the {name} dialog shows"),
              f"{element} shows")
        read = window.texts("settings-dialog") or []
        for text in texts:
            check(text in read, f"the {name} dialog reads {text!r}: {read}")
        if name == "invite":
            check(window.element("invite-field:0") and window.element("invite-field:1")
                  and not window.element("invite-field:2"), "two chips show")
            check(not (window.element("confirm") or {}).get("enabled", True),
                  "two addresses for one place send nothing")
        if name == "code":
            groups = [t for t in read if len(t) == 5 and t.isdigit()]
            check(len(groups) == 12, f"twelve groups of five digits: {groups}")
        shot(shots, f"en-space-{name}")
        run("xdotool", "key", "Escape")
        wait_for(lambda: window.element("settings-dialog") is None,
                 f"Escape closes the {name} dialog")


def close_while_recording(window, program):
    """A recording left open as the window closes: the old combination works again."""
    show_page(window, "section-general", TEXTS["pt-BR"]["general"])
    window.click("change-shortcut")
    check(wait_for(lambda: window.element("shortcut-recording"), "the second recording starts"),
          "recording again")
    check(program.ask("close") == "close done", "the window is asked to close")
    check(program.expect("event closed") is not None, "the window closes")
    run("xdotool", "key", "ctrl+shift+k")
    check(program.expect("event called up") is not None,
          "Ctrl+Shift+K calls the program up after the close")


def frame_top(window_id):
    """The height of the window manager's title bar over `window_id`, or None without a frame."""
    line = run("xprop", "-id", window_id, "_NET_FRAME_EXTENTS")
    _, marker, values = line.partition("=")
    numbers = [int(word) for word in values.replace(",", " ").split()] if marker else []
    return numbers[2] if len(numbers) == 4 and numbers[2] > 0 else None


def reopen_after_switch(program, shots):
    """Opened again after the switch of language, the window keeps the window manager's
    title bar, as it had before."""
    check(program.ask("open") == "open done", "the window is asked to open again")
    found = wait_for(lambda: window_ids()[:1], "the window opens again")
    top = wait_for(lambda: found and frame_top(found[0]), "the window manager frames it")
    check(top is not None, "the window opened again has the window manager's title bar")
    box = wait_for(lambda: found and window_box(found[0]), "the reopened window has a box")
    check(box is not None and box[1] >= (top or 0),
          f"its title bar lies on the screen: window at {box}, title bar {top} px")
    check(save_still_screen(os.path.join(shots, "pt-BR-reopened.png")), "screenshot reopened")


def walk_space(window, program, shots, lang):
    """The made-up space's Groups tab with the add field and its suggestions, and its Activity
    tab with two day cards."""
    days = {"en": ("Today", "Yesterday"), "pt-BR": ("Hoje", "Ontem")}[lang]
    if lang == "en":
        check(program.ask("space-groups") == "space-groups shown", "the Groups tab shows")
        check(wait_for(lambda: window.element("group-suggestions"), "the suggestions show"),
              "the add field offers people")
        offered = window.texts("group-suggestions") or []
        check(offered == ["Ana Lima", "Bo Reis", "cy@example.test"],
              f"the suggestions read {offered}")
        shot(shots, "en-space-groups")
    check(program.ask("space-activity") == "space-activity shown", "the Activity tab shows")
    check(wait_for(lambda: days[1] in (window.texts("activity-tab") or []),
                   "two day cards show"), f"the activity reads {window.texts('activity-tab')}")
    texts = window.texts("activity-tab") or []
    check(days[0] in texts and "09:05" in texts, f"today's card reads {texts}")
    shot(shots, f"{lang}-space-activity")


def walk_space_pages(window, program, shots, lang):
    """Made-up space pages on People: a business space seen by its owner (header, notice,
    invitations with and without an expiry, outside people, the invitation menu moving between
    rows, the space-name menu, then Rules); in English also a family of four and that family
    seen by a member who waits for a code comparison."""
    words = {
        "en": {"crumb": "Spaces", "kind": "Business · Owner", "notice": "2 invitations sent.",
               "expiry": "Joins as member · valid until Sep 15", "rules": "Rules",
               "menu": ["Rename space…", "Leave space…", "Delete space…"]},
        "pt-BR": {"crumb": "Espaços", "kind": "Empresa · Proprietário",
                  "notice": "2 convites enviados.",
                  "expiry": "15 de set.", "rules": "Regras",
                  "menu": ["Renomear espaço…", "Sair do espaço…", "Excluir espaço…"]},
    }[lang]
    answer = program.ask("space-page business")
    check(answer == "space-page business shown", f"space-page business: {answer}")
    check(wait_for(lambda: window.element("space-notice"), "the business page shows"),
          "the stored notice shows")
    check(words["crumb"] in (window.texts("spaces-crumb") or []),
          f"spaces-crumb reads {window.texts('spaces-crumb')}")
    check(window.texts("space-name") == ["Northwind"],
          f"space-name reads {window.texts('space-name')}")
    check(window.texts("space-kind-role") == [words["kind"]],
          f"space-kind-role reads {window.texts('space-kind-role')}")
    check(words["notice"] in joined(window, "space-notice"),
          f"space-notice reads {window.texts('space-notice')}")
    first = joined(window, "invitation-row:34")
    check(words["expiry"] in first, f"invitation-row:34 reads {first}")
    check((window.texts("invitation-row:35") or [])[1:2] == ["Admin"]
          if lang == "en" else True, f"invitation-row:35 reads {window.texts('invitation-row:35')}")
    if lang == "en":
        check(joined(window, "outsider:36").startswith("1 item"),
              f"outsider:36 reads {window.texts('outsider:36')}")
        check(joined(window, "outsider:37").startswith("3 items"),
              f"outsider:37 reads {window.texts('outsider:37')}")
    shot(shots, f"{lang}-space-business")

    if lang == "en":
        # The invitation menu opens and closes on two clicks and moves on a third. The lower
        # row's menu is opened first: the upper row's would cover the lower trigger.
        window.click("invitation:35")
        opened = wait_for(lambda: window.element("invitation-menu"), "the invitation menu opens")
        shot(shots, "en-space-invitation-menu")
        window.click("invitation:35")
        check(wait_for(lambda: window.element("invitation-menu") is None,
                       "a second click closes it"), "the invitation menu closes")
        window.click("invitation:35")
        wait_for(lambda: window.element("invitation-menu"), "the invitation menu opens again")
        window.click("invitation:34")
        moved = wait_for(lambda: (lambda m: m and opened and m["box"][1] < opened["box"][1])(
                             window.element("invitation-menu")), "the menu moves to the row above")
        check(moved, "the invitation menu moves to the other row")
        window.click("invitation:34")
        check(wait_for(lambda: window.element("invitation-menu") is None,
                       "a click on its row closes the moved menu"), "the moved menu closes")

    window.click("space-name")
    check(wait_for(lambda: window.element("space-name-menu"), "the space-name menu opens"),
          "space-name-menu shows")
    entries = [t for t in (window.texts("space-name-menu") or []) if t]
    check(entries == words["menu"], f"space-name-menu reads {entries}")
    shot(shots, f"{lang}-space-name-menu")
    window.click("space-name")
    check(wait_for(lambda: window.element("space-name-menu") is None,
                   "a second click on the name closes its menu"), "the name menu closes")

    window.click("tab-rules")
    check(wait_for(lambda: window.element("rule-confirm"), "the Rules tab shows"), "Rules shows")
    check(words["rules"] in (window.texts("space-page") or []),
          f"the Rules card reads {window.texts('space-page')}")
    check(window.element("rule-export") is not None and window.element("rule-default"),
          "three rules show")
    shot(shots, f"{lang}-space-rules")
    if lang != "en":
        return

    check(program.ask("space-page family") == "space-page family shown", "the family shows")
    check(wait_for(lambda: "4 of 6 people" in (window.texts("space-page") or []),
                   "the family card counts 4 of 6"), f"the page reads {window.texts('space-page')}")
    check(window.texts("space-kind-role") == ["Family · Owner"],
          f"space-kind-role reads {window.texts('space-kind-role')}")
    shot(shots, "en-space-family")

    check(program.ask("space-page member") == "space-page member shown", "the member view shows")
    check(wait_for(lambda: "To receive items, compare a code with an admin." in
                   joined(window, "space-notice"), "the compare-code notice shows"),
          f"space-notice reads {window.texts('space-notice')}")
    check(window.element("space-notice-link") is not None, "the notice links to the code")
    check(window.texts("space-kind-role") == ["Family · Member"],
          f"space-kind-role reads {window.texts('space-kind-role')}")
    check(window.element("tab-rules") is None, "a member has no Rules tab")
    shot(shots, "en-space-member")


def walk_create_space(program, shots):
    """The create-space window's three steps, then two of three invitations going out."""
    steps = [("", "Step 1 of 3|Continue", "create-purpose"),
             ("next", "Step 2 of 3|Continue", None),
             ("type  Acme ", "Step 2 of 3|Continue", "create-name"),
             ("enter", "Step 3 of 3|Create space", None),
             ("type a@example.test, b@example.test, c@example.test,",
              "Step 3 of 3|Create space and send 3 invitations", "create-people"),
             ("sending", "Step 3 of 3|Sending invitations\u2026 2 of 3", "create-sending")]
    for words, answer, picture in steps:
        got = program.ask(("create-space " + words).strip())
        want = "create-space " + answer
        check(got == want, f"create-space {words!r} answers {got!r}")
        if picture:
            wait_for(lambda: len(window_ids()) > 1, "the create-space window shows")
            shot(shots, picture)
    check(program.ask("create-space close") == "create-space closed",
          "the create-space window closes")


def check_window():
    found = wait_for(lambda: window_ids()[:1], "a window named Vorlamen shows")
    if not found:
        return
    name = run("xprop", "-id", found[0], "WM_NAME")
    check('"Vorlamen"' in name, f"WM_NAME: {name.strip()}")
    box = wait_for(lambda: window_box(found[0]), "the window has a box")
    check(box and box[2:] == (955, 827), f"the window is 955 x 827: {box}")
    run("xdotool", "windowactivate", "--sync", found[0])


def main():
    demo, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    data = tempfile.mkdtemp(prefix="vorlamen-settings-x11-")
    manager = WindowManager()
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", VORLAMEN_APP_DATA_DIR=data,
               XDG_CONFIG_HOME=os.path.join(data, "config"))
    program = LineProgram([demo, "--page", "general"], env=env, answers=True)
    SHOWN.append(program)
    try:
        if manager.ready and program.expect("ready", 120):
            window = Window(program)
            check_window()
            walk(window, program, shots, "en")
            walk_stores_and_shortcut(window, shots, data)
            walk_account(window, program, shots)
            walk_space_dialogs(window, program, shots)
            walk_space(window, program, shots, "en")
            walk_space_pages(window, program, shots, "en")
            walk_create_space(program, shots)
            show_page(window, "section-general", TEXTS["en"]["general"])
            window.click("language")
            window.click("language-menu:1")
            wait_for(lambda: window.texts("section-general") == ["Geral"],
                     "the navigation turns Portuguese")
            walk(window, program, shots, "pt-BR")
            walk_space(window, program, shots, "pt-BR")
            walk_space_pages(window, program, shots, "pt-BR")
            close_while_recording(window, program)
            reopen_after_switch(program, shots)
            program.process.stdin.write("quit\n")
            program.process.stdin.flush()
            try:
                program.process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                pass
    finally:
        status = program.close()
        manager.close()
    check(status == 0, f"the demo ended with status {status}")
    if failures:
        sys.exit(1)
    print("settings window: all checks passed")


if __name__ == "__main__":
    main()
