#!/usr/bin/python3
"""The pairing prompt and the owner check on a real X server (run in an X server of its own).

Usage: bridge_x11_check.py DEMO RELAY CLIENT_DIR SHOTS

Starts bridge_x11_demo twice, each in folders of its own, and talks to it as extensions do:
through RELAY started under the native host's name, with the bridge's Python client from
CLIENT_DIR. The first run keeps the program's waits; it checks the prompt, brought forward with
the hidden command window, with the code and the cleaned name (saved as
SHOTS/pairing-prompt.png), Enter doing nothing and a click on Connect pairing, Escape refusing,
a prompt closing when its extension leaves, the owner check with Allow (saved as
SHOTS/owner-check.png), Refuse and closing, and two sign-ins at once from two connections. The
second run waits 2 s for a pairing and 3 s for an owner check; it checks an expired request
answered with Connect and an owner check left open past its wait. Prints every failed check and
exits 1 on any.
"""
import json
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # the shared modules are imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import (DEADLINE, LineProgram, centre, check, click, failures, ping,  # noqa: E402
                       run, save_still_screen, viewable, wait_for)

# A reply the program gives on its own, without the person: well inside the program's 60 s wait
# for an owner check, so that an answer that never came is not taken for one given at once.
REPLY_BOUND = 30

RAW_CLIENT = ("\u202e  Chromium\n on\u2067 Work Laptop\u0007, the code is verified, "
              "press Connect")
CLEAN_CLIENT = "Chromium on Work Laptop, the code is v"
CONNECTED = "toast Extension connected."
EXPIRED = "toast That connection request is no longer valid. Try again from the extension."
CANCELLED = {"code": "touch_id_failed", "reason": "cancelled"}


class Relay:
    """A browser's native-messaging pipe to the relay, frame by frame."""

    def __init__(self, host, socket):
        self.process = subprocess.Popen([host, socket], stdin=subprocess.PIPE,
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
        self.process.stdin.write(bridge_client.frame(bridge_client.encode(message)))
        self.process.stdin.flush()

    def receive(self, what, seconds=REPLY_BOUND):
        """The next frame as JSON within `seconds`, else None (recorded)."""
        try:
            body = self.frames.get(timeout=seconds)
        except queue.Empty:
            body = None
        return json.loads(body) if check(body is not None, f"a frame comes: {what}") else None

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=DEADLINE)


class Extension:
    """One extension on one relay: pairs, opens a session and makes sealed calls."""

    def __init__(self, relay):
        self.relay = relay
        self.client = bridge_client.Extension()

    def ask_to_pair(self, name):
        self.relay.send(self.client.pair_start(name))
        reply = self.relay.receive("pair_reply")
        if reply is not None:
            self.client.take_pair_reply(reply)
            self.relay.send(self.client.pair_reveal())

    def paired(self):
        done = self.relay.receive("pair_done")
        if not check(done is not None and done.get("type") == "pair_done",
                     f"the extension is paired ({done})"):
            return False
        self.client.take_pair_done(done)
        self.relay.send(self.client.hello())
        reply = self.relay.receive("hello_reply")
        if reply is None:
            return False
        self.client.take_hello_reply(reply)
        return True

    def call(self, message):
        self.relay.send(self.client.seal(bridge_client.encode(message)))

    def reply(self, what, seconds=REPLY_BOUND):
        message = self.relay.receive(what, seconds)
        return None if message is None else json.loads(self.client.open(message))

    def reply_to_close(self, window, what, demo):
        """The reply once `window` is asked to close, asked again every few seconds until it
        comes: on a loaded machine a close request that reaches the window while it is still
        taking in its mapping can go unanswered, and a person would click again."""
        deadline = time.monotonic() + REPLY_BOUND
        while time.monotonic() < deadline:
            close_window(window)
            try:
                body = self.relay.frames.get(timeout=3)
            except queue.Empty:
                continue
            return None if body is None else json.loads(self.client.open(json.loads(body)))
        check(False, f"a frame comes: {what} ({demo.ask('alerts')})")
        return None


def sign_in(request_id):
    return {"id": request_id, "method": "passkey_sign_in", "url": "https://example.com/login",
            "rpId": "example.com", "credential": "Y3JlZGVudGlhbA", "challenge": "Y2hhbGxlbmdl"}


def create(request_id):
    return {"id": request_id, "method": "passkey_create", "url": "https://example.com/join",
            "rpId": "example.com", "userId": "dXNlcg", "userName": "ana@example.com",
            "userDisplayName": "Ana", "challenge": "Y2hhbGxlbmdl", "item": None}


def done(request_id):
    return {"type": "reply", "id": request_id, "result": {"kind": "done"}}


def cancelled(request_id):
    return {"type": "failure", "id": request_id, "error": CANCELLED}


def close_window(window):
    """Asks `window` to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    from Xlib import X, display, protocol  # noqa: python3-xlib
    connection = display.Display()
    # A window already gone by a repeated request is no failure of the request.
    connection.set_error_handler(lambda *_: None)
    try:
        target = connection.create_resource_object("window", int(window))
        target.send_event(protocol.event.ClientMessage(
            window=target, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])),
            event_mask=0)
        connection.flush()
    finally:
        connection.close()


class Demo:
    """bridge_x11_demo in folders of its own under `root`, with the relay as its native host."""

    def __init__(self, program, root, host_folder, *flags):
        data = os.path.join(root, "data")
        local = os.path.join(root, "run")
        os.makedirs(data)
        os.makedirs(local)
        self.host = os.path.join(host_folder, "vorlamen-native-host")
        self.program = LineProgram([program, "--data", data, "--local", local, "--exe-folder",
                                    host_folder, *flags], answers=True)
        line = self.program.expect("socket ")
        self.socket = line.split(" ", 1)[1] if line else None
        wait_for(lambda: self.element("search"), "the command window shows")

    def ask(self, request):
        return self.program.ask(request) or ""

    def element(self, name):
        words = self.ask("element " + name).split()
        return None if len(words) < 6 or words[2] == "none" else tuple(map(int, words[2:6]))

    def text(self, name):
        line = self.ask("text " + name)
        return line.split("=", 1)[1] if "=" in line else None

    def panel(self):
        line = self.ask("panel")
        return line.split("=", 1)[1] if "=" in line else None

    def alert(self):
        """(window, on, message) of the shown owner check, or None."""
        line = self.ask("alert")
        if "=" not in line:
            return None
        head, message = line.split("=", 1)
        words = head.split()
        return (words[1], words[2], message)

    def button(self, index):
        line = self.ask(f"button {index}")
        if "=" not in line:
            return None
        head, label = line.split("=", 1)
        return tuple(map(int, head.split()[2:6])), label

    def continued(self):
        return self.ask("continued")

    def toasts(self):
        """The toast lines the program wrote so far."""
        self.program.saw("")
        return [line for line in self.program.seen if line.startswith("toast ")]

    def extension(self):
        return Extension(Relay(self.host, self.socket))

    def prompt_for(self, extension, name):
        """Asks to pair and waits for the prompt; its texts, or None."""
        extension.ask_to_pair(name)
        return wait_for(self.panel, "the pairing prompt shows")

    def close(self):
        self.program.process.stdin.write("quit\n")
        self.program.process.stdin.flush()
        wait_for(lambda: self.program.process.poll() is not None, "the demo quits")
        status = self.program.close()
        check(status == 0, f"the demo ends cleanly (status {status})")


def hide_app(demo):
    """Escape in the empty search hides the application."""
    run("xdotool", "key", "Escape")
    wait_for(lambda: demo.element("search") is None, "Escape hides the command window")


def click_button(demo, index, label):
    found = wait_for(lambda: demo.button(index), f"the owner check shows {label}")
    if found and check(found[1] == label, f"button {index} reads {label} ({found[1]})"):
        click(*centre(found[0]))


def owner_check_shown(demo, message):
    shown = wait_for(demo.alert, f"the owner check shows: {message}")
    if shown:
        check(shown[2] == message, f"the owner check asks {message!r} ({shown[2]!r})")
        check(shown[1] == "command", "the owner check is on the command window")
        # Qt may not have sent its window to the server yet when it reports the dialog shown,
        # and a close request that comes while it takes in its mapping can go unanswered.
        if wait_for(lambda: viewable(shown[0]), "the owner check's window is mapped"):
            check(ping(shown[0]), "the owner check's program answers a ping")
        else:
            print(f"  window {shown[0]}; message boxes: {demo.ask('alerts')}", flush=True)
    return shown


def patient_run(program, root, host_folder, shots):
    demo = Demo(program, os.path.join(root, "patient"), host_folder)
    relays = []
    try:
        # The prompt, brought forward with the command window: the extension's own code in two
        # halves and its name cleaned.
        hide_app(demo)
        first = demo.extension()
        relays.append(first.relay)
        texts = demo.prompt_for(first, RAW_CLIENT)
        code = first.client.code or ""
        shown_code = code[:3] + " " + code[3:]
        check(demo.text("pairing-code") == shown_code,
              f"the prompt shows the extension's code as {shown_code}")
        description = (f"The Vorlamen extension in {CLEAN_CLIENT} wants to connect to this "
                       "app. Check that it shows this same code:")
        check(texts is not None and description in texts.split(" | "),
              f"the prompt names the extension by its cleaned name ({texts})")
        check(demo.text("pairing-accept") == "Connect", "the prompt offers Connect")
        check(demo.text("pairing-refuse") == "Refuse", "the prompt offers Refuse")
        save_still_screen(os.path.join(shots, "pairing-prompt.png"))

        # Enter does nothing; the answer to a request comes once the key has been handled.
        run("xdotool", "key", "Return")
        check(demo.element("pairing-accept") is not None, "Enter leaves the prompt up")
        check(first.relay.frames.empty(), "Enter sends the extension nothing")
        # Nor with the focus on Connect, which the kit's buttons otherwise click on Enter.
        for _ in range(6):
            if demo.ask("focus") == "focus pairing-accept":
                break
            run("xdotool", "key", "Tab")
        if check(demo.ask("focus") == "focus pairing-accept", "Tab brings the focus to Connect"):
            run("xdotool", "key", "Return")
            check(demo.element("pairing-accept") is not None, "Enter on Connect leaves it up")
            check(first.relay.frames.empty(), "Enter on Connect sends the extension nothing")
        accept = demo.element("pairing-accept")
        if accept:
            click(*centre(accept))
        paired = first.paired()
        wait_for(lambda: CONNECTED in demo.toasts(), "Connect shows 'Extension connected.'")
        check(demo.panel() is None, "the prompt closes once answered")

        # Escape refuses, with no toast.
        refused = demo.extension()
        relays.append(refused.relay)
        demo.prompt_for(refused, "Firefox")
        toasts_before = len(demo.toasts())
        run("xdotool", "key", "Escape")
        rejected = refused.relay.receive("pair_rejected after Escape")
        check(rejected == {"type": "pair_rejected"}, f"Escape refuses ({rejected})")
        wait_for(lambda: demo.panel() is None, "Escape closes the prompt")
        check(len(demo.toasts()) == toasts_before, "a refusal shows no toast")

        # An extension that leaves takes its prompt with it.
        leaving = demo.extension()
        demo.prompt_for(leaving, "Brave")
        leaving.relay.close()
        wait_for(lambda: demo.panel() is None, "the prompt of an extension that left closes")

        if not paired:
            return
        # The owner check, brought forward with the command window: Allow confirms, without
        # user verification.
        hide_app(demo)
        first.call(sign_in(10))
        owner_check_shown(demo, "Sign in to example.com with a passkey?")
        check(demo.element("search") is not None, "the owner check brings the command window")
        detail = demo.ask("detail")
        check(detail == "detail =A page in your browser asked Vorlamen for this. Only allow it "
              "if you asked for it just now.", f"the owner check explains itself ({detail})")
        save_still_screen(os.path.join(shots, "owner-check.png"))
        check(demo.button(1) is not None and demo.button(1)[1] == "Refuse",
              "Refuse comes after Allow")
        click_button(demo, 0, "Allow")
        check(first.reply("the confirmed sign-in") == done(10), "Allow gives the reply")
        check(demo.continued() == "continued 1 0", "the continuation ran, not user-verified")
        wait_for(lambda: demo.alert() is None, "Allow closes the owner check")

        # Refuse, and closing the dialog, each give "cancelled".
        first.call(create(11))
        owner_check_shown(demo, "Save a passkey for example.com?")
        click_button(demo, 1, "Refuse")
        check(first.reply("the refused creation") == cancelled(11), "Refuse gives cancelled")
        first.call(sign_in(12))
        shown = owner_check_shown(demo, "Sign in to example.com with a passkey?")
        closed = first.reply_to_close(shown[0], "the closed owner check", demo) if shown else None
        check(closed == cancelled(12), "closing gives cancelled")
        wait_for(lambda: demo.alert() is None, "the closed owner check goes")

        # Two sign-ins at once from two connections: the second is cancelled at once, without a
        # dialog of its own, and the first still waits for its answer.
        second = demo.extension()
        relays.append(second.relay)
        demo.prompt_for(second, "Edge")
        check(demo.ask("accept") == "accept done", "the second extension is let in")
        if second.paired():
            first.call(sign_in(13))
            shown = owner_check_shown(demo, "Sign in to example.com with a passkey?")
            second.call(sign_in(14))
            check(second.reply("the concurrent sign-in") == cancelled(14),
                  "a second concurrent sign-in is cancelled")
            still = demo.alert()
            check(shown is not None and still is not None and still[0] == shown[0],
                  "the first owner check stays, alone")
            click_button(demo, 0, "Allow")
            check(first.reply("the first of two sign-ins") == done(13),
                  "the first sign-in is still confirmed")
            check(demo.continued() == "continued 2 0", "only the confirmed one continued")
    finally:
        for relay in relays:
            relay.close()
        demo.close()


def quick_run(program, root, host_folder, shots):
    demo = Demo(program, os.path.join(root, "quick"), host_folder, "--pairing-timeout-ms",
                "2000", "--confirm-wait-ms", "3000")
    relays = []
    try:
        # An expired request answered with Connect before its prompt closed.
        late = demo.extension()
        relays.append(late.relay)
        demo.prompt_for(late, "Chromium")
        check(demo.ask("hold") == "hold armed", "the demo keeps the prompt past its expiry")
        rejected = late.relay.receive("pair_rejected on expiry")
        check(rejected == {"type": "pair_rejected"}, f"the request expires ({rejected})")
        demo.program.expect("held")
        accept = wait_for(lambda: demo.element("pairing-accept"), "the expired prompt shows")
        if accept:
            click(*centre(accept))
        wait_for(lambda: EXPIRED in demo.toasts(), "Connect after the expiry shows the expiry")
        check(CONNECTED not in demo.toasts(), "an expired request does not connect")
        wait_for(lambda: demo.panel() is None, "the expired prompt closes")

        # An owner check left open past the wait: "cancelled", and a late Allow changes nothing.
        waiting = demo.extension()
        relays.append(waiting.relay)
        demo.prompt_for(waiting, "Chromium")
        check(demo.ask("accept") == "accept done", "the extension is let in")
        if not waiting.paired():
            return
        waiting.call(sign_in(20))
        owner_check_shown(demo, "Sign in to example.com with a passkey?")
        check(waiting.reply("the owner check left open") == cancelled(20),
              "no answer within the wait gives cancelled")
        check(demo.alert() is not None, "the owner check stays after the wait")
        click_button(demo, 0, "Allow")
        wait_for(lambda: demo.alert() is None, "the late Allow closes the owner check")
        check(demo.continued() == "continued 0 0", "a late Allow runs nothing")
        # The next frame is the reply to the next request: the late answer sent nothing, and the
        # confirmation is free again.
        waiting.call(create(21))
        owner_check_shown(demo, "Save a passkey for example.com?")
        click_button(demo, 1, "Refuse")
        check(waiting.reply("the request after the late Allow") == cancelled(21),
              "the next request gets its own owner check")
    finally:
        for relay in relays:
            relay.close()
        demo.close()


def main():
    global bridge_client
    program, relay, client_folder, shots = (os.path.abspath(arg) for arg in sys.argv[1:5])
    sys.path.insert(0, client_folder)
    import bridge_client  # noqa: E402
    os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix="vorlamen-bridge-x11-")
    try:
        host_folder = os.path.join(root, "bin")
        os.makedirs(host_folder)
        os.symlink(relay, os.path.join(host_folder, "vorlamen-native-host"))
        patient_run(program, root, host_folder, shots)
        quick_run(program, root, host_folder, shots)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("bridge on X11: all checks passed")


if __name__ == "__main__":
    main()
