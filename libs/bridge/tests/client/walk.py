"""The bridge protocol end to end: bridge_echo_server in its own folders, reached through
bridge_test_relay started under the native host's name, driven by the independent client.

    walk.py ECHO_SERVER RELAY

Each step waits on frames, lines and process ends, each with a bound; none sleeps."""

import json
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge_client  # noqa: E402

BOUND = 30  # seconds any one wait may take before the walk fails
REFUSAL = "vorlamen: refused a connection from a program that isn't the native host"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


class Lines:
    """The lines of a stream, read on a thread of their own."""

    def __init__(self, stream):
        self.queue = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in iter(stream.readline, b""):
            self.queue.put(line.decode("utf-8", "replace").rstrip("\n"))
        self.queue.put(None)

    def next(self, what):
        try:
            line = self.queue.get(timeout=BOUND)
        except queue.Empty:
            fail("no line for " + what)
        if line is None:
            fail("the stream ended waiting for " + what)
        self.seen.append(line)
        return line

    def wait_for(self, text, what):
        while True:
            line = self.next(what)
            if text in line:
                return line


class Server:
    def __init__(self, root, name, executable_folder, *flags):
        self.local = os.path.join(root, name, "run")
        self.data = os.path.join(root, name, "data")
        self.process = subprocess.Popen(
            [ECHO_SERVER, "--local", self.local, "--data", self.data,
             "--exe-folder", executable_folder, *flags],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = Lines(self.process.stdout)
        self.err = Lines(self.process.stderr)
        self.socket = self.out.next("the socket path")

    def command(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def prompt(self):
        parts = self.out.wait_for("prompt ", "a pairing prompt").split()
        return int(parts[1]), parts[2]

    def stop(self):
        self.process.kill()
        self.process.wait()


class Relay:
    """A browser's native-messaging pipe to the relay, frame by frame."""

    def __init__(self, program, socket):
        self.process = subprocess.Popen([program, socket], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        self.frames = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        out = self.process.stdout
        while True:
            header = out.read(4)
            if len(header) < 4:
                self.frames.put(None)
                return
            (size,) = struct.unpack("<I", header)
            self.frames.put(out.read(size))

    def send(self, message):
        body = message if isinstance(message, bytes) else bridge_client.encode(message)
        self.process.stdin.write(bridge_client.frame(body))
        self.process.stdin.flush()

    def receive(self, what):
        try:
            body = self.frames.get(timeout=BOUND)
        except queue.Empty:
            fail("no frame for " + what)
        if body is None:
            fail("the connection closed waiting for " + what)
        return json.loads(body)

    def expect_closed(self, what):
        try:
            body = self.frames.get(timeout=BOUND)
        except queue.Empty:
            fail("still open: " + what)
        if body is not None:
            fail("a frame where the connection should close (%s): %r" % (what, body))
        self.process.wait(timeout=BOUND)

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=BOUND)


def pair(server, relay, extension, answer="accept"):
    relay.send(extension.pair_start())
    extension.take_pair_reply(relay.receive("pair_reply"))
    relay.send(extension.pair_reveal())
    request_id, code = server.prompt()
    if code != extension.code:
        fail("the two sides show different codes: %s and %s" % (code, extension.code))
    server.command("%s %d" % (answer, request_id))
    return request_id


def main():
    root = tempfile.mkdtemp(prefix="vorlamen-walk-")
    servers = []
    try:
        host_folder = os.path.join(root, "bin")
        os.makedirs(host_folder)
        os.symlink(RELAY, os.path.join(host_folder, "vorlamen-native-host"))
        host = os.path.join(host_folder, "vorlamen-native-host")
        server = Server(root, "main", host_folder)
        servers.append(server)

        print("pair, accepted", flush=True)
        relay = Relay(host, server.socket)
        extension = bridge_client.Extension()
        pair(server, relay, extension)
        extension.take_pair_done(relay.receive("pair_done"))
        server.out.wait_for("decided", "the decision")

        print("hello on the same connection, sealed echoes", flush=True)
        relay.send(extension.hello(notices=True))
        extension.take_hello_reply(relay.receive("hello_reply"))
        for number in range(2):
            request = bridge_client.encode({"id": number, "method": "status"})
            counter = extension.to_app[1]
            sealed = extension.seal(request)
            # The first frame each way uses the IV 00…00, the second ends in 01.
            if bridge_client.frame_iv(counter) != b"\0" * 11 + bytes([number]):
                fail("frame IV")
            relay.send(sealed)
            reply = relay.receive("the echo")
            if extension.from_app[1] != number:
                fail("the application's counter")
            if extension.open(reply) != request:
                fail("the echo differs")

        print("a replay closes", flush=True)
        relay.send(sealed)
        relay.expect_closed("after a replayed frame")

        print("unknown pairing, then pair_start on that connection", flush=True)
        relay = Relay(host, server.socket)
        stranger = bridge_client.Extension()
        stranger.pairing_id = "0" * 32
        relay.send(stranger.hello())
        if relay.receive("unknown_pairing")["type"] != "unknown_pairing":
            fail("unknown pairing")
        relay.send(stranger.pair_start())
        stranger.take_pair_reply(relay.receive("pair_reply after unknown_pairing"))
        relay.close()

        print("a compressed key pairs too", flush=True)
        relay = Relay(host, server.socket)
        compressed = bridge_client.Extension(compressed=True)
        pair(server, relay, compressed)
        compressed.take_pair_done(relay.receive("pair_done for a compressed key"))
        relay.close()

        print("a refusal", flush=True)
        relay = Relay(host, server.socket)
        refused = bridge_client.Extension()
        request_id = pair(server, relay, refused, answer="refuse")
        if relay.receive("pair_rejected")["type"] != "pair_rejected":
            fail("refusal")
        if server.out.wait_for("decided %d" % request_id, "the refusal") != "decided %d 1" % request_id:
            fail("a refusal decides 1")
        relay.close()

        print("while a prompt waits, a second reveal is rejected and the first still pairs", flush=True)
        first = Relay(host, server.socket)
        waiting = bridge_client.Extension()
        first.send(waiting.pair_start())
        waiting.take_pair_reply(first.receive("pair_reply"))
        first.send(waiting.pair_reveal())
        request_id, code = server.prompt()
        second = Relay(host, server.socket)
        other = bridge_client.Extension()
        second.send(other.pair_start())
        other.take_pair_reply(second.receive("pair_reply"))
        second.send(other.pair_reveal())
        if second.receive("pair_rejected")["type"] != "pair_rejected":
            fail("the second reveal")
        server.command("accept %d" % request_id)
        waiting.take_pair_done(first.receive("pair_done"))
        second.close()

        print("a client that leaves withdraws its prompt", flush=True)
        leaving = Relay(host, server.socket)
        gone = bridge_client.Extension()
        leaving.send(gone.pair_start())
        gone.take_pair_reply(leaving.receive("pair_reply"))
        leaving.send(gone.pair_reveal())
        request_id, _ = server.prompt()
        leaving.close()
        server.out.wait_for("withdrawn", "the withdrawn prompt")
        server.command("accept %d" % request_id)
        if server.out.wait_for("decided", "a late answer") != "decided %d 3" % request_id:
            fail("a late answer decides 3")
        first.close()

        print("refusals of other programs", flush=True)
        socat = subprocess.Popen(["socat", "-", "UNIX-CONNECT:" + server.socket],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        server.err.wait_for(REFUSAL, "socat's refusal")
        if socat.stdout.read() != b"":
            fail("socat got bytes")
        socat.wait(timeout=BOUND)
        elsewhere = os.path.join(root, "elsewhere")
        os.makedirs(elsewhere)
        shutil.copy(RELAY, os.path.join(elsewhere, "vorlamen-native-host"))
        copy = Relay(os.path.join(elsewhere, "vorlamen-native-host"), server.socket)
        copy.expect_closed("a copy of the host in another folder")
        server.err.wait_for(REFUSAL, "the copy's refusal")

        print("sixteen relays at once; the seventeenth is shut down", flush=True)
        live = []
        for _ in range(16):
            relay = Relay(host, server.socket)
            relay.send(stranger.hello())
            if relay.receive("unknown_pairing")["type"] != "unknown_pairing":
                fail("one of sixteen")
            live.append(relay)
        seventeenth = Relay(host, server.socket)
        seventeenth.expect_closed("the seventeenth")
        live.pop().close()
        admitted = False
        for _ in range(100):
            relay = Relay(host, server.socket)
            relay.send(stranger.hello())
            body = relay.frames.get(timeout=BOUND)
            if body is not None:
                admitted = True
                live.append(relay)
                break
        if not admitted:
            fail("a place did not free up")
        for relay in live:
            relay.close()

        print("a second copy on a live socket", flush=True)
        probe = subprocess.run([ECHO_SERVER, "--local", server.local, "--data",
                                os.path.join(root, "second"), "--exe-folder", host_folder],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=BOUND)
        if probe.returncode != 1 or b"can't connect: Address already in use" not in probe.stderr:
            fail("the second copy: %r" % probe.stderr)
        server.err.wait_for(REFUSAL, "the probe's refusal")

        print("an expiry after a 2 s pairing time-out", flush=True)
        quick = Server(root, "quick", host_folder, "--pairing-timeout-ms", "2000")
        servers.append(quick)
        relay = Relay(host, quick.socket)
        late = bridge_client.Extension()
        relay.send(late.pair_start())
        late.take_pair_reply(relay.receive("pair_reply"))
        relay.send(late.pair_reveal())
        request_id, _ = quick.prompt()
        if relay.receive("pair_rejected on expiry")["type"] != "pair_rejected":
            fail("expiry")
        quick.out.wait_for("withdrawn", "the expired prompt")
        quick.command("accept %d" % request_id)
        if quick.out.wait_for("decided", "after expiry") != "decided %d 3" % request_id:
            fail("an answer after the expiry decides 3")
        relay.close()

        print("no Secret Service: accepting is rejected", flush=True)
        keyless = Server(root, "keyless", host_folder, "--no-secret-service")
        servers.append(keyless)
        relay = Relay(host, keyless.socket)
        unstored = bridge_client.Extension()
        request_id = pair(keyless, relay, unstored)
        if relay.receive("pair_rejected")["type"] != "pair_rejected":
            fail("pairing without a key store")
        if keyless.out.wait_for("decided", "unstored") != "decided %d 2" % request_id:
            fail("an unstored pairing decides 2")
        relay.close()

        with open(os.path.join(server.data, "extensions.json"), "rb") as stored:
            pairings = json.loads(stored.read())
        if [p["client"] for p in pairings] != ["Python client"] * 3:
            fail("stored pairings: %r" % pairings)
        for p in pairings:
            if len(base64_decode(p["key"])) == 32:
                fail("a key in the clear")
        print("walk complete", flush=True)
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


def base64_decode(text):
    return bridge_client.unb64(text)


if __name__ == "__main__":
    ECHO_SERVER, RELAY = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    main()
