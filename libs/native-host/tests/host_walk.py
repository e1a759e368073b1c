#!/usr/bin/env python3
"""The real native host between the bridge's independent client and bridge_echo_server, started
as a browser starts it (under a copied launcher named like a browser, a shell between): pairing,
hello with notices, sealed echoes, the end of standard input and the application going away.

    host_walk.py ECHO_SERVER HOST CLIENT_FOLDER

Each step waits on frames, lines and process ends, each with a bound; none sleeps."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.abspath(sys.argv[3]))
import bridge_client  # noqa: E402
import walk  # noqa: E402

walk.ECHO_SERVER = os.path.abspath(sys.argv[1])
BUILT_HOST = os.path.abspath(sys.argv[2])


class HostRelay(walk.Relay):
    """The host under a launcher named "CHROME.EXE", reached by a shell."""

    def __init__(self, launcher, host, local_folder):
        command = "sh -c " + shlex.quote('"$HOST" chrome-extension://ignored/; exit $?') + \
            "; exit $?"
        env = dict(os.environ, HOST=host, XDG_RUNTIME_DIR=local_folder)
        self.process = subprocess.Popen([launcher, "-c", command], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)
        self.frames = walk.queue.Queue()
        walk.threading.Thread(target=self._read, daemon=True).start()


def main():
    root = tempfile.mkdtemp(prefix="vorlamen-host-walk-")
    server = None
    try:
        folder = os.path.join(root, "bin")
        os.makedirs(folder)
        host = os.path.join(folder, "vorlamen-native-host")
        os.symlink(BUILT_HOST, host)
        launcher = os.path.join(root, "CHROME.EXE")
        shutil.copy("/bin/sh", launcher)
        server = walk.Server(root, "main", folder)
        local = server.local

        print("pair through the host, accepted", flush=True)
        relay = HostRelay(launcher, host, local)
        extension = bridge_client.Extension()
        walk.pair(server, relay, extension)
        extension.take_pair_done(relay.receive("pair_done"))
        server.out.wait_for("decided", "the decision")

        print("hello with notices, sealed echoes", flush=True)
        relay.send(extension.hello(notices=True))
        extension.take_hello_reply(relay.receive("hello_reply"))
        for number in range(3):
            request = bridge_client.encode({"id": number, "method": "status"})
            relay.send(extension.seal(request))
            if extension.open(relay.receive("the echo")) != request:
                walk.fail("the echo differs")

        print("standard input ends: the host shuts the socket and ends with 0", flush=True)
        relay.process.stdin.close()
        relay.expect_closed("after standard input ended")
        if relay.process.returncode != 0:
            walk.fail("host status %d after standard input ended" % relay.process.returncode)

        print("the application goes away between frames: 0", flush=True)
        relay = HostRelay(launcher, host, local)
        again = bridge_client.Extension()
        again.pairing_id = extension.pairing_id
        again.pairing_key = extension.pairing_key
        relay.send(again.hello())
        if relay.receive("hello_reply")["type"] != "hello_reply":
            walk.fail("the stored pairing did not say hello")
        server.stop()
        server = None
        relay.expect_closed("after the application ended")
        if relay.process.returncode != 0:
            walk.fail("host status %d after the application ended" % relay.process.returncode)

        print("no application: app_unavailable, and nothing started without a start request",
              flush=True)
        relay = HostRelay(launcher, host, local)
        if relay.receive("app_unavailable") != {"type": "app_unavailable"}:
            walk.fail("no app_unavailable")
        relay.process.stdin.close()
        relay.expect_closed("after standard input ended, not connected")
        if relay.process.returncode != 1:
            walk.fail("host status %d with no start request" % relay.process.returncode)
        print("host walk complete", flush=True)
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
