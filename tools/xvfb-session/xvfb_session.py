#!/usr/bin/python3
"""Runs a command against an Xvfb server of its own, and ends the server after it.

Usage: xvfb_session.py [-s "SERVER ARGS"] COMMAND [ARG...]

What `xvfb-run -a` does, without its race: it takes the first display number whose lock file is
absent, so two started together can take the same number, and the one whose server fails to
start may run its command on the other's server. Here Xvfb picks a free number itself
(-displayfd), taking its lock as it does. The server keeps running between clients (-noreset:
while it resets after its last client left it refuses connections) and accepts only clients
holding the cookie in a file of this run's own (XAUTHORITY). DISPLAY and XAUTHORITY name them for
COMMAND; the exit status is COMMAND's (128 + N when signal N ended it). SIGTERM, SIGINT and
SIGHUP are passed on to COMMAND.
"""
import ctypes
import os
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Long enough for a loaded machine to start a server; it only ends a failing start.
START_SECONDS = 120


def fail(message):
    print(f"xvfb_session: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def parse(argv):
    server_args = []
    while argv and argv[0] in ("-s", "--server-args"):
        if len(argv) < 2:
            fail("-s needs the server's arguments")
        server_args += argv[1].split()
        argv = argv[2:]
    if argv and argv[0] == "--":
        argv = argv[1:]
    if not argv:
        fail('usage: xvfb_session.py [-s "SERVER ARGS"] COMMAND [ARG...]')
    return server_args, argv


def add_cookie(auth_file, display, cookie):
    subprocess.run(["xauth", "-q", "-f", auth_file, "add", display, "MIT-MAGIC-COOKIE-1", cookie],
                   check=True)


def end_with_parent():
    """In the server's process before Xvfb starts: the kernel ends it if this script goes."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def start_server(folder, server_args):
    """The running Xvfb and its display (":N")."""
    auth_file = os.path.join(folder, "Xauthority")
    open(auth_file, "w").close()
    cookie = secrets.token_hex(16)
    # The server takes every cookie in its file whatever display the entry names; clients look
    # theirs up by display, which is added once the server has told its number.
    add_cookie(auth_file, ":0", cookie)
    reading, writing = os.pipe()
    log = open(os.path.join(folder, "xvfb.log"), "w+b")
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-nolisten", "tcp",
                               "-noreset", "-auth", auth_file, *server_args],
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              pass_fds=(writing,), preexec_fn=end_with_parent)
    os.close(writing)
    # Xvfb writes its number once it accepts connections.
    number = b""
    deadline = time.monotonic() + START_SECONDS
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([reading], [], [], left)[0]:
            break
        chunk = os.read(reading, 64)
        if not chunk:
            break
        number += chunk
    os.close(reading)
    if not number.strip().isdigit():
        stop(server)
        log.seek(0)
        sys.stderr.write(log.read().decode(errors="replace"))
        fail("Xvfb did not start")
    display = ":" + number.strip().decode()
    add_cookie(auth_file, display, cookie)
    return server, display, auth_file


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    server_args, command = parse(sys.argv[1:])
    folder = tempfile.mkdtemp(prefix="xvfb-session-")
    server = None
    try:
        server, display, auth_file = start_server(folder, server_args)
        env = dict(os.environ, DISPLAY=display, XAUTHORITY=auth_file)
        try:
            child = subprocess.Popen(command, env=env)
        except OSError as error:
            fail(f"can't run {command[0]}: {error}")
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, lambda received, _frame: child.send_signal(received))
        status = child.wait()
        return 128 - status if status < 0 else status
    finally:
        if server is not None:
            stop(server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
