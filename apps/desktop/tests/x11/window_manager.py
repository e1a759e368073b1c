#!/usr/bin/python3
"""openbox for an X11 check written in C++: starts it on $DISPLAY, prints "ready" once it owns
the screen (else "not ready" and ends with 1), and keeps it until its standard input closes or
SIGTERM comes; then ends it and leaves once the screen has no window manager.
"""
import os
import select
import signal
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_check import WindowManager  # noqa


def wake_on_sigterm():
    """A pipe that SIGTERM writes to. The handler does nothing else: one that raised could come
    again while openbox is being ended and cut that short, leaving it to own the next check's
    screen."""
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    signal.set_wakeup_fd(wake_write)
    signal.signal(signal.SIGTERM, lambda _number, _frame: None)
    return wake_read


def wait_for_the_end(wake_read):
    """Until standard input closes or SIGTERM has come."""
    while True:
        ready, _, _ = select.select([sys.stdin.fileno(), wake_read], [], [])
        if wake_read in ready or not os.read(sys.stdin.fileno(), 4096):
            return


def main():
    wake_read = wake_on_sigterm()
    manager = WindowManager()
    try:
        print("ready" if manager.ready else "not ready", flush=True)
        if manager.ready:
            wait_for_the_end(wake_read)
    finally:
        manager.close()
    return 0 if manager.ready else 1


if __name__ == "__main__":
    sys.exit(main())
