#!/usr/bin/python3
"""Reads an autostart entry as the desktop does: desktop-file-validate must accept it, and the
Exec line, read with GLib's key file reader and split with GLib's shell rules ("%%" stands for
"%"), is printed as a JSON list of arguments.

usage: autostart_check.py <entry.desktop>
"""

import json
import subprocess
import sys

from gi.repository import GLib


def main():
    path = sys.argv[1]
    validated = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
    if validated.returncode != 0 or validated.stdout.strip():
        print(validated.stdout + validated.stderr, file=sys.stderr)
        sys.exit(1)
    keys = GLib.KeyFile()
    keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    exec_line = keys.get_string("Desktop Entry", "Exec")
    ok, argv = GLib.shell_parse_argv(exec_line)
    if not ok:
        sys.exit(1)
    sys.stdout.write(json.dumps([arg.replace("%%", "%") for arg in argv], ensure_ascii=False))


if __name__ == "__main__":
    main()
