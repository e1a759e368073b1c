#!/usr/bin/python3
"""The update loop end to end: update_demo checks a loopback feed, installs the package it
offers into a scratch program folder and restarts into the new `vorlamen`, which takes the
single-instance lock once the demo has quit.

    update_restart_walk.py UPDATE_DEMO VORLAMEN LSAN_SUPPRESSIONS SCRATCH

Every wait is on a printed line or a process state, each with a deadline.
"""

import atexit
import base64
import ctypes
import fcntl
import http.server
import os
import select
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE = 120.0
PR_SET_CHILD_SUBREAPER = 36


def fail(message):
    print("update_restart_walk: " + message, file=sys.stderr)
    sys.exit(1)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    leaf, leaf_key = os.path.join(folder, "leaf.pem"), os.path.join(folder, "leaf.key")
    csr, ext = os.path.join(folder, "leaf.csr"), os.path.join(folder, "leaf.ext")
    with open(ext, "w") as out:
        out.write("subjectAltName=IP:127.0.0.1\n")
    run("openssl", "req", "-x509", *ec, "-days", "1", "-subj", "/CN=vorlamen-walk-ca",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
        "keyUsage=critical,keyCertSign", "-keyout", ca_key, "-out", ca)
    run("openssl", "req", *ec, "-subj", "/CN=127.0.0.1", "-keyout", leaf_key, "-out", csr)
    run("openssl", "x509", "-req", "-days", "1", "-in", csr, "-CA", ca, "-CAkey", ca_key,
        "-CAcreateserial", "-extfile", ext, "-out", leaf)
    return ca, leaf, leaf_key


def make_package(folder, vorlamen):
    """app-1.4.0/ with a `vorlamen` that runs the built program (so the package stays small
    beside a sanitised build of several hundred MiB) and a marker file."""
    top = os.path.join(folder, "build", "app-1.4.0")
    os.makedirs(top)
    with open(os.path.join(top, "vorlamen"), "w") as out:
        out.write("#!/bin/sh\nexec '" + vorlamen + "' \"$@\"\n")
    os.chmod(os.path.join(top, "vorlamen"), 0o755)
    with open(os.path.join(top, "marker"), "w") as out:
        out.write("1.4.0\n")
    package = os.path.join(folder, "Vorlamen_1.4.0_x64.tar")
    run("tar", "--format=ustar", "-C", os.path.join(folder, "build"), "-cf", package, "app-1.4.0")
    key = os.path.join(folder, "update.key")
    run("minisign", "-G", "-W", "-f", "-p", key + ".pub", "-s", key)
    run("minisign", "-S", "-s", key, "-m", package, "-x", package + ".minisig", "-t",
        "timestamp:1\tfile:Vorlamen_1.4.0_x64.tar\thashed")
    with open(key + ".pub", "rb") as public:
        with open(os.path.join(folder, "key.b64"), "w") as out:
            out.write(base64.b64encode(public.read()).decode())
    with open(package + ".minisig", "rb") as signature:
        encoded = base64.b64encode(signature.read()).decode()
    with open(package, "rb") as body:
        return body.read(), encoded


def serve(folder, routes):
    ca, leaf, leaf_key = make_certificates(folder)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = routes.get(self.path)
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(leaf, leaf_key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, ca


class Lines:
    def __init__(self, process):
        self.process = process
        self.pending = b""

    def until(self, wanted, refused=()):
        end = time.monotonic() + DEADLINE
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                text = line.decode()
                print("demo: " + text)
                if text == wanted:
                    return text
                if text in refused or (wanted.startswith("started") and text.startswith(wanted)):
                    return text
            left = end - time.monotonic()
            if left <= 0:
                fail("no line " + repr(wanted))
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    fail("the demo ended before " + repr(wanted))
                self.pending += chunk


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            fail("never " + what)
        time.sleep(0.05)


def lock_is_held(path):
    with open(path, "a") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        fcntl.flock(lock, fcntl.LOCK_UN)
        return False


def main():
    demo, vorlamen, suppressions, scratch = sys.argv[1:5]
    vorlamen = os.path.abspath(vorlamen)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    # The new copy is the demo's child and outlives it: taken in here, so its status is ours.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    app = os.path.join(scratch, "app")
    os.makedirs(app)
    try:
        os.link(vorlamen, os.path.join(app, "vorlamen"))
    except OSError:
        shutil.copy2(vorlamen, os.path.join(app, "vorlamen"))
    with open(os.path.join(app, "vorlamen-native-host"), "w") as out:
        out.write("old host\n")

    package, signature = make_package(scratch, vorlamen)
    feed = ('{"version": "v1.4.0", "platforms": {"linux-x86_64": {"signature": "%s", '
            '"url": "PACKAGE"}}}') % signature
    routes = {}
    server, ca = serve(scratch, routes)
    base = "https://127.0.0.1:%d/" % server.server_address[1]
    routes["/v1/releases/desktop/latest-linux-x86_64.json"] = feed.replace(
        "PACKAGE", base + "package").encode()
    routes["/package"] = package

    data = os.path.join(scratch, "data")
    runtime = tempfile.mkdtemp(prefix="vorlamen-walk-")
    atexit.register(shutil.rmtree, runtime, True)
    environment = dict(os.environ)
    environment.update({
        "VORLAMEN_APP_DATA_DIR": data,
        "VORLAMEN_API_URL": "http://127.0.0.1:9/",
        "QT_QPA_PLATFORM": "offscreen",
        "HOME": scratch,
        "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
        "XDG_DATA_HOME": os.path.join(scratch, "share"),
        # Short, for the sockets' path limit.
        "XDG_RUNTIME_DIR": runtime,
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(scratch, "no-bus"),
        "LSAN_OPTIONS": "suppressions=" + suppressions,
    })
    process = subprocess.Popen(
        [demo, app, base, os.path.join(scratch, "key.b64"), ca, str(2 * len(package))],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment)
    lines = Lines(process)
    lines.until("holding the lock")

    process.stdin.write(b"check\n")
    process.stdin.flush()
    if lines.until("phase Ready 1.4.0", refused=("phase Failed",)) != "phase Ready 1.4.0":
        fail("the update failed")
    names = sorted(os.listdir(app))
    if names != ["marker", "vorlamen", "vorlamen-native-host"]:
        fail("the folder holds " + repr(names))
    with open(os.path.join(app, "vorlamen")) as new:
        if vorlamen not in new.read():
            fail("vorlamen was not replaced")

    process.stdin.write(b"restart\n")
    process.stdin.flush()
    started = lines.until("started ", refused=("refused",))
    if not started.startswith("started "):
        fail("the restart was refused")
    pid = int(started.split()[1])
    ended = []
    # A failing check below must not leave the new copy running.
    atexit.register(lambda: ended or os.kill(pid, signal.SIGKILL))
    if process.wait(timeout=DEADLINE) != 0:
        fail("the demo ended with status %d" % process.returncode)

    # The package's `vorlamen` is a script that runs the built program: read the arguments once
    # it has.
    built = os.path.realpath(vorlamen)
    wait_for(lambda: os.readlink("/proc/%d/exe" % pid) == built, "the built program ran")
    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
        arguments = cmdline.read().split(b"\0")[:-1]
    if [a.decode() for a in arguments[1:]] != ["--takes-over"]:
        fail("the new copy has the arguments " + repr(arguments))
    wait_for(lambda: lock_is_held(os.path.join(data, "instance.lock")),
             "the new copy held the lock")

    os.kill(pid, signal.SIGTERM)
    _, status = os.waitpid(pid, 0)
    ended.append(status)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        fail("the new copy ended with %r" % status)
    server.shutdown()
    shutil.rmtree(scratch, ignore_errors=True)
    print("update_restart_walk: passed")


main()
