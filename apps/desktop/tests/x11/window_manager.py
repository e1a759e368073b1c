#!/usr/bin/python3
"""openbox for an X11 check written in C++: starts it on $DISPLAY, prints "ready" once it owns
the screen (else "not ready" and ends with 1), and keeps it until its standard input closes or
SIGTERM comes; then ends it and leaves once the screen has no window manager.
"""
import os
import signal
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_check import WindowManager  # noqa


class Ended(Exception):
    pass


def end(_number, _frame):
    raise Ended


def main():
    signal.signal(signal.SIGTERM, end)
    manager = WindowManager()
    try:
        print("ready" if manager.ready else "not ready", flush=True)
        if manager.ready:
            try:
                sys.stdin.read()
            except Ended:
                pass
    finally:
        # The end of the input and SIGTERM may both come: the second must not cut this short.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        manager.close()
    return 0 if manager.ready else 1


if __name__ == "__main__":
    sys.exit(main())
