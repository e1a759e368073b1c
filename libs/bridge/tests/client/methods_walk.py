"""The methods end to end: bridge_vault_server (the real request entry and methods over the
fixture vault) reached through bridge_test_relay under the native host's name, driven by the
independent client.

    methods_walk.py VAULT_SERVER RELAY

Each step waits on frames and lines, each with a bound; none sleeps."""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge_client  # noqa: E402
from walk import Lines, Relay, fail  # noqa: E402
import walk  # noqa: E402

GITHUB = "00000000-0000-4000-8000-000000000001"
GOOGLE = "00000000-0000-4000-8000-000000000002"
CARD = "00000000-0000-4000-8000-000000000003"
COMPANY = "00000000-0000-4000-8000-000000000004"
API_KEY = "00000000-0000-4000-8000-000000000005"
SHARED = "00000000-0000-4000-8000-000000000008"
SPACE = "00000000-0000-4000-8000-000000000009"
ARCHIVED = "00000000-0000-4000-8000-00000000000a"
VISIBLE = ["Ana Souza", "Deploy key", "GitHub", "Mail with Google", "Nubank", "Shared mail",
           "Souza Ltda", "Space wiki", "unicode"]


def check(condition, message):
    if not condition:
        fail(message)


class Server:
    def __init__(self, program, root, host_folder):
        self.data = os.path.join(root, "data")
        self.process = walk.subprocess.Popen(
            [program, "--local", os.path.join(root, "run"), "--data", self.data,
             "--exe-folder", host_folder],
            stdin=walk.subprocess.PIPE, stdout=walk.subprocess.PIPE,
            stderr=walk.subprocess.PIPE)
        self.out = Lines(self.process.stdout)
        self.err = Lines(self.process.stderr)
        self.socket = self.out.next("the socket path")

    def command(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        self.out.wait_for("done " + line, "the server doing " + line)

    def next_event(self, prefix, what):
        line = self.out.next(what)
        check(line.startswith(prefix), "%s: %r" % (what, line))
        return line[len(prefix):]

    def stop(self):
        self.process.kill()
        self.process.wait()


class Session:
    def __init__(self, relay, extension):
        self.relay = relay
        self.extension = extension
        self.next_id = 1

    def call(self, method, **keys):
        call_id = self.next_id
        self.next_id += 1
        self.relay.send(self.extension.seal(
            bridge_client.encode(dict({"id": call_id, "method": method}, **keys))))
        message = json.loads(self.extension.open(self.relay.receive(method)))
        check(message.get("id") == call_id, "the reply's id for " + method)
        return message

    def result(self, method, **keys):
        message = self.call(method, **keys)
        check(message["type"] == "reply", "%s failed: %r" % (method, message))
        return message["result"]

    def error(self, method, **keys):
        message = self.call(method, **keys)
        check(message["type"] == "failure", "%s should fail: %r" % (method, message))
        return message["error"]


def start(program, relay_program, root):
    """The server with the relay under the native host's name in ROOT/bin, and a paired session
    through it."""
    host_folder = os.path.join(root, "bin")
    os.makedirs(host_folder)
    host = os.path.join(host_folder, "vorlamen-native-host")
    os.symlink(relay_program, host)
    server = Server(program, root, host_folder)
    try:
        print("pair and say hello", flush=True)
        relay = Relay(host, server.socket)
        extension = bridge_client.Extension()
        relay.send(extension.pair_start())
        extension.take_pair_reply(relay.receive("pair_reply"))
        relay.send(extension.pair_reveal())
        extension.take_pair_done(relay.receive("pair_done"))
        server.out.wait_for("paired", "the pairing")
        relay.send(extension.hello())
        extension.take_hello_reply(relay.receive("hello_reply"))
    except BaseException:
        server.stop()
        raise
    return server, relay, Session(relay, extension)


def titles(session, query):
    result = session.result("search", query=query)
    check(result["kind"] == "items", "search's kind")
    return [item["title"] for item in result["items"]]


def main():
    program, relay_program = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="vorlamen-methods-")
    server = None
    try:
        server, relay, session = start(program, relay_program, root)

        print("status: missing, locked, unlocked", flush=True)
        for step, state in ((None, "missing"), ("files on", "locked"), ("unlock", "unlocked")):
            if step:
                server.command(step)
            status = session.result("status")
            check(status == {"kind": "status", "status": state, "shortcut": ["Ctrl", "Shift", "L"],
                             "theme": "dark", "submit_after_fill": True},
                  "status %s: %r" % (state, status))

        print("search", flush=True)
        check(titles(session, "") == VISIBLE, "every visible item by title")
        check(titles(session, "ÜNÏCÖDÉ") == ["unicode"], "folded search")
        check(titles(session, "mail team") == ["Shared mail"], "two words, title and subtitle")
        check(titles(session, "team zzqx") == [], "both words needed")
        check(session.result("search", query="")["truncated"] is False, "nine are not truncated")
        summaries = {item["id"]: item for item in session.result("search", query="")["items"]}
        check(summaries[GITHUB]["sharing"] is None, "an item never synced")
        check(summaries[SHARED]["sharing"] == {"level": "manage", "owner": None, "space": None,
                                               "ownerDeleted": False, "people": 3},
              "an own item of three people: %r" % summaries[SHARED]["sharing"])
        check(summaries[SPACE]["sharing"]["space"] == {
            "id": "5a5a5a5a-5a5a-5a5a-5a5a-5a5a5a5a5a5a", "name": ""}, "a space item")

        print("get_item", flush=True)
        login = session.result("get_item", item=GITHUB)["item"]
        password = [field for field in login["fields"] if field["key"] == "password"]
        check(password == [{"key": "password", "label": None, "value": None, "concealed": True,
                            "format": "text"}], "the password held back: %r" % password)
        check("hunter2" not in json.dumps(login), "no password anywhere in the detail")
        google = session.result("get_item", item=GOOGLE)["item"]
        check(all(field["key"] != "password" for field in google["fields"]),
              "an empty password is not listed")
        company = session.result("get_item", item=COMPANY)["item"]
        check([field["key"] for field in company["fields"]] ==
              ["tradeName", "companyId", "stateRegistration", "contactName", "email", "phone",
               "address"], "a company's fields in order: %r" % company["fields"])
        card = session.result("get_item", item=CARD)["item"]
        expiry = [field["value"] for field in card["fields"] if field["key"] == "cardExpiry"]
        check(expiry == ["07/2027"], "the card's expiry")
        key = session.result("get_item", item=API_KEY)["item"]
        check([field["value"] for field in key["fields"] if field["key"] == "expiresOn"] ==
              ["1970-01-01"], "the key's expiry day")
        check(session.error("get_item", item=ARCHIVED) == {"code": "not_found"}, "archived")

        print("copies", flush=True)
        check(session.result("copy_field", item=CARD, field={"cardNumber": None}) ==
              {"kind": "done"}, "copy the card number")
        check(server.next_event("copy ", "the card number's copy") == "secret 4111111111111111",
              "the number is copied as a secret")
        check(session.error("copy_field", item=GITHUB, field={"url": 3}) == {"code": "not_found"},
              "a third URL of two")
        check(session.result("copy_totp", item=GITHUB) == {"kind": "done"}, "copy the code")
        code = server.next_event("copy ", "the code's copy (nothing copied before it)")
        check(code.startswith("secret ") and len(code) == 13 and code[7:].isdigit(),
              "the code is six digits, copied as a secret: %r" % code)

        print("fill", flush=True)
        for url in ("https://shop.example/pay", "http://localhost:8080/pay"):
            data = session.result("fill", item=CARD, url=url)["data"]
            check(data["cardholderName"] == "ANA SOUZA" and data["expiryMonth"] == 7,
                  "the card's fill on %s: %r" % (url, data))
            check(server.next_event("usage ", "the fill's count") == "credit_card",
                  "counted as a card")
        check(session.error("fill", item=CARD, url="http://example.com") == {"code": "not_found"},
              "no card on a public http page")
        data = session.result("fill", item=GOOGLE, url="https://mail.example.com/")["data"]
        check(data["signIn"] == {"provider": "Google", "account": "Ana@Example.com"},
              "the sign-in to use: %r" % data)
        check("signIn" not in session.result("fill", item=GITHUB, url="https://github.com/")[
            "data"], "a login with a password has no sign-in")
        check(session.result("fill", item=COMPANY, url="https://a.example")["data"]["company"] ==
              "Souza Ltda", "a company's trade name as its company")
        for kind in ("login", "login", "identity"):
            check(server.next_event("usage ", "a fill's count") == kind, "counted as " + kind)

        print("suggest and generate", flush=True)
        suggestions = session.result("suggest", url="https://mail.example.com/")
        check([item["title"] for item in suggestions["logins"]] == ["Mail with Google",
                                                                    "Shared mail"],
              "the page's logins: %r" % suggestions["logins"])
        check(suggestions["sign_in_with"] == [{"item": GOOGLE, "provider": "Google",
                                               "account": "Ana@Example.com"}],
              "sign in with: %r" % suggestions["sign_in_with"])
        check(suggestions["cards"] and suggestions["identities"], "a secure page's cards")
        check(session.result("suggest", url="nonsense") == {
            "kind": "suggestions", "logins": [], "cards": [], "identities": [], "sign_ins": [],
            "sign_in_with": [], "codes": []}, "an address that does not parse")
        options = {"length": 20, "lowercase": True, "uppercase": True, "digits": True,
                   "symbols": False, "avoidAmbiguous": False}
        generated = session.result("generate_password", options=options)["generated"]
        check(len(generated["password"]) == 20 and generated["entropyBits"] > 100,
              "a password of 20: %r" % generated)
        for length, field in ((3, "length"), (500, "length")):
            check(session.error("generate_password", options=dict(options, length=length)) ==
                  {"code": "invalid_input", "field": field}, "length %d" % length)
        check(session.error("generate_password", options=dict(
            options, lowercase=False, uppercase=False, digits=False)) ==
            {"code": "invalid_input", "field": "characterTypes"}, "no character type")

        print("lock, then no files", flush=True)
        server.command("lock")
        check(session.error("search", query="") == {"code": "locked"}, "a locked vault")
        server.command("files off")
        check(session.error("search", query="") == {"code": "no_vault"}, "no vault")
        check(session.result("status")["status"] == "missing", "missing again")
        relay.close()
        print("methods walk: every step passed", flush=True)
    finally:
        if server:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
