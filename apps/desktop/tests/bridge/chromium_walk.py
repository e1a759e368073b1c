#!/usr/bin/env python3
"""A real headless Chromium with the test extension, talking through the real native host that
`register_native_host` registered, first with no application, then with bridge_echo_server:
app_unavailable, pairing, hello with notices, sealed requests, and the start request starting
the application beside the host in a session of its own.

    chromium_walk.py ECHO_SERVER HOST REGISTER EXTENSION_FOLDER DEMO

DevTools' Runtime.evaluate (python3-aiohttp's WebSocket client) runs the extension's functions in
its service worker. Every step waits on a condition with a deadline; none sleeps a fixed time."""

import asyncio
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import aiohttp

DEADLINE = 60.0
ECHO_SERVER, BUILT_HOST, REGISTER, EXTENSION, DEMO = (os.path.abspath(a) for a in sys.argv[1:6])


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


async def wait_for(condition, what):
    end = time.monotonic() + DEADLINE
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        await asyncio.sleep(0.05)


class Worker:
    """The extension's service worker, through DevTools."""

    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0

    async def call(self, expression):
        self.next_id += 1
        await self.socket.send_json({"id": self.next_id, "method": "Runtime.evaluate", "params": {
            "expression": expression, "awaitPromise": True, "returnByValue": True}})
        while True:
            message = await asyncio.wait_for(self.socket.receive_json(), DEADLINE)
            if message.get("id") == self.next_id:
                break
        result = message.get("result", {})
        if "exceptionDetails" in result:
            fail("%s threw: %s" % (expression, json.dumps(result["exceptionDetails"])[:400]))
        return result["result"].get("value")


async def walk(root):
    extension_id = open(os.path.join(EXTENSION, "extension_id.txt")).read().strip()
    folder = os.path.join(root, "bin")
    os.makedirs(folder)
    host = os.path.join(folder, "vorlamen-native-host")
    shutil.copy(BUILT_HOST, host)
    config = os.path.join(root, "config")
    profile = os.path.join(config, "chromium")
    os.makedirs(profile)
    local = os.path.join(root, "run")
    os.makedirs(local, mode=0o700)
    registered = subprocess.run([REGISTER, host, config, extension_id], capture_output=True)
    if registered.returncode != 0:
        fail("registration: " + registered.stderr.decode())
    manifest = os.path.join(profile, "NativeMessagingHosts", "com.dunmorvel.vorlamen.json")
    written = json.load(open(manifest))
    if written["path"] != host or written["allowed_origins"] != [
            "chrome-extension://%s/" % extension_id]:
        fail("manifest %r" % written)

    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=local, HOME=root)
    flags = ["--headless=new", "--user-data-dir=" + profile, "--load-extension=" + EXTENSION,
             "--disable-extensions-except=" + EXTENSION, "--remote-debugging-port=0",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--password-store=basic", "--disable-gpu"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    browser = subprocess.Popen(["chromium", *flags, "about:blank"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = None
    try:
        active = os.path.join(profile, "DevToolsActivePort")
        await wait_for(lambda: os.path.exists(active) and open(active).read().count("\n") >= 1,
                       "DevTools' port")
        port = int(open(active).read().split("\n")[0])
        async with aiohttp.ClientSession() as http:
            worker_url = "chrome-extension://%s/background.js" % extension_id
            target = None
            end = time.monotonic() + DEADLINE
            while target is None:
                async with http.get("http://127.0.0.1:%d/json/list" % port) as answer:
                    targets = await answer.json()
                target = next((t for t in targets if t.get("url") == worker_url), None)
                if target is None:
                    if time.monotonic() > end:
                        fail("no service worker among %r" % [t.get("url") for t in targets])
                    await asyncio.sleep(0.1)
            async with http.ws_connect(target["webSocketDebuggerUrl"], max_msg_size=0) as socket:
                worker = Worker(socket)
                end = time.monotonic() + DEADLINE
                while await worker.call("typeof globalThis.pairDone") != "function":
                    if time.monotonic() > end:
                        fail("the service worker's script did not run")
                    await asyncio.sleep(0.1)
                await run_steps(worker, root, folder, local, browser.pid, manifest, config)
    finally:
        browser.terminate()
        try:
            browser.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            browser.kill()


async def run_steps(worker, root, folder, local, browser_pid, manifest, config):
    print("1. no application: app_unavailable", flush=True)
    await worker.call("connect()")
    first = await worker.call("next()")
    if first != {"type": "app_unavailable"}:
        fail("first message %r" % first)

    print("2. the echo server: pairing and hello through the host", flush=True)
    server = subprocess.Popen(
        [ECHO_SERVER, "--local", local, "--data", os.path.join(root, "data"), "--exe-folder",
         folder, "--decide", "accept"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        server.stdout.readline()  # the socket path: listening
        # The first port's host stays unconnected; a new one finds the application.
        await worker.call("connect()")
        code = await worker.call("pair()")
        line = server.stdout.readline().decode().split()
        if line[:1] != ["prompt"] or line[2] != code:
            fail("the prompt %r does not show the extension's code %s" % (line, code))
        pairing = await worker.call("pairDone()")
        if len(pairing) != 32:
            fail("pairing id %r" % pairing)
        await worker.call("hello(true)")

        print("3. sealed requests pass both ways unchanged", flush=True)
        for number in range(3):
            request = json.dumps({"id": number, "method": "status"}, separators=(",", ":"))
            echoed = await worker.call("request(%s)" % json.dumps(request))
            if echoed != request:
                fail("echo %r for %r" % (echoed, request))
    finally:
        server.kill()
        server.wait()
    # The application went away between frames: the host ends, the port closes.
    if await worker.call("next()") != {"type": "disconnected"}:
        fail("the port did not close when the application ended")

    print("4. start-up's bridge slot: pairing, status, broadcast, popup and fill", flush=True)
    before = os.stat(manifest)
    demo = subprocess.Popen(
        [DEMO, "--data", os.path.join(root, "demo-data"), "--local", local, "--exe-folder",
         folder, "--config", config, "--extension",
         open(os.path.join(EXTENSION, "extension_id.txt")).read().strip()],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=dict(os.environ,
                                                               QT_QPA_PLATFORM="offscreen"))

    def line(request=None):
        if request is not None:
            demo.stdin.write((request + "\n").encode())
            demo.stdin.flush()
        return demo.stdout.readline().decode().rstrip("\n")

    try:
        if not line().startswith("socket "):
            fail("the demo did not start its bridge")
        after = os.stat(manifest)
        if (after.st_ino, after.st_mtime_ns) != (before.st_ino, before.st_mtime_ns):
            fail("an equal manifest was written again")
        await worker.call("connect()")
        code = await worker.call("pair()")
        if line() != "prompt " + code:
            fail("the prompt does not show the extension's code " + code)
        if line("accept") != "accept done":
            fail("no prompt to accept")
        await worker.call("pairDone()")
        await worker.call("hello(true)")
        status = json.loads(await worker.call(
            "request(%s)" % json.dumps('{"id":7,"method":"status"}')))
        if status["id"] != 7 or status["result"]["status"] != "missing":
            fail("status %r" % status)
        if line("unlock") != "unlock done":
            fail("unlock")
        told = json.loads(await worker.call("nextSealed()"))
        if told.get("type") != "vault_status" or told.get("status") != "unlocked":
            fail("after unlocking %r" % told)
        if line("save") != "save done":
            fail("save")
        if json.loads(await worker.call("nextSealed()")) != {"type": "items_changed"}:
            fail("no items_changed after the save")
        found = json.loads(await worker.call(
            "request(%s)" % json.dumps('{"id":8,"method":"search","query":"example"}')))
        items = found["result"].get("items", [])
        users = sorted(item.get("account", "") for item in items
                       if "example.com" in json.dumps(item))
        if users != ["ana", "bruno", "carla"]:
            fail("search for example: %r" % found)
        ana = next(item for item in items if item.get("account") == "ana")
        filled = json.loads(await worker.call("request(%s)" % json.dumps(json.dumps(
            {"id": 9, "method": "fill", "item": ana["id"], "url": "https://example.com/login"},
            separators=(",", ":")))))
        if "pw-ana" not in json.dumps(filled) or '"ana"' not in json.dumps(filled):
            fail("fill of ana's login: %r" % filled)
        if line("lock") != "lock done":
            fail("lock")
        told = json.loads(await worker.call("nextSealed()"))
        if told.get("type") != "vault_status" or told.get("status") != "missing":
            fail("after locking %r" % told)
        if line("submit 0") != "submit done":
            fail("submit")
        told = json.loads(await worker.call("nextSealed()"))
        if told != {"type": "vault_status", "status": "missing", "shortcut": told["shortcut"],
                    "theme": told["theme"], "submit_after_fill": False}:
            fail("vault_status %r" % told)
        if line("popup %d" % browser_pid) != "popup 1":
            fail("the popup request reached no extension of Chromium's pid")
        if json.loads(await worker.call("nextSealed()")) != {"type": "open_popup"}:
            fail("no open_popup")
        if line("popup 1") != "popup 0":
            fail("a popup request for another pid reached an extension")
        if line("fill item1 https://example.com/login") != "fill 1":
            fail("the fill reached no extension")
        filled = json.loads(await worker.call("nextSealed()"))
        if filled != {"type": "fill_page", "item": "item1", "url": "https://example.com/login",
                      "open": None, "submit": True, "new_tab": False}:
            fail("fill_page %r" % filled)
    finally:
        demo.kill()
        demo.wait()
    if await worker.call("next()") != {"type": "disconnected"}:
        fail("the port did not close when the demo ended")

    print("5. no application: start_app starts it beside the host", flush=True)
    record = os.path.join(root, "started")
    app = os.path.join(folder, "vorlamen")
    with open(app, "w") as script:
        script.write("#!/bin/sh\n"
                     'sid=$(cut -d" " -f6 /proc/$$/stat)\n'
                     'echo "$$ $sid $(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1)'
                     ' $(readlink /proc/$$/fd/2)" > "%s.tmp"\n'
                     'mv "%s.tmp" "%s"\n' % (record, record, record))
    os.chmod(app, 0o755)
    await worker.call("connect()")
    if await worker.call("next()") != {"type": "app_unavailable"}:
        fail("no app_unavailable before the start")
    await worker.call('send({type: "start_app"})')
    if await worker.call("next()") != {"type": "app_starting"}:
        fail("no app_starting")
    await wait_for(lambda: os.path.exists(record), "the application to start")
    pid, sid, stdin, stdout, stderr = open(record).read().split()
    if pid != sid:
        fail("the application is not in a session of its own (pid %s, sid %s)" % (pid, sid))
    if (stdin, stdout, stderr) != ("/dev/null",) * 3:
        fail("the application's stdio: %s %s %s" % (stdin, stdout, stderr))
    print("chromium walk complete", flush=True)


def main():
    if shutil.which("chromium") is None:
        fail("chromium is not installed (scripts/debian-packages.txt)")
    root = tempfile.mkdtemp(prefix="vorlamen-chromium-")
    try:
        asyncio.run(walk(root))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
