#!/usr/bin/env python3
"""The native host program as a browser starts it: refused from a shell, accepted under a copied
launcher named like a browser with a shell between, and starting a stand-in application in a
session of its own when no application listens."""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time

REJECTION = b"vorlamen-native-host: only a browser may start this program\n"
UNAVAILABLE = b'{"type":"app_unavailable"}'
STARTING = b'{"type":"app_starting"}'


def frame(body: bytes) -> bytes:
    return struct.pack("<I", len(body)) + body


def fail(message: str) -> None:
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def expect(condition: bool, message: str) -> None:
    if not condition:
        fail(message)


def wait_for(condition, what: str, deadline_s: float = 60.0) -> None:
    end = time.monotonic() + deadline_s
    while not condition():
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def main() -> None:
    built_host = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="host-program.")
    try:
        run(built_host, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("native host program: all checks passed")


def run(built_host: str, scratch: str) -> None:
    folder = os.path.join(scratch, "bin")
    os.makedirs(folder)
    host = os.path.join(folder, "vorlamen-native-host")
    shutil.copy(built_host, host)
    launcher = os.path.join(scratch, "CHROME.EXE")
    shutil.copy("/bin/sh", launcher)
    runtime = os.path.join(scratch, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOST=host)

    def under_launcher(levels: int) -> list:
        # Each `; exit $?` keeps the shell from replacing itself with its last command.
        command = '"$HOST" chrome-extension://ignored/; exit $?'
        for _ in range(levels):
            command = "sh -c " + shlex.quote(command) + "; exit $?"
        return [launcher, "-c", command]

    # From a shell: refused, 60-byte text plus nothing on standard output.
    done = subprocess.run([host], input=frame(b'{"type":"start_app"}'), capture_output=True,
                          env=env, timeout=60)
    expect(done.returncode == 1, f"direct start: status {done.returncode}")
    expect(done.stderr == REJECTION, f"direct start: stderr {done.stderr!r}")
    expect(done.stdout == b"", "direct start wrote to standard output")

    done = subprocess.run(under_launcher(2), input=b"", capture_output=True, env=env, timeout=60)
    expect(done.returncode == 1, "browser three levels up was not refused")
    expect(done.stderr == REJECTION and done.stdout == b"", "three levels up: wrong output")

    # A shell between: accepted; no application and standard input closing first gives 1.
    done = subprocess.run(under_launcher(1), input=b"", capture_output=True, env=env, timeout=60)
    expect(done.returncode == 1, f"closed input: status {done.returncode}")
    expect(done.stdout[:4] == b"\x1a\x00\x00\x00", f"header {done.stdout[:4]!r}")
    expect(done.stdout == frame(UNAVAILABLE), f"unavailable: {done.stdout!r}")
    expect(done.stderr == b"", f"accepted run wrote {done.stderr!r}")

    # Only a folder named like the application: 1, nothing started.
    os.makedirs(os.path.join(folder, "vorlamen"))
    done = subprocess.run(under_launcher(1), input=frame(b'{"type":"start_app"}'),
                          capture_output=True, env=env, timeout=60)
    expect(done.returncode == 1, "a folder named vorlamen counted as the application")
    expect(done.stdout == frame(UNAVAILABLE), "folder: wrong output")
    os.rmdir(os.path.join(folder, "vorlamen"))

    # A stand-in application that records its session and standard streams.
    record = os.path.join(scratch, "started")
    app = os.path.join(folder, "vorlamen")
    with open(app, "w") as script:
        script.write("#!/bin/sh\n"
                     f"out={shlex.quote(record)}\n"
                     'sid=$(cut -d" " -f6 /proc/$$/stat)\n'
                     'echo "$$ $sid $# $(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1)'
                     ' $(readlink /proc/$$/fd/2)" > "$out.tmp"\n'
                     'mv "$out.tmp" "$out"\n')
    os.chmod(app, 0o755)
    spread = b' {\n  "type" :\r\n "start_app"\t}\n'
    done = subprocess.run(under_launcher(1),
                          input=frame(b"{}") + frame(b"not json") + frame(spread),
                          capture_output=True, env=env, timeout=60)
    expect(done.returncode == 0, f"start: status {done.returncode}")
    expect(done.stdout == frame(UNAVAILABLE) + frame(STARTING), f"start: {done.stdout!r}")
    wait_for(lambda: os.path.exists(record), "the application to start")
    with open(record) as text:
        pid, sid, arguments, stdin, stdout, stderr = text.read().split()
    expect(pid == sid, f"application not in a session of its own: pid {pid}, sid {sid}")
    expect(arguments == "0", "the application got arguments")
    expect((stdin, stdout, stderr) == ("/dev/null",) * 3, f"stdio {stdin} {stdout} {stderr}")
    os.remove(record)

    # Standard output already closed: still started, still 0.
    read_end, write_end = os.pipe()
    os.close(read_end)
    done = subprocess.run(under_launcher(1), input=frame(b'{"type":"start_app"}'),
                          stdout=write_end, stderr=subprocess.PIPE, env=env, timeout=60)
    os.close(write_end)
    expect(done.returncode == 0, f"closed output: status {done.returncode}")
    wait_for(lambda: os.path.exists(record), "the application to start with output closed")


if __name__ == "__main__":
    main()
