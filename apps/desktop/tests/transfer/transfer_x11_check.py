#!/usr/bin/python3
"""The import and export windows on a real X server (run under xvfb-run).

Usage: transfer_x11_check.py DEMO SHOTS

Import: the window opens on the choice of sources; "choose-file" reads the demo's own backup and
asks for its password; a wrong password shows "Wrong backup password." under the field with the
file kept and the keyboard still in the field; the right one, sent with Enter, reaches the
preview; "import" runs to the Done step.
With two spaces offered, a CSV's preview shows the picker; its menu opens upwards over the label
and a pick names the space; the run's icon step follows a stand-in fetcher, and Done deletes the
CSV. Export: the CSV card shows its warning and acknowledgement; the form
fills in, "save" writes the backup the dialog places, and the saved view shows.
Each of these screens is saved to SHOTS as a PNG. Prints every failed check and exits 1 on any.
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import DEADLINE, LineProgram, centre, check, click, failures, run, wait_for  # noqa


# The height of the server's screen (see the test's "-screen 0 1280x900x24").
SCREEN_HEIGHT = 900


class Demo:
    def __init__(self, demo, mode, folder):
        self.program = LineProgram([demo, mode, folder], answers=True)
        check(self.program.expect("ready") == "ready", f"the {mode} window opens")

    def box(self, name):
        words = (self.program.ask("element " + name) or "").split()
        return tuple(map(int, words[2:6])) if len(words) == 8 else None

    def focused(self, name):
        words = (self.program.ask("element " + name) or "").split()
        return len(words) == 8 and words[7] == "focused"

    def text(self, name):
        line = self.program.ask("text " + name) or ""
        return line.split("=", 1)[1] if "=" in line else None

    def step(self):
        return (self.program.ask("step") or "").split(" ", 1)[-1]

    def click(self, name):
        box = None
        if wait_for(lambda: self.box(name) is not None, f"{name} shows"):
            box = self.box(name)
        if box is not None:
            click(*centre(box))

    def type_into(self, name, text):
        self.click(name)
        wait_for(lambda: self.focused(name), f"{name} takes the focus")
        run("xdotool", "key", "ctrl+a", "BackSpace")
        run("xdotool", "type", "--delay", "20", text)

    def shot(self, path):
        answer = self.program.ask("shot " + path) or ""
        check(answer.startswith("shot " + path + " ") and not answer.endswith("failed"),
              f"{path} is saved")

    def close(self):
        # The end of its input ends the demo's event loop; it is ended by force only after that.
        self.program.process.stdin.close()
        try:
            status = self.program.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            status = self.program.close()
        check(status == 0, "the demo ends cleanly")


def walk_import(demo, shots, folder):
    window = Demo(demo, "import", folder)
    check(wait_for(lambda: window.step() == "choose", "the Choose step"), "Choose first")
    window.shot(os.path.join(shots, "import-choose.png"))
    window.click("choose-file")
    check(wait_for(lambda: window.step() == "password", "the Password step"),
          "the backup asks for its password")
    check(wait_for(lambda: window.focused("backup-password"), "the password field's focus"),
          "the password field takes the focus")
    run("xdotool", "type", "--delay", "20", "not the password")
    run("xdotool", "key", "Return")
    check(wait_for(lambda: window.text("password-caption") == "Wrong backup password.",
                   "the wrong password's message"), "a wrong password is told under the field")
    check(window.step() == "password", "the file stays for another try")
    check(window.focused("backup-password"), "the field keeps the keyboard for another try")
    window.shot(os.path.join(shots, "import-password-error.png"))
    run("xdotool", "key", "ctrl+a", "BackSpace")
    run("xdotool", "type", "--delay", "20", "backup password 1")
    run("xdotool", "key", "Return")
    check(wait_for(lambda: window.step() == "preview", "the Preview step"),
          "the right password reaches the preview")
    window.shot(os.path.join(shots, "import-preview.png"))
    window.click("import")
    check(wait_for(lambda: window.step() == "done", "the Done step"), "the import runs to Done")
    check(window.box("delete-export") is None, "the own backup offers no deletion")
    window.shot(os.path.join(shots, "import-done.png"))
    window.close()


def walk_spaces(demo, shots, folder):
    window = Demo(demo, "spaces", folder)
    check(wait_for(lambda: window.step() == "choose", "the Choose step"), "Choose first")
    window.click("choose-file")
    check(wait_for(lambda: window.step() == "preview", "the Preview step"),
          "a CSV goes straight to the preview")
    check(window.text("import-space") == "Work", "the space with the default rule is chosen")
    window.shot(os.path.join(shots, "import-preview-spaces.png"))
    picker = window.box("import-space")
    window.click("import-space")
    check(wait_for(lambda: window.box("import-spaces-menu") is not None, "the menu"),
          "the picker opens its menu")
    menu = window.box("import-spaces-menu")
    if menu and picker:
        check(menu[1] + menu[3] <= picker[1], "the menu opens upwards, over the label")
    window.shot(os.path.join(shots, "import-spaces-menu.png"))
    window.click("import-spaces:1")
    check(wait_for(lambda: window.box("import-spaces-menu") is None, "the menu closes"),
          "a pick closes the menu")
    check(wait_for(lambda: window.text("import-space") == "Family", "the picked space"),
          "the picker names the picked space")
    window.click("import")
    check(wait_for(lambda: window.step() == "icons", "the Icons step"),
          "the run waits for the sites' icons")
    check(wait_for(lambda: window.text("import-progress-text") == "Icons: 0 of 3 sites",
                   "the icon count"), "the icon step counts the sites")
    window.program.ask("icons 2 3")
    check(wait_for(lambda: window.text("import-progress-text") == "Icons: 2 of 3 sites",
                   "the icon progress"), "the icon step follows the fetcher")
    window.shot(os.path.join(shots, "import-icons.png"))
    window.program.ask("icons idle")
    check(wait_for(lambda: window.step() == "done", "the Done step"),
          "an idle fetcher ends the icon step")
    window.shot(os.path.join(shots, "import-done-csv.png"))
    window.click("delete-export")
    check(wait_for(lambda: window.box("delete-export") is None, "the deletion"),
          "the export is deleted")
    check(not os.path.exists(os.path.join(folder, "browser passwords.csv")),
          "the plaintext export is gone")
    window.shot(os.path.join(shots, "import-deleted.png"))
    window.close()


def walk_export(demo, shots, folder):
    window = Demo(demo, "export", folder)
    check(wait_for(lambda: window.step() == "form", "the export form"), "the form first")
    window.click("format-csv")
    check(wait_for(lambda: window.box("csv-acknowledge") is not None, "the CSV form"),
          "the CSV card asks for the acknowledgement")
    window.shot(os.path.join(shots, "export-csv.png"))
    window.click("format-encrypted")
    check(wait_for(lambda: window.box("backup-password") is not None, "the backup form"),
          "the backup card brings its passwords back")
    window.type_into("backup-password", "backup password 1")
    window.type_into("confirmation", "backup password 1")
    window.type_into("master-password", "correct horse battery")
    save = window.box("save")
    check(save is not None and save[1] + save[3] <= SCREEN_HEIGHT,
          "the grown form keeps its buttons on the screen")
    window.shot(os.path.join(shots, "export-form.png"))
    window.click("save")
    check(wait_for(lambda: window.step() == "saved", "the saved view"), "the export is saved")
    target = (window.program.ask("file") or "file ").split(" ", 1)[1]
    check(os.path.getsize(target) > 0 if os.path.exists(target) else False,
          "the backup is on the disk")
    check(window.box("show-in-folder") is not None, "the saved view offers the folder")
    window.shot(os.path.join(shots, "export-saved.png"))
    window.close()


def main():
    demo, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        walk_import(demo, shots, os.path.join(folder, "import"))
        walk_spaces(demo, shots, os.path.join(folder, "spaces"))
        walk_export(demo, shots, os.path.join(folder, "export"))
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
