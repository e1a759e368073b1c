#!/usr/bin/python3
"""Tests of the dev server over loopback (one in process), with its own statement builder and
PyNaCl keys."""

import datetime
import gc
import http.client
import io
import json
import os
import secrets
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import tracemalloc
import unittest
import urllib.error
import urllib.parse
import urllib.request
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devserver import statements, wire  # noqa: E402
from devserver.app import make_app  # noqa: E402
from devserver.auth import PNG_SIGNATURE  # noqa: E402
from devserver.state import State  # noqa: E402
from aiohttp.test_utils import TestClient, TestServer  # noqa: E402
from nacl.signing import SigningKey  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "server.py")


class Server:
    def __init__(self, *flags, db=":memory:", stderr=None):
        self.process = subprocess.Popen([sys.executable, SERVER, "--db", db, *flags],
                                        stdout=subprocess.PIPE, stderr=stderr, text=True)
        self.base = self.process.stdout.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def call(self, method, path, body=None, token=None, raw=None):
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        request = urllib.request.Request(self.base + path, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        if token is not None:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                text = response.read()
                return response.status, json.loads(text) if text else None
        except urllib.error.HTTPError as error:
            text = error.read()
            return error.code, json.loads(text) if text else None

    def get_many(self, paths):
        """GETs the paths over one kept-alive connection."""
        address = urllib.parse.urlsplit(self.base)
        connection = http.client.HTTPConnection(address.hostname, address.port, timeout=10)
        try:
            for path in paths:
                connection.request("GET", path)
                connection.getresponse().read()
        finally:
            connection.close()


b64 = wire.b64url


b64 = wire.b64url


class Account:
    """A client's side of one account: keys made here, statements built by the server module."""

    def __init__(self, email):
        self.email = email
        self.id = uuid.uuid4().bytes
        self.login = SigningKey.generate()
        self.identity = SigningKey.generate()
        self.encryption_key = secrets.token_bytes(32)
        self.recovery = SigningKey.generate()
        self.device = Device()

    def creation_body(self, code):
        login_key = bytes(self.login.verify_key)
        signing_key = bytes(self.identity.verify_key)
        recovery_key = bytes(self.recovery.verify_key)
        return {
            "email": self.email, "code": code, "locale": "en", "accountId": str(uuid.UUID(
                bytes=self.id)),
            "kdf": {"salt": b64(bytes(16)), "memoryKib": 19456, "iterations": 2,
                    "parallelism": 1},
            "loginPublicKey": b64(login_key),
            "loginKeySignature": b64(self.login.sign(
                statements.login_key_statement(self.id, 1, login_key)).signature),
            "keyset": b64(bytes(24 + 113)),
            "encryptionPublicKey": b64(self.encryption_key),
            "signingPublicKey": b64(signing_key),
            "identitySignature": b64(self.identity.sign(statements.identity_statement(
                self.id, 1, self.encryption_key, signing_key)).signature),
            "device": self.device.json(),
            "recovery": {
                "publicKey": b64(recovery_key), "keyset": b64(bytes(40)),
                "signature": b64(self.recovery.sign(statements.recovery_login_key_statement(
                    self.id, 1, recovery_key)).signature),
            },
        }


class Device:
    def __init__(self):
        self.id = uuid.uuid4().bytes
        self.key = SigningKey.generate()

    def json(self):
        return {"id": str(uuid.UUID(bytes=self.id)), "name": "laptop", "platform": "linux",
                "publicKey": b64(bytes(self.key.verify_key))}


class ServerCalls(unittest.TestCase):
    """A server of its own per test, and the calls that sign up, sign in and renew."""

    def setUp(self):
        self.server = Server("--test")
        self.addCleanup(self.server.close)

    def create(self, email="ana@example.test"):
        account = Account(email)
        call = self.server.call
        self.assertEqual(call("POST", "v1/auth/email-codes", {"email": email, "locale": "en"})[0],
                         204)
        code = call("GET", "_test/email-code?email=" + email)[1]["code"]
        self.assertEqual(call("POST", "v1/auth/email-codes/check",
                              {"email": email, "code": "x" + code})[1], {"error": "invalid_code"})
        self.assertEqual(call("POST", "v1/auth/email-codes/check",
                              {"email": email, "code": code})[0], 204)
        status, signed_in = call("POST", "v1/account", account.creation_body(code))
        self.assertEqual(status, 200, signed_in)
        return account, signed_in["session"]["token"]

    def checked_code(self, email):
        call = self.server.call
        call("POST", "v1/auth/email-codes", {"email": email, "locale": "en"})
        code = call("GET", "_test/email-code?email=" + email)[1]["code"]
        self.assertEqual(call("POST", "v1/auth/email-codes/check",
                              {"email": email, "code": code})[0], 204)
        return code

    def challenge(self, body):
        status, answer = self.server.call("POST", "v1/auth/challenges", body)
        self.assertEqual(status, 200, answer)
        return wire.b64url_decode(answer["challenge"])

    def login(self, account, device, challenge=None, key=None):
        challenge = challenge or self.challenge({"purpose": "login", "email": account.email})
        statement = statements.login_proof_statement(challenge, account.id, device.id,
                                                 bytes(device.key.verify_key))
        signature = (key or account.login).sign(statement).signature
        return self.server.call("POST", "v1/auth/login", {
            "email": account.email, "challenge": b64(challenge), "device": device.json(),
            "signature": b64(signature)})

    def renew(self, account, device, challenge=None):
        challenge = challenge or self.challenge(
            {"purpose": "session", "deviceId": str(uuid.UUID(bytes=device.id))})
        signature = device.key.sign(
            statements.device_session_statement(challenge, account.id, device.id)).signature
        return self.server.call("POST", "v1/auth/sessions", {
            "accountId": str(uuid.UUID(bytes=account.id)),
            "deviceId": str(uuid.UUID(bytes=device.id)), "challenge": b64(challenge),
            "signature": b64(signature)})

    def reauth(self, account, device, token):
        status, answer = self.server.call("POST", "v1/auth/challenges/reauth", {}, token=token)
        self.assertEqual(status, 200, answer)
        challenge = wire.b64url_decode(answer["challenge"])
        signature = account.login.sign(
            statements.reauth_statement(challenge, account.id, device.id)).signature
        return self.server.call("POST", "v1/auth/reauth",
                                {"challenge": b64(challenge), "signature": b64(signature)},
                                token=token)


    def recovery_proof(self, account, purpose, device=None):
        challenge = self.challenge({"purpose": "recovery", "email": account.email})
        statement = statements.recovery_proof_statement(
            challenge, account.id, purpose, device and device.id,
            device and bytes(device.key.verify_key))
        return {"email": account.email, "challenge": b64(challenge),
                "signature": b64(account.recovery.sign(statement).signature)}

    def start_recovery(self, account):
        call = self.server.call
        self.assertEqual(call("POST", "v1/auth/email-codes", {
            "email": account.email, "locale": "en", "purpose": "recovery"})[0], 204)
        code = call("GET", f"_test/email-code?email={account.email}&purpose=recovery")[1]["code"]
        return call("POST", "v1/account/recovery",
                    dict(self.recovery_proof(account, "start"), code=code))

    def complete_recovery(self, account, device, kdf=None):
        """Completes with fresh login and recovery keys; the keyset bytes are placeholders."""
        login = SigningKey.generate()
        recovery = SigningKey.generate()
        login_key, recovery_key = bytes(login.verify_key), bytes(recovery.verify_key)
        body = dict(self.recovery_proof(account, "complete", device), **{
            "device": device.json(),
            "kdf": kdf or {"salt": b64(bytes(16)), "memoryKib": 19456, "iterations": 2,
                           "parallelism": 1},
            "keysetVersion": 2, "keyset": b64(bytes(24 + 113)), "loginPublicKey": b64(login_key),
            "loginKeySignature": b64(login.sign(
                statements.login_key_statement(account.id, 2, login_key)).signature),
            "recovery": {"publicKey": b64(recovery_key), "keyset": b64(bytes(40)),
                         "signature": b64(recovery.sign(statements.recovery_login_key_statement(
                             account.id, 1, recovery_key)).signature)}})
        return self.server.call("POST", "v1/account/recovery/complete", body)

    def available_in(self, started, before):
        available = datetime.datetime.fromisoformat(started["availableAt"].replace("Z", "+00:00"))
        return available.timestamp() - before


class DevServerTest(ServerCalls):
    def test_statements_have_the_documented_sizes(self):
        key = bytes(32)
        self.assertEqual(len(statements.identity_statement(bytes(16), 1, key, key)), 128)
        self.assertEqual(len(statements.login_key_statement(bytes(16), 1, key)), 93)
        self.assertEqual(len(statements.recovery_login_key_statement(bytes(16), 1, key)), 102)

    def test_base64url_is_read_strictly(self):
        rows = [("YWI", b"ab"), ("-_8", b"\xfb\xff"), ("YWI=", None), ("+/8", None),
                ("YWJ", None), ("Y", None), ("", b"")]
        for text, expected in rows:
            with self.subTest(text=text):
                self.assertEqual(wire.b64url_decode(text), expected)

    def test_account_creation_login_and_account_read(self):
        account, token = self.create()
        status, record = self.server.call("GET", "v1/account", token=token)
        self.assertEqual(status, 200)
        self.assertEqual(record["id"], str(uuid.UUID(bytes=account.id)))
        self.assertEqual(record["keysetVersion"], 1)
        self.assertEqual(record["identityEpoch"], 1)
        self.assertNotIn("name", record)
        self.assertEqual(self.server.call("POST", "v1/account", account.creation_body("1"))[0], 400)

        status, prelogin = self.server.call("POST", "v1/auth/prelogin", {"email": account.email})
        self.assertEqual((status, prelogin["accountId"]), (200, record["id"]))
        self.assertEqual(self.server.call("POST", "v1/auth/prelogin", {"email": "x@y"}),
                         (404, {"error": "not_found"}))
        second = Device()
        status, signed_in = self.login(account, second)
        self.assertEqual(status, 200, signed_in)
        self.assertEqual(signed_in["account"], record)
        self.assertEqual(self.login(account, Device(), key=SigningKey.generate()),
                         (401, {"error": "invalid_credentials"}))

    def test_account_creation_refusals(self):
        account, _ = self.create()
        call = self.server.call
        call("POST", "v1/auth/email-codes", {"email": account.email, "locale": "en"})
        code = call("GET", "_test/email-code?email=" + account.email)[1]["code"]
        call("POST", "v1/auth/email-codes/check", {"email": account.email, "code": code})
        self.assertEqual(call("POST", "v1/account", Account(account.email).creation_body(code)),
                         (409, {"error": "account_exists"}))

        other = Account("bea@example.test")
        call("POST", "v1/auth/email-codes", {"email": other.email, "locale": "en"})
        unchecked = call("GET", "_test/email-code?email=" + other.email)[1]["code"]
        self.assertEqual(call("POST", "v1/account", other.creation_body(unchecked)),
                         (400, {"error": "invalid_code"}))
        call("POST", "v1/auth/email-codes/check", {"email": other.email, "code": unchecked})
        rows = [
            ("identity over epoch 2", "identitySignature", b64(other.identity.sign(
                statements.identity_statement(other.id, 2, other.encryption_key,
                                          bytes(other.identity.verify_key))).signature)),
            ("31-byte key", "encryptionPublicKey", b64(bytes(31))),
            ("23-byte keyset", "keyset", b64(bytes(23))),
        ]
        for name, key, value in rows:
            with self.subTest(name):
                body = other.creation_body(unchecked)
                body[key] = value
                self.assertEqual(call("POST", "v1/account", body)[0], 400)

    def test_challenges_are_one_time_and_bound(self):
        account, _ = self.create()
        device = account.device
        device_id = str(uuid.UUID(bytes=device.id))
        self.assertEqual(self.server.call("POST", "v1/auth/challenges", {"purpose": "other"}),
                         (400, {"error": "invalid_request"}))
        used = self.challenge({"purpose": "session", "deviceId": device_id})
        self.assertEqual(self.renew(account, device, used)[0], 200)
        rows = [
            ("used twice", used),
            ("another purpose", self.challenge({"purpose": "login", "email": account.email})),
            ("another subject", self.challenge(
                {"purpose": "session", "deviceId": str(uuid.uuid4())})),
        ]
        for name, challenge in rows:
            with self.subTest(name):
                self.assertEqual(self.renew(account, device, challenge),
                                 (401, {"error": "invalid_credentials"}))

        # A bad first use consumes the challenge too.
        spent = self.challenge({"purpose": "session", "deviceId": device_id})
        impostor = Device()
        impostor.id = device.id
        self.assertEqual(self.renew(account, impostor, spent)[0], 401)
        self.assertEqual(self.renew(account, device, spent)[0], 401)

        late = self.challenge({"purpose": "session", "deviceId": device_id})
        self.server.call("POST", "_test/clock", {"advance": 121})
        self.assertEqual(self.renew(account, device, late)[0], 401)

    def test_sessions_expire_and_revoked_devices_stay_out(self):
        account, token = self.create()
        second = Device()
        _, signed_in = self.login(account, second)
        second_token = signed_in["session"]["token"]
        self.assertEqual(self.server.call("DELETE", "v1/devices/" + str(uuid.UUID(
            bytes=second.id)), token=token), (403, {"error": "reauth_required"}))
        self.assertEqual(self.reauth(account, account.device, token)[0], 204)
        self.assertEqual(self.server.call("DELETE", "v1/devices/" + str(uuid.UUID(
            bytes=second.id)), token=token)[0], 204)
        self.assertEqual(self.server.call("GET", "v1/account", token=second_token),
                         (401, {"error": "device_revoked"}))
        self.assertEqual(self.renew(account, second), (401, {"error": "device_revoked"}))
        self.assertEqual(self.server.call("DELETE", "v1/devices/" + str(uuid.uuid4()),
                                          token=token), (404, {"error": "not_found"}))

        self.server.call("POST", "_test/clock", {"advance": 3601})
        self.assertEqual(self.server.call("GET", "v1/account", token=token),
                         (401, {"error": "unauthorized"}))
        self.assertEqual(self.server.call("GET", "v1/account", token="nope"),
                         (401, {"error": "unauthorized"}))

    def test_every_key_derivation_below_the_clients_floor_is_refused(self):
        # The client's floor: memoryKib 19456, iterations 2, parallelism 1.
        floor = {"salt": b64(bytes(16)), "memoryKib": 19456, "iterations": 2, "parallelism": 1}
        weak = [
            ("memory one under", dict(floor, memoryKib=19455)),
            ("no memory", dict(floor, memoryKib=0)),
            ("one iteration", dict(floor, iterations=1)),
            ("no lanes", dict(floor, parallelism=0)),
            ("the least of each", dict(floor, memoryKib=8, iterations=1, parallelism=1)),
        ]
        call = self.server.call
        account, token = self.create()
        self.assertEqual(self.reauth(account, account.device, token)[0], 204)
        self.assertEqual(call("POST", "_test/recovery-wait", {"seconds": 0})[0], 204)
        self.assertEqual(self.start_recovery(account)[0], 200)
        other = Account("bea@example.test")
        code = self.checked_code(other.email)
        new_login = SigningKey.generate()
        new_key = bytes(new_login.verify_key)

        def keyset_body(kdf):
            return {"kdf": kdf, "keysetVersion": 2, "keyset": b64(bytes(64)),
                    "loginPublicKey": b64(new_key),
                    "loginKeySignature": b64(new_login.sign(statements.login_key_statement(
                        account.id, 2, new_key)).signature)}

        refused = (400, {"error": "invalid_request"})
        for name, kdf in weak:
            with self.subTest(name):
                sign_up = dict(other.creation_body(code), kdf=kdf)
                self.assertEqual(call("POST", "v1/account", sign_up), refused)
                self.assertEqual(call("PUT", "v1/account/keyset", keyset_body(kdf), token=token),
                                 refused)
                self.assertEqual(self.complete_recovery(account, Device(), kdf), refused)
        # At the floor, each is taken; nothing refused before was spent.
        self.assertEqual(call("POST", "v1/account", other.creation_body(code))[0], 200)
        self.assertEqual(call("PUT", "v1/account/keyset", keyset_body(floor), token=token)[0],
                         200)
        self.assertEqual(call("POST", "_test/recovery-wait", {"seconds": 0})[0], 204)
        status, completed = self.complete_recovery(account, Device(), floor)
        self.assertEqual(status, 409, completed)  # the keyset moved on: version 2 is taken

    def test_keyset_change_needs_reauth_and_the_next_version(self):
        account, token = self.create()
        new_login = SigningKey.generate()
        new_key = bytes(new_login.verify_key)

        def body(version):
            return {"kdf": {"salt": b64(bytes(range(16))), "memoryKib": 19456, "iterations": 3,
                            "parallelism": 1},
                    "keysetVersion": version, "keyset": b64(bytes(64)),
                    "loginPublicKey": b64(new_key),
                    "loginKeySignature": b64(new_login.sign(statements.login_key_statement(
                        account.id, version, new_key)).signature)}

        self.assertEqual(self.server.call("PUT", "v1/account/keyset", body(2), token=token),
                         (403, {"error": "reauth_required"}))
        self.assertEqual(self.reauth(account, account.device, token)[0], 204)
        self.assertEqual(self.server.call("PUT", "v1/account/keyset", body(3), token=token),
                         (409, {"error": "version_conflict"}))
        status, record = self.server.call("PUT", "v1/account/keyset", body(2), token=token)
        self.assertEqual((status, record["keysetVersion"], record["kdf"]["iterations"]),
                         (200, 2, 3))
        self.assertEqual(self.login(account, Device())[0], 401)
        self.assertEqual(self.login(account, Device(), key=new_login)[0], 200)

    def test_profile_avatar_and_devices(self):
        account, token = self.create()
        call = self.server.call
        self.assertEqual(call("PUT", "v1/account/profile", {"name": "Ana"}, token=token),
                         (200, {"name": "Ana"}))
        png = PNG_SIGNATURE + bytes(10)
        self.assertEqual(call("PUT", "v1/account/avatar", {"image": b64(png)}, token=token),
                         (200, {"name": "Ana", "avatarVersion": 1}))
        self.assertEqual(call("PUT", "v1/account/avatar", {"image": b64(png)}, token=token)[1],
                         {"name": "Ana", "avatarVersion": 2})
        for name, image in [("gif", b"GIF89a"), ("too large", png + bytes(4 * 1024 * 1024))]:
            with self.subTest(name):
                self.assertEqual(call("PUT", "v1/account/avatar", {"image": b64(image)},
                                      token=token), (400, {"error": "invalid_image"}))
        self.assertEqual(call("PUT", "v1/account/profile", {"name": None}, token=token),
                         (200, {"avatarVersion": 2}))

        self.login(account, Device())
        status, listed = call("GET", "v1/devices?locale=pt-BR", token=token)
        self.assertEqual(status, 200)
        self.assertEqual([d["current"] for d in listed["devices"]], [True, False])
        self.assertEqual(listed["devices"][0]["lastLocation"], "Rede local")
        self.assertEqual(len(listed["devices"][0]), 9)

        device = listed["devices"][1]["id"]
        march_5 = 1772712000  # 2026-03-05T12:00:00Z
        self.assertEqual(call("POST", f"_test/devices/{device}",
                              {"lastSeenAt": march_5, "platform": "ios", "name": "iPad Air",
                               "osVersion": "17.2"})[0], 204)
        changed = call("GET", "v1/devices", token=token)[1]["devices"][1]
        self.assertEqual((changed["lastSeenAt"], changed["platform"], changed["name"],
                          changed["osVersion"]),
                         ("2026-03-05T12:00:00Z", "ios", "iPad Air", "17.2"))
        for name, path, body in [("unknown key", device, {"ip": "x"}),
                                 ("empty", device, {}),
                                 ("not a number", device, {"lastSeenAt": "soon"}),
                                 ("a boolean", device, {"lastSeenAt": True})]:
            with self.subTest(name):
                self.assertEqual(call("POST", f"_test/devices/{path}", body)[0], 400)
        self.assertEqual(call("POST", "_test/devices/00000000-0000-0000-0000-000000000000",
                              {"name": "x"})[0], 404)

    def test_scripted_answers_and_request_log(self):
        call = self.server.call
        self.assertEqual(call("POST", "_test/script", {"method": "GET", "path": "/v1/account",
                                                       "answers": [{"status": 500,
                                                                    "text": ""}]})[0], 204)
        self.assertEqual(call("GET", "v1/account"), (500, None))
        self.assertEqual(call("GET", "v1/account"), (401, {"error": "unauthorized"}))
        log = call("GET", "_test/requests")[1]["requests"]
        self.assertEqual([entry["path"] for entry in log], ["/v1/account", "/v1/account"])
        self.assertGreaterEqual(call("GET", "_test/connections")[1]["connections"], 1)

    def test_scripted_answers_by_path_pattern_and_body(self):
        call = self.server.call
        first, second = str(uuid.uuid4()), str(uuid.uuid4())

        def event(install_id):
            return {"install_id": install_id, "event": "app_opened", "properties": {}}

        refused = {"status": 503, "text": "", "ifBody": second}
        self.assertEqual(call("POST", "_test/script", {"method": "POST", "path": "/v1/*",
                                                       "answers": [refused]})[0], 204)
        rows = [
            ("another body: the handler answers", event(first), (204, None)),
            ("the body named: the scripted answer", event(second), (503, None)),
            ("used up", event(second), (204, None)),
        ]
        for name, body, expected in rows:
            with self.subTest(name):
                self.assertEqual(call("POST", "v1/events", body), expected)
        # A pattern matches one segment per "*", never a longer path.
        self.assertEqual(call("POST", "_test/script", {"method": "GET", "path": "/v1/*",
                                                       "answers": [{"status": 500}]})[0], 204)
        self.assertEqual(call("GET", "v1/spaces/x/audit")[0], 401)
        self.assertEqual(call("GET", "v1/account")[0], 500)
        for name, answer in [("ifBody not text", {"status": 500, "ifBody": 3}),
                             ("unknown member", {"status": 500, "ifText": "x"})]:
            with self.subTest(name):
                self.assertEqual(call("POST", "_test/script", {
                    "method": "GET", "path": "/v1/*", "answers": [answer]})[0], 400)

    def test_usage_events_are_taken_with_nothing_back(self):
        call = self.server.call
        call("DELETE", "_test/requests")
        event = {"install_id": str(uuid.uuid4()), "event": "app_opened", "properties": {}}
        self.assertEqual(call("POST", "v1/events", event), (204, None))
        self.assertEqual(call("POST", "v1/events", raw=b"[1]"), (400, {"error": "invalid_request"}))
        log = call("GET", "_test/requests")[1]["requests"]
        self.assertEqual(log[0]["path"], "/v1/events")
        self.assertEqual(json.loads(log[0]["body"]), event)
        self.assertFalse(log[0]["authorized"])

    def test_lone_surrogates_are_refused(self):
        _, token = self.create()
        invalid = (400, {"error": "invalid_request"})
        rows = [
            ("prelogin e-mail", "POST", "v1/auth/prelogin", {"email": "\ud800"}, None, invalid),
            ("e-mail of a code", "POST", "v1/auth/email-codes",
             {"email": "\udfff@example.test", "locale": "en"}, None, invalid),
            ("profile name", "PUT", "v1/account/profile", {"name": "Ana \ud83d"}, token, invalid),
            ("unknown member", "POST", "v1/auth/prelogin", {"email": "x@y", "n": "\udc00"}, None,
             invalid),
            ("key", "POST", "v1/auth/prelogin", {"email": "x@y", "\ud800": 1}, None, invalid),
            ("an escaped pair is one character", "POST", "v1/auth/prelogin",
             {"email": "\ud83d\ude00@y"}, None, (404, {"error": "not_found"})),
            ("Bearer token bytes that are not UTF-8", "GET", "v1/account", None, "\xff", (
                401, {"error": "unauthorized"})),
        ]
        for name, method, path, body, session, expected in rows:
            with self.subTest(name):
                self.assertEqual(self.server.call(method, path, body, token=session), expected)


    def test_codes_compare_whatever_characters_they_hold(self):
        account = Account("ana@example.test")
        code = self.checked_code(account.email)
        wrong = code[:5] + "é"
        rows = [
            ("check", "v1/auth/email-codes/check", {"email": account.email, "code": wrong}),
            ("sign-up", "v1/account", account.creation_body(wrong)),
        ]
        for name, path, body in rows:
            with self.subTest(name):
                self.assertEqual(self.server.call("POST", path, body),
                                 (400, {"error": "invalid_code"}))
        self.assertEqual(self.server.call("POST", "v1/account", account.creation_body(code))[0],
                         200)

    def test_nesting_past_127_levels_is_refused(self):
        call = self.server.call
        invalid, unknown = (400, {"error": "invalid_request"}), (404, {"error": "not_found"})

        def note(value):  # a prelogin for an unknown address, with an unknown member
            return b'{"email":"x@y","note":' + value + b"}"

        rows = [
            ("127 levels", note(b"[" * 126 + b"]" * 126), unknown),
            ("128 levels", note(b"[" * 127 + b"]" * 127), invalid),
            ("100,000 brackets", b"[" * 100000, invalid),
            ("brackets in a text", note(b'"' + b"[" * 200 + b'"'), unknown),
            ("brackets after an escaped quote", note(b'"\\"' + b"{" * 200 + b'"'), unknown),
            ("brackets after an escaped backslash",
             note(b'["\\\\",' + b"[" * 126 + b"]" * 126 + b"]"), invalid),
        ]
        for name, body, expected in rows:
            with self.subTest(name):
                self.assertEqual(call("POST", "v1/auth/prelogin", raw=body), expected)

        # The controls read any depth Python can, so a test may script a deeper answer.
        self.assertEqual(call("POST", "_test/script", raw=b"[" * 100000), invalid)
        deep = []
        for _ in range(199):
            deep = [deep]
        self.assertEqual(call("POST", "_test/script", {"method": "GET", "path": "/v1/probe",
                                                       "answers": [{"body": deep}]})[0], 204)
        self.assertEqual(call("GET", "v1/probe"), (200, deep))

    def test_bodies_over_8_mib_are_refused(self):
        limit = 8 * 1024 * 1024
        body = b'{"email":"x@y"}'
        rows = [("8 MiB", limit, (404, {"error": "not_found"})),
                ("a byte more", limit + 1, (413, {"error": "too_large"}))]
        for name, size, expected in rows:
            with self.subTest(name):
                padded = body + b" " * (size - len(body))
                self.assertEqual(self.server.call("POST", "v1/auth/prelogin", raw=padded),
                                 expected)

    def test_the_request_log_keeps_the_latest_requests_within_its_bounds(self):
        call = self.server.call
        self.server.get_many([f"/v1/probe/{n}" for n in range(1001)])
        paths = [entry["path"] for entry in call("GET", "_test/requests")[1]["requests"]]
        self.assertEqual((len(paths), paths[0], paths[-1]), (1000, "/v1/probe/1", "/v1/probe/1000"))

        self.assertEqual(call("DELETE", "_test/requests")[0], 204)
        for n in range(3):
            call("POST", f"v1/probe/{n}", raw=b"a" * (7 * 1024 * 1024))
        call("GET", "v1/probe/small")
        paths = [entry["path"] for entry in call("GET", "_test/requests")[1]["requests"]]
        self.assertEqual(paths, ["/v1/probe/1", "/v1/probe/2", "/v1/probe/small"])

    def test_a_refused_sign_up_leaves_no_account_and_keeps_the_code(self):
        first, _ = self.create()
        call = self.server.call
        other = Account("bea@example.test")
        other.device.id = first.device.id
        code = self.checked_code(other.email)
        self.assertEqual(call("POST", "v1/account", other.creation_body(code)),
                         (400, {"error": "invalid_request"}))
        self.assertEqual(call("POST", "v1/auth/prelogin", {"email": other.email}),
                         (404, {"error": "not_found"}))
        other.device = Device()
        self.assertEqual(call("POST", "v1/account", other.creation_body(code))[0], 200)

    @staticmethod
    def id_forms(id_text):
        """(name, text, read) for the forms of an id: the four the client reads, and others."""
        digits = id_text.replace("-", "")
        return [
            ("hyphenated", id_text, True),
            ("upper case", id_text.upper(), True),
            ("32 digits", digits, True),
            ("in braces", "{" + id_text + "}", True),
            ("URN", "urn:uuid:" + id_text, True),
            ("URN in upper case", "URN:UUID:" + id_text, True),
            ("uuid: prefix", "uuid:" + id_text, False),
            ("URN in braces", "{urn:uuid:" + id_text + "}", False),
            ("misplaced hyphens", digits[:4] + "-" + digits[4:12] + "-" + digits[12:], False),
            ("one brace", "{" + id_text, False),
            ("underscore", digits[:10] + "_" + digits[11:], False),
            ("sign", "+" + digits[1:], False),
            ("white space", " " + digits[1:], False),
            ("non-ASCII digit", "\u0661" + digits[1:], False),
        ]

    def test_ids_are_read_in_their_four_text_forms_only(self):
        for name, text, read in self.id_forms(str(uuid.uuid4())):
            with self.subTest(name):
                self.assertEqual(self.server.call("POST", "v1/auth/challenges", {
                    "purpose": "session", "deviceId": text})[0], 200 if read else 400)

        # A path reads its ids as a body does; an id it cannot read is not found.
        account, token = self.create()
        item_id = self.place(account, [("user", account.id, "manage", account.id)])
        for name, text, read in self.id_forms(str(uuid.UUID(bytes=item_id))):
            # As typed where a URL may hold it (braces included), and percent-encoded.
            written = {urllib.parse.quote(text, safe="")}
            if text.isascii() and " " not in text:
                written.add(text)
            for path in written:
                with self.subTest("path, " + name, path=path):
                    status, answer = self.server.call("GET", "v1/items/" + path, token=token)
                    self.assertEqual(status, 200 if read else 404, answer)
                    if not read:
                        self.assertEqual(answer, {"error": "not_found"})

        own = uuid.UUID(bytes=account.device.id).hex
        misplaced = own[:4] + "-" + own[4:12] + "-" + own[12:]
        self.assertEqual(self.server.call("DELETE", "v1/devices/" + misplaced, token=token),
                         (404, {"error": "not_found"}))
        self.assertEqual(self.server.call("GET", "v1/account", token=token)[0], 200)

    def test_request_members_are_read_strictly(self):
        _, token = self.create()
        invalid, unknown = (400, {"error": "invalid_request"}), (404, {"error": "not_found"})
        rows = [
            ("profile without its name", "PUT", "v1/account/profile", {}, token, invalid),
            ("null e-mail", "POST", "v1/auth/prelogin", {"email": None}, None, invalid),
            ("e-mail of another type", "POST", "v1/auth/prelogin", {"email": 5}, None, invalid),
            ("empty purpose", "POST", "v1/auth/email-codes",
             {"email": "x@y", "locale": "en", "purpose": ""}, None, invalid),
            ("challenge without a purpose", "POST", "v1/auth/challenges", {"email": "x@y"}, None,
             invalid),
            ("NaN", "POST", "v1/auth/prelogin", b'{"email":"x@y","n":NaN}', None, invalid),
            ("Infinity", "POST", "v1/auth/prelogin", b'{"email":"x@y","n":-Infinity}', None,
             invalid),
            ("repeated key", "POST", "v1/auth/prelogin", b'{"email":"x@y","email":"x@y"}', None,
             invalid),
            ("array form", "POST", "v1/auth/prelogin", ["x@y"], None, unknown),
            ("array of too many values", "POST", "v1/auth/prelogin", ["x@y", "en"], None,
             invalid),
            ("array form of a body whose members vary", "POST", "v1/auth/challenges",
             ["login", "x@y"], None, invalid),
            ("a number at the top", "POST", "v1/auth/prelogin", 5, None, invalid),
        ]
        for name, method, path, body, session, expected in rows:
            with self.subTest(name):
                raw = body if isinstance(body, bytes) else None
                self.assertEqual(self.server.call(method, path, None if raw else body, session,
                                                  raw), expected)

    def test_sign_up_records_are_read_strictly_and_also_as_arrays(self):
        account = Account("ana@example.test")
        code = self.checked_code(account.email)

        def member(record, key, value):
            def change(body):
                body[record][key] = value
            return change

        def array_form(record, keys):
            def change(body):
                body[record] = [body[record].get(key) for key in keys]
            return change

        device_keys = ("id", "name", "platform", "publicKey")
        rows = [
            ("memory cost true", member("kdf", "memoryKib", True)),
            ("fractional iterations", member("kdf", "iterations", 2.5)),
            ("negative parallelism", member("kdf", "parallelism", -1)),
            ("memory cost past 32 bits", member("kdf", "memoryKib", 1 << 32)),
            ("kdf without parallelism", lambda body: body["kdf"].pop("parallelism")),
            ("null device name", member("device", "name", None)),
            ("os version of another type", member("device", "osVersion", 10)),
            ("device id with a prefix", member("device", "id", "uuid:" + str(uuid.uuid4()))),
            ("device as four values", array_form("device", device_keys)),
        ]
        for name, change in rows:
            with self.subTest(name):
                body = account.creation_body(code)
                change(body)
                self.assertEqual(self.server.call("POST", "v1/account", body),
                                 (400, {"error": "invalid_request"}))

        body = account.creation_body(code)
        array_form("kdf", ("salt", "memoryKib", "iterations", "parallelism"))(body)
        array_form("device", device_keys + ("osVersion",))(body)
        array_form("recovery", ("publicKey", "keyset", "signature"))(body)
        status, signed_in = self.server.call("POST", "v1/account", body)
        self.assertEqual((status, signed_in["account"]["kdf"]["memoryKib"]), (200, 19456))


    # --- people, items and invitations ------------------------------------------------------

    def make_person(self, email, **extra):
        status, made = self.server.call("POST", "_test/people", {"email": email, **extra})
        self.assertEqual(status, 200, made)
        return made["person"]

    def change_person(self, person, change):
        status, changed = self.server.call("POST", "_test/people/" + person["id"], change)
        self.assertEqual(status, 200, changed)
        return changed["person"]

    def assert_identity_verifies(self, person):
        statement = statements.identity_statement(
            uuid.UUID(person["id"]).bytes, person["identityEpoch"],
            wire.b64url_decode(person["encryptionPublicKey"]),
            wire.b64url_decode(person["signingPublicKey"]))
        self.assertTrue(statements.verifies(wire.b64url_decode(person["signingPublicKey"]),
                                            statement,
                                            wire.b64url_decode(person["identitySignature"])))

    def place(self, owner, grants, **extra):
        """An item of `owner` (an Account) with `grants` [(type, id bytes, permission, granter)]."""
        item_id = uuid.uuid4()
        body = {"item": {"id": str(item_id), "owner": {"type": "user",
                                                       "id": str(uuid.UUID(bytes=owner.id))},
                         "version": 3, "keyEpoch": 2, "ciphertext": b64(bytes(40)),
                         "authorId": str(uuid.UUID(bytes=owner.id)), "signature": b64(bytes(64)),
                         "updatedAt": "2024-03-01T12:00:00Z"},
                "grants": [{"granteeType": kind, "granteeId": str(uuid.UUID(bytes=grantee)),
                            "permission": permission, "itemKeyEpoch": 2, "granteeKeyEpoch": 1,
                            "wrappedKey": b64(bytes(48)),
                            "grantedBy": str(uuid.UUID(bytes=granter)),
                            "signature": b64(bytes(64))}
                           for kind, grantee, permission, granter in grants],
                **extra}
        self.assertEqual(self.server.call("POST", "_test/items", body)[0], 204)
        return item_id.bytes

    def grant_body(self, granter, item_id, kind, grantee, permission="view", item_epoch=2,
                   grantee_epoch=1, wrapped=bytes(48)):
        signature = granter.identity.sign(statements.item_access_statement(
            item_id, kind, grantee, permission, item_epoch, grantee_epoch, wrapped,
            granter.id)).signature
        return {"permission": permission, "itemKeyEpoch": item_epoch,
                "granteeKeyEpoch": grantee_epoch, "wrappedKey": b64(wrapped),
                "signature": b64(signature)}

    def test_made_people_are_read_by_id_and_change_as_asked(self):
        _, token = self.create()
        call = self.server.call
        bea = self.make_person("bea@example.test", name="Bea")
        status, read = call("GET", "v1/users/" + bea["id"], token=token)
        self.assertEqual((status, read), (200, {"person": bea}))
        self.assertEqual((bea["identityEpoch"], bea["name"]), (1, "Bea"))
        self.assertNotIn("deleted", bea)
        self.assert_identity_verifies(bea)

        new = self.change_person(bea, {"keys": "new"})
        same = self.change_person(new, {"keys": "same"})
        back = self.change_person(same, {"keys": "epoch", "epoch": 1})
        key_pairs = [(p["encryptionPublicKey"], p["signingPublicKey"]) for p in (bea, new, same,
                                                                                 back)]
        self.assertEqual([p["identityEpoch"] for p in (new, same, back)], [2, 3, 4])
        self.assertNotEqual(key_pairs[1], key_pairs[0])
        self.assertEqual(key_pairs[2], key_pairs[1])
        self.assertEqual(key_pairs[3], key_pairs[0])
        for person in (new, same, back):
            self.assert_identity_verifies(person)
        gone = self.change_person(back, {"email": "bea@other.test", "deleted": True})
        self.assertEqual((gone["email"], gone["deleted"]), ("bea@other.test", True))

        rows = [
            ("unknown id", "GET", "v1/users/" + str(uuid.uuid4()), token,
             (404, {"error": "not_found"})),
            ("an id that is no UUID", "GET", "v1/users/lookup-not", token,
             (404, {"error": "not_found"})),
            ("no session", "GET", "v1/users/" + bea["id"], None, (401, {"error": "unauthorized"})),
        ]
        for name, method, path, session, expected in rows:
            with self.subTest(name):
                self.assertEqual(call(method, path, token=session), expected)
        self.assertEqual(call("POST", "_test/people/" + bea["id"], {"keys": "epoch", "epoch": 9}),
                         (400, {"error": "invalid_request"}))

    def test_lookup_reads_the_form_encoded_address_without_case(self):
        _, token = self.create()
        call = self.server.call
        person = self.make_person("A b+c@Exämple.test")
        rows = [
            ("space as plus", "email=a+b%2Bc%40ex%C3%A4mple.test", 200),
            ("space as %20", "email=A%20B%2BC%40EX%C3%84MPLE.TEST", 200),
            ("plus left as it is is a space", "email=a+b+c%40ex%C3%A4mple.test", 404),
            ("no address", "", 404),
        ]
        for name, query, status in rows:
            with self.subTest(name):
                answered = call("GET", "v1/users/lookup?" + query, token=token)
                self.assertEqual(answered[0], status, answered)
                if status == 200:
                    self.assertEqual(answered[1], {"person": person})
        logged = call("GET", "_test/requests")[1]["requests"]
        self.assertEqual(logged[-4]["path"], "/v1/users/lookup?email=a+b%2Bc%40ex%C3%A4mple.test")

    def test_items_their_access_and_history(self):
        ana, token = self.create()
        bea = self.make_person("bea@example.test")
        bea_id = uuid.UUID(bea["id"]).bytes
        group = {"id": str(uuid.uuid4()), "name": "Team", "keyEpoch": 1, "publicKey": b64(bytes(32)),
                 "publicKeySignature": b64(bytes(64)), "signedBy": bea["id"], "members": 3}
        versions = [
            {"id": str(uuid.uuid4()), "kind": "version", "version": 2, "keyEpoch": 2,
             "ciphertext": b64(b"v2"), "authorId": bea["id"], "signedBy": None,
             "owner": {"type": "user", "id": bea["id"]}, "signature": b64(bytes(64)),
             "createdAt": "2024-02-01T00:00:00Z"},
            {"id": str(uuid.uuid4()), "kind": "conflict", "version": 1, "keyEpoch": 2,
             "ciphertext": b64(b"v1"), "authorId": bea["id"], "signedBy": bea["id"],
             "owner": None, "signature": b64(bytes(64)), "createdAt": "2024-01-01T00:00:00Z"},
        ]
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id),
                                   ("user", bea_id, "view", ana.id),
                                   ("group", uuid.UUID(group["id"]).bytes, "edit", ana.id)],
                             versions=versions, groups=[group])
        path = "v1/items/" + str(uuid.UUID(bytes=item_id))
        call = self.server.call

        status, answered = call("GET", path, token=token)
        self.assertEqual(status, 200, answered)
        item = answered["item"]
        self.assertEqual(list(item), ["id", "owner", "version", "keyEpoch", "ciphertext",
                                      "authorId", "signature", "updatedAt", "deletedAt",
                                      "rekeyPending", "accessCount", "level", "access"])
        self.assertEqual((item["accessCount"], item["access"]["permission"],
                          item["access"]["granteeId"]), (3, "manage", None))

        status, access = call("GET", path + "/access", token=token)
        self.assertEqual(status, 200, access)
        self.assertEqual([(e["granteeType"], e["permission"], e["owner"])
                          for e in access["entries"]],
                         [("user", "manage", True), ("user", "view", False),
                          ("group", "edit", False)])
        self.assertEqual([p["id"] for p in access["people"]],
                         [str(uuid.UUID(bytes=ana.id)), bea["id"]])
        self.assertEqual(access["groups"], [dict(group, system=False)])
        self.assertEqual(access["spaces"], [])

        status, history = call("GET", path + "/versions", token=token)
        self.assertEqual((status, [v["kind"] for v in history["versions"]]),
                         (200, ["version", "conflict"]))
        self.assertEqual(history["versions"], versions)

        # The array form writes the same values in member order, nested records too.
        self.assertEqual(call("POST", "_test/array-form", {"prefix": "/v1/items/", "on": True})[0],
                         204)
        arrayed = call("GET", path, token=token)[1]
        self.assertEqual(arrayed[0][:2], [item["id"], ["user", str(uuid.UUID(bytes=ana.id)),
                                                         False]])
        self.assertEqual(len(arrayed[0]), 13)
        self.assertEqual(arrayed[0][12][2], "manage")
        self.assertEqual(call("GET", path + "/versions", token=token)[1][0][0][7],
                         ["user", bea["id"]])
        access_rows = call("GET", path + "/access", token=token)[1]
        self.assertEqual((len(access_rows), len(access_rows[1][0])), (5, 9))
        self.assertEqual(access_rows[2][1], bea)  # a person only has the object form
        call("POST", "_test/array-form", {"prefix": "/v1/items/", "on": False})
        self.assertEqual(call("GET", path, token=token)[1], answered)

        stranger, stranger_token = self.create("cy@example.test")
        for suffix in ("", "/access", "/versions"):
            with self.subTest("no grant", path=suffix):
                self.assertEqual(call("GET", path + suffix, token=stranger_token),
                                 (404, {"error": "not_found"}))

    def test_grants_are_put_only_when_every_check_passes(self):
        ana, token = self.create()
        viewer, viewer_token = self.create("vi@example.test")
        bea = self.make_person("bea@example.test")
        bea_id = uuid.UUID(bea["id"]).bytes
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id),
                                   ("user", viewer.id, "view", ana.id)])
        base = "v1/items/" + str(uuid.UUID(bytes=item_id)) + "/access/"
        to_bea = base + "user/" + bea["id"]
        call = self.server.call

        def body(**change):
            values = self.grant_body(ana, item_id, "user", bea_id)
            values.update(change)
            return values

        reordered = dict(reversed(list(body().items())))
        signed_for_fill = self.grant_body(ana, item_id, "user", bea_id, permission="edit")
        signed_for_fill["permission"] = "view"
        rows = [
            ("not manage", "PUT", to_bea, body(), viewer_token, (403, {"error": "forbidden"})),
            ("members in another order", "PUT", to_bea, reordered, token,
             (400, {"error": "invalid_request"})),
            ("an extra member", "PUT", to_bea, body(note=1), token,
             (400, {"error": "invalid_request"})),
            ("fill is not a permission to grant", "PUT", to_bea, body(permission="fill"), token,
             (400, {"error": "invalid_request"})),
            ("an old item key", "PUT", to_bea, self.grant_body(ana, item_id, "user", bea_id,
                                                               item_epoch=1), token,
             (409, {"error": "stale_key"})),
            ("an old grantee key", "PUT", to_bea, self.grant_body(ana, item_id, "user", bea_id,
                                                                  grantee_epoch=2), token,
             (409, {"error": "stale_key"})),
            ("the caller itself", "PUT", base + "user/" + str(uuid.UUID(bytes=ana.id)),
             self.grant_body(ana, item_id, "user", ana.id), token,
             (400, {"error": "invalid_grantee"})),
            ("a 32-byte wrapped key", "PUT", to_bea,
             self.grant_body(ana, item_id, "user", bea_id, wrapped=bytes(32)), token,
             (400, {"error": "invalid_request"})),
            ("signed for another permission", "PUT", to_bea, signed_for_fill, token,
             (400, {"error": "invalid_signature"})),
            ("a 63-byte signature", "PUT", to_bea, body(signature=b64(bytes(63))), token,
             (400, {"error": "invalid_signature"})),
            ("an unknown grantee", "PUT", base + "group/" + str(uuid.uuid4()), body(), token,
             (404, {"error": "not_found"})),
        ]
        for name, method, path, sent, session, expected in rows:
            with self.subTest(name):
                self.assertEqual(call(method, path, sent, token=session), expected)

        status, listed = call("PUT", to_bea, body(), token=token)
        self.assertEqual(status, 200, listed)
        self.assertEqual([e["granteeId"] for e in listed["entries"]][-1], bea["id"])
        self.assertEqual(listed["item"]["accessCount"], 3)

        to_viewer = base + "user/" + str(uuid.UUID(bytes=viewer.id))
        rows = [
            ("another's grant without manage", to_bea, viewer_token,
             (403, {"error": "forbidden"})),
            ("a grant that is not there", base + "space/" + str(uuid.uuid4()), token,
             (404, {"error": "not_found"})),
        ]
        for name, path, session, expected in rows:
            with self.subTest(name):
                self.assertEqual(call("DELETE", path, token=session), expected)
        status, left = call("DELETE", to_bea, token=token)
        self.assertEqual((status, len(left["entries"])), (200, 2))
        self.assertEqual(call("DELETE", to_viewer, token=viewer_token), (204, None))
        self.assertEqual(call("GET", base[:-1], token=viewer_token), (404, {"error": "not_found"}))

    def test_backup_invitations_are_signed_and_only_for_addresses_without_an_account(self):
        ana, token = self.create()
        viewer, viewer_token = self.create("vi@example.test")
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id),
                                   ("user", viewer.id, "view", ana.id)])
        path = "v1/items/" + str(uuid.UUID(bytes=item_id)) + "/backup-invitations"
        call = self.server.call

        def body(email="keeper@example.test", purpose="backup", signer=None, **change):
            invitation_id = uuid.uuid4()
            signature = (signer or ana.identity).sign(statements.backup_invitation_statement(
                invitation_id.bytes, item_id, email, ana.id)).signature
            values = {"id": str(invitation_id), "email": email, "signature": b64(signature),
                      "purpose": purpose}
            values.update(change)
            return values

        invalid = (400, {"error": "invalid_request"})
        rows = [
            ("not manage", body(), viewer_token, (403, {"error": "forbidden"})),
            ("members in another order", dict(reversed(list(body().items()))), token, invalid),
            ("another purpose", body(purpose="keep"), token, invalid),
            ("signed by another key", body(signer=SigningKey.generate()), token,
             (400, {"error": "invalid_signature"})),
            ("a share to an address with an account", body(email="VI@example.test",
                                                           purpose="share"), token,
             (409, {"error": "account_exists"})),
            ("a backup for an account already granted", body(email="VI@example.test"), token,
             (409, {"error": "already_shared"})),
        ]
        for name, sent, session, expected in rows:
            with self.subTest(name):
                self.assertEqual(call("POST", path, sent, token=session), expected)

        sent = body(purpose="share")
        status, answered = call("POST", path, sent, token=token)
        self.assertEqual(status, 200, answered)
        invitation = answered["invitation"]
        self.assertEqual(list(invitation), ["id", "itemId", "email", "signature", "sentAt",
                                            "agreedAt", "person", "purpose"])
        self.assertEqual((invitation["id"], invitation["email"], invitation["purpose"]),
                         (sent["id"], sent["email"], "share"))

        resend = path + "/" + sent["id"] + "/resend"
        self.server.call("POST", "_test/clock", {"advance": 60})
        status, again = call("POST", resend, token=token)
        self.assertEqual(status, 200, again)
        self.assertNotEqual(again["invitation"]["sentAt"], invitation["sentAt"])
        self.assertEqual(call("POST", resend, {"x": 1}, token=token), invalid)
        self.assertEqual(call("POST", path + "/" + str(uuid.uuid4()) + "/resend", token=token),
                         (404, {"error": "not_found"}))
        keeper = self.make_person("Keeper@example.test")
        self.assertEqual(call("POST", resend, token=token), (409, {"error": "account_exists"}))

        # A backup invitation still goes to an address with an account, and names the person.
        status, backup = call("POST", path, body(email="keeper@example.test"), token=token)
        self.assertEqual(status, 200, backup)
        self.assertEqual(backup["invitation"]["person"]["id"], keeper["id"])
        backup_path = path + "/" + backup["invitation"]["id"]
        self.assertEqual(call("POST", backup_path + "/resend", token=token)[0], 200)
        self.assertEqual(call("DELETE", backup_path, token=viewer_token),
                         (404, {"error": "not_found"}))
        self.assertEqual(call("DELETE", backup_path, token=token), (204, None))
        self.assertEqual(call("DELETE", backup_path, token=token), (404, {"error": "not_found"}))

    def test_a_new_recovery_code_needs_reauth_and_replaces_the_old(self):
        ana, token = self.create()
        call = self.server.call
        path = "v1/account/recovery-code"
        new = SigningKey.generate()
        new_key = bytes(new.verify_key)

        def body(key=new_key, signer=new, epoch=1, keyset=bytes(40), **change):
            values = {"publicKey": b64(key), "keyset": b64(keyset),
                      "signature": b64(signer.sign(statements.recovery_login_key_statement(
                          ana.id, epoch, key)).signature)}
            values.update(change)
            return values

        self.assertEqual(call("PUT", path, body(), token=token),
                         (403, {"error": "reauth_required"}))
        self.assertEqual(self.reauth(ana, ana.device, token)[0], 204)
        invalid = (400, {"error": "invalid_request"})
        rows = [
            ("no session", body(), None, (401, {"error": "unauthorized"})),
            ("members in another order", dict(reversed(list(body().items()))), token, invalid),
            ("a 31-byte key", body(publicKey=b64(bytes(31))), token, invalid),
            ("a 23-byte keyset", body(keyset=bytes(23)), token, invalid),
            ("a 63-byte signature", body(signature=b64(bytes(63))), token, invalid),
            ("signed by another key", body(signer=SigningKey.generate()), token,
             (400, {"error": "invalid_signature"})),
            ("signed for another epoch", body(epoch=2), token,
             (400, {"error": "invalid_signature"})),
        ]
        for name, sent, session, expected in rows:
            with self.subTest(name):
                self.assertEqual(call("PUT", path, sent, token=session), expected)
        self.assertEqual(call("PUT", path, body(), token=token), (204, None))

        # Recovery now takes the new code and refuses the old one.
        self.assertEqual(self.start_recovery(ana), (401, {"error": "invalid_credentials"}))
        ana.recovery = new
        status, started = self.start_recovery(ana)
        self.assertEqual(status, 200, started)

    def test_backup_invitations_to_accounts_are_keepings_they_answer(self):
        ana, token = self.create()
        call = self.server.call
        first = self.place(ana, [("user", ana.id, "manage", ana.id)])
        second = self.place(ana, [("user", ana.id, "manage", ana.id)])

        def invite(item_id, email="cy@example.test", purpose="backup"):
            invitation_id = uuid.uuid4()
            signature = ana.identity.sign(statements.backup_invitation_statement(
                invitation_id.bytes, item_id, email, ana.id)).signature
            status, sent = call("POST", "v1/items/" + str(uuid.UUID(bytes=item_id)) +
                                "/backup-invitations",
                                {"id": str(invitation_id), "email": email,
                                 "signature": b64(signature), "purpose": purpose}, token=token)
            self.assertEqual(status, 200, sent)
            return sent["invitation"]

        def backup(session):
            status, page = call("GET", "v1/sync?cursor=0", token=session)
            self.assertEqual(status, 200, page)
            return page["backup"]

        # Made before the invitee has an account, and one for sharing, which asks nobody to keep.
        invite(first)
        invite(first, purpose="share")
        cy, cy_token = self.create("Cy@example.test")
        invite(second, email="CY@example.test")
        _, other_token = self.create("di@example.test")
        keeping = backup(cy_token)["keeping"]
        self.assertEqual([(entry["id"], entry["agreedAt"], entry["from"]["id"]) for entry in
                          keeping],
                         [(str(uuid.UUID(bytes=first)), None, str(uuid.UUID(bytes=ana.id))),
                          (str(uuid.UUID(bytes=second)), None, str(uuid.UUID(bytes=ana.id)))])
        self.assertEqual(list(keeping[0]), ["id", "agreedAt", "from"])
        self.assertEqual(backup(other_token)["keeping"], [])
        self.assertEqual(backup(token)["keeping"], [])

        agree = "v1/backup/keeping/" + str(uuid.UUID(bytes=first)) + "/agree"
        decline = "v1/backup/keeping/" + str(uuid.UUID(bytes=second))
        not_found = (404, {"error": "not_found"})
        for name, method, path, session in [
                ("no session", "POST", agree, None),
                ("another account", "POST", agree, other_token),
                ("the inviter", "POST", agree, token),
                ("an unknown keeping", "POST", "v1/backup/keeping/" + str(uuid.uuid4()) +
                 "/agree", cy_token),
                ("not an id", "DELETE", "v1/backup/keeping/first", cy_token)]:
            with self.subTest(name):
                expected = (401, {"error": "unauthorized"}) if session is None else not_found
                self.assertEqual(call(method, path, token=session), expected)

        self.assertEqual(call("POST", agree, token=cy_token), (204, None))
        self.assertIsNotNone(backup(cy_token)["keeping"][0]["agreedAt"])
        agreed = [entry["agreedAt"] is not None for entry in backup(token)["invitations"]]
        self.assertEqual(agreed, [True, False, False])

        self.assertEqual(call("DELETE", decline, token=cy_token), (204, None))
        self.assertEqual(call("DELETE", decline, token=cy_token), not_found)
        self.assertEqual([entry["itemId"] for entry in backup(token)["invitations"]],
                         [str(uuid.UUID(bytes=first))] * 2)

        # The inviter's grant to the invitee retires its invitations of that item.
        grant = "v1/items/" + str(uuid.UUID(bytes=first)) + "/access/user/" + str(
            uuid.UUID(bytes=cy.id))
        self.assertEqual(call("PUT", grant, self.grant_body(ana, first, "user", cy.id),
                              token=token)[0], 200)
        self.assertEqual(backup(token)["invitations"], [])
        self.assertEqual(backup(cy_token)["keeping"], [])
        self.assertEqual(call("POST", agree, token=cy_token), not_found)

    def test_space_invitations_are_listed_for_the_callers_address(self):
        ana, token = self.create()
        inviter = self.make_person("owner@example.test")
        space = {"id": str(uuid.uuid4()), "name": "Home", "keyEpoch": 2,
                 "publicKey": b64(bytes(range(32)))}

        def invitation(email):
            return {"id": str(uuid.uuid4()), "email": email, "role": "admin", "space": space,
                    "invitedBy": inviter["id"], "expiresAt": "2030-01-01T00:00:00Z"}

        placed = [invitation("ANA@example.test"), invitation("other@example.test")]
        self.assertEqual(self.server.call("POST", "_test/invitations",
                                          {"invitations": placed})[0], 204)
        status, listed = self.server.call("GET", "v1/invitations", token=token)
        self.assertEqual(status, 200, listed)
        [only] = listed["invitations"]
        self.assertEqual((only["id"], only["space"], only["invitedBy"]),
                         (placed[0]["id"], space, inviter))
        statement = statements.org_invitation_statement(
            uuid.UUID(only["id"]).bytes, uuid.UUID(space["id"]).bytes, 2, bytes(range(32)),
            "ANA@example.test", "admin", uuid.UUID(inviter["id"]).bytes)
        self.assertTrue(statements.verifies(wire.b64url_decode(inviter["signingPublicKey"]),
                                            statement, wire.b64url_decode(only["signature"])))

    def test_a_seeded_space_is_read_by_its_members_only(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        _, cid_token = self.create("cid@example.test")
        space_id = str(uuid.uuid4())
        invitation = {"id": str(uuid.uuid4()), "email": "x@example.test", "role": "member",
                      "expiresAt": "2030-01-01T00:00:00Z"}
        seeded = {"space": {"id": space_id, "name": "Home", "plan": "family", "keyEpoch": 2,
                            "publicKey": b64(bytes(32)), "publicKeySignature": b64(bytes(64)),
                            "signedBy": str(uuid.UUID(bytes=ana.id))},
                  "members": [{"id": str(uuid.UUID(bytes=ana.id)), "role": "owner"},
                              {"id": str(uuid.UUID(bytes=bea.id)), "role": "member",
                               "needsSpaceKey": True}],
                  "groups": [], "invitations": [invitation]}
        call = self.server.call
        self.assertEqual(call("POST", "_test/space-details", seeded)[0], 204)
        status, listed = call("GET", "v1/spaces", token=bea_token)
        self.assertEqual(status, 200, listed)
        [summary] = listed["spaces"]
        self.assertEqual((summary["role"], summary["members"], summary["owner"]["email"]),
                         ("member", 2, "ana@example.test"))
        status, detail = call("GET", "v1/spaces/" + space_id, token=token)
        self.assertEqual(status, 200, detail)
        self.assertEqual(detail["space"]["role"], "owner")
        self.assertEqual(detail["invitations"], [invitation])
        self.assertEqual([m["needsSpaceKey"] for m in detail["members"]], [False, True])
        self.assert_identity_verifies(detail["members"][1])
        # A plain member sees no sent invitations and may not list the outside people.
        self.assertEqual(call("GET", "v1/spaces/" + space_id, token=bea_token)[1]["invitations"],
                         [])
        self.assertEqual(call("GET", "v1/spaces/" + space_id + "/outside", token=bea_token),
                         (403, {"error": "forbidden"}))
        self.assertEqual(call("GET", "v1/spaces/" + space_id, token=cid_token),
                         (403, {"error": "forbidden"}))
        self.assertEqual(call("GET", "v1/spaces/" + str(uuid.uuid4()), token=token),
                         (404, {"error": "not_found"}))
        # A forged identity no longer verifies in the space answer.
        bea_id = str(uuid.UUID(bytes=bea.id))
        self.assertEqual(call("POST", "_test/people/" + bea_id + "/forged", {"on": True})[0], 204)
        forged = call("GET", "v1/spaces/" + space_id, token=token)[1]["members"][1]
        self.assertNotEqual(forged["identitySignature"], detail["members"][1]["identitySignature"])

    def test_seeded_groups_are_pulled_as_made_ones_are(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        ana_id, bea_id = (str(uuid.UUID(bytes=who.id)) for who in (ana, bea))
        space_id, design_id, everyone_id = (str(uuid.uuid4()) for _ in range(3))
        grant = {"keyEpoch": 2, "granteeKeyEpoch": 1, "wrappedKey": b64(bytes(range(48))),
                 "wrappedBy": ana_id, "signature": b64(bytes(range(64)))}
        space_grant = dict(grant, granteeKeyEpoch=3)
        design = {"id": design_id, "name": "Design", "keyEpoch": 2, "rotationPending": False,
                  "members": [{"userId": bea_id, "role": "member", "current": True,
                               "key": grant}],
                  "publicKey": b64(bytes([7]) * 32), "publicKeySignature": b64(bytes([8]) * 64),
                  "signedBy": ana_id, "spaceKey": space_grant}
        everyone = {"id": everyone_id, "name": "Everyone", "keyEpoch": 1,
                    "rotationPending": False, "members": []}
        self.assertEqual(self.server.call("POST", "_test/space-details", {
            "space": {"id": space_id, "name": "Home", "keyEpoch": 3,
                      "publicKey": b64(bytes(32)), "publicKeySignature": b64(bytes(64)),
                      "signedBy": ana_id},
            "members": [{"id": ana_id, "role": "owner"}, {"id": bea_id, "role": "member"}],
            "groups": [design], "everyone": everyone, "invitations": []})[0], 204)

        status, pulled = self.server.call("GET", "v1/sync?cursor=0", token=bea_token)
        self.assertEqual(status, 200, pulled)
        [listed] = pulled["groups"]
        self.assertEqual(listed, {
            "id": design_id, "spaceId": space_id, "name": "Design", "keyEpoch": 2,
            "publicKey": design["publicKey"], "publicKeySignature": design["publicKeySignature"],
            "signedBy": ana_id, "rotationPending": False, "role": "member", "key": grant,
            "spaceKey": space_grant, "system": False})
        # Keys not given are placeholders that still list the group, to every member.
        [system] = pulled["everyone"]
        self.assertEqual((system["id"], system["key"], system["system"], system["signedBy"]),
                         (everyone_id, None, True, ana_id))
        self.assertEqual(system["spaceKey"]["granteeKeyEpoch"], 3)
        # An ordinary group only to its members; the details serve no key fields.
        status, own = self.server.call("GET", "v1/sync?cursor=0", token=token)
        self.assertEqual((own["groups"], [g["id"] for g in own["everyone"]]), ([], [everyone_id]))
        status, detail = self.server.call("GET", "v1/spaces/" + space_id, token=token)
        self.assertEqual(status, 200, detail)
        self.assertEqual(detail["groups"], [{
            "id": design_id, "name": "Design", "keyEpoch": 2, "rotationPending": False,
            "members": [{"userId": bea_id, "role": "member", "current": True}]}])

    def test_a_space_key_grant_keeps_the_role_and_must_verify(self):
        from devserver.spaces import org_key_grant_statement
        ana, token = self.create()
        bea, _ = self.create("bea@example.test")
        space_id = uuid.uuid4()
        call = self.server.call
        self.assertEqual(call("POST", "_test/space-details", {
            "space": {"id": str(space_id), "name": "Home", "keyEpoch": 3,
                      "publicKey": b64(bytes(32)), "publicKeySignature": b64(bytes(64)),
                      "signedBy": str(uuid.UUID(bytes=ana.id))},
            "members": [{"id": str(uuid.UUID(bytes=ana.id)), "role": "owner"},
                        {"id": str(uuid.UUID(bytes=bea.id)), "role": "admin",
                         "needsSpaceKey": True}]})[0], 204)
        wrapped = bytes(range(80))
        signature = ana.identity.sign(org_key_grant_statement(
            space_id.bytes, 3, bea.id, 1, wrapped, ana.id)).signature
        path = "v1/spaces/%s/members/%s" % (space_id, uuid.UUID(bytes=bea.id))

        def put(role="admin", epoch=3, signed=signature):
            return call("PUT", path, {"role": role, "key": {
                "keyEpoch": epoch, "wrappedKey": b64(wrapped), "signature": b64(signed)}},
                token=token)

        self.assertEqual(put(role="member"), (400, {"error": "invalid_request"}))
        self.assertEqual(put(epoch=2), (409, {"error": "stale_key"}))
        self.assertEqual(put(signed=bytes(64)), (400, {"error": "invalid_signature"}))
        self.assertEqual(put()[0], 204)
        status, stored = call("GET", "_test/space-details/%s/grants/%s" % (
            space_id, uuid.UUID(bytes=bea.id)))
        self.assertEqual(status, 200, stored)
        self.assertEqual((stored["needsSpaceKey"], stored["key"]["wrappedBy"],
                          stored["key"]["granteeKeyEpoch"]),
                         (False, str(uuid.UUID(bytes=ana.id)), 1))

    def test_a_space_rotation_must_name_exactly_its_keepers_and_verify(self):
        from devserver.spaces import org_key_grant_statement, org_public_key_statement
        ana, token = self.create()
        bea, _ = self.create("bea@example.test")
        cid, _ = self.create("cid@example.test")
        space_id = uuid.uuid4()
        call = self.server.call
        self.assertEqual(call("POST", "_test/space-details", {
            "space": {"id": str(space_id), "name": "Home", "keyEpoch": 3,
                      "publicKey": b64(bytes(32)), "publicKeySignature": b64(bytes(64)),
                      "signedBy": str(uuid.UUID(bytes=ana.id)), "rotationPending": True},
            "members": [{"id": str(uuid.UUID(bytes=ana.id)), "role": "owner"},
                        {"id": str(uuid.UUID(bytes=bea.id)), "role": "admin"},
                        {"id": str(uuid.UUID(bytes=cid.id)), "role": "member"}]})[0], 204)
        public_key = bytes(range(32))
        wrapped = bytes(range(80))

        def admin(person, epoch=4):
            signature = ana.identity.sign(org_key_grant_statement(
                space_id.bytes, epoch, person.id, 1, wrapped, ana.id)).signature
            return {"userId": str(uuid.UUID(bytes=person.id)), "wrappedKey": b64(wrapped),
                    "signature": b64(signature)}

        def rotate(epoch=4, admins=None, signed=None):
            signature = signed or ana.identity.sign(
                org_public_key_statement(space_id.bytes, epoch, public_key)).signature
            return call("POST", "v1/spaces/%s/rotate" % space_id, {
                "keyEpoch": epoch, "publicKey": b64(public_key),
                "publicKeySignature": b64(signature),
                "admins": [admin(ana, epoch), admin(bea, epoch)] if admins is None else admins,
                "groups": [], "items": []}, token=token)

        self.assertEqual(rotate(epoch=3), (409, {"error": "stale_key"}))
        self.assertEqual(rotate(admins=[admin(ana)]), (400, {"error": "invalid_request"}))
        self.assertEqual(rotate(admins=[admin(ana), admin(bea), admin(cid)]),
                         (400, {"error": "invalid_request"}))
        self.assertEqual(rotate(admins=[admin(ana), admin(bea, epoch=3)]),
                         (400, {"error": "invalid_signature"}))
        self.assertEqual(rotate(signed=bytes(64)), (400, {"error": "invalid_signature"}))
        self.assertEqual(rotate()[0], 204)
        status, detail = call("GET", "v1/spaces/%s" % space_id, token=token)
        self.assertEqual(status, 200, detail)
        self.assertEqual((detail["space"]["keyEpoch"], detail["space"]["rotationPending"]),
                         (4, False))
        self.assertEqual(detail["space"]["key"]["keyEpoch"], 4)
        grant = call("GET", "_test/space-details/%s/grants/%s" % (space_id,
                                                                 uuid.UUID(bytes=cid.id)))[1]
        self.assertIsNone(grant["key"])

    def test_items_go_to_the_trash_and_back_keeping_their_version(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id),
                                   ("user", bea.id, "view", ana.id)])
        path = "v1/items/" + str(uuid.UUID(bytes=item_id))
        call = self.server.call

        status, trashed = call("DELETE", path, token=token)
        self.assertEqual(status, 200, trashed)
        self.assertIsNotNone(trashed["item"]["deletedAt"])
        self.assertEqual(trashed["item"]["version"], 3)
        self.assertEqual(call("POST", path + "/restore", {"x": 1}, token=token),
                         (400, {"error": "invalid_request"}))
        status, restored = call("POST", path + "/restore", {}, token=token)
        self.assertEqual((status, restored["item"]["deletedAt"]), (200, None))
        self.assertEqual(call("DELETE", path, token=bea_token), (403, {"error": "forbidden"}))
        unknown = "v1/items/" + str(uuid.uuid4())
        self.assertEqual(call("DELETE", unknown, token=token), (404, {"error": "not_found"}))
        self.assertEqual(call("POST", unknown + "/restore", {}, token=token),
                         (404, {"error": "not_found"}))

    def test_named_records_move_one_version_at_a_time(self):
        account, token = self.create()
        call = self.server.call
        sealed = b64(secrets.token_bytes(40))

        def push(base, version, ciphertext=sealed, name="favorites", with_token=token):
            return call("PUT", "v1/records/" + name,
                        {"baseVersion": base, "version": version, "ciphertext": ciphertext},
                        token=with_token)

        self.assertEqual(push(0, 1), (200, {"record": {"name": "favorites", "version": 1,
                                                        "ciphertext": sealed}}))
        # Another base is refused with the stored record; a version that skips is invalid.
        self.assertEqual(push(0, 1, b64(b"x" * 30)),
                         (409, {"error": "version_conflict",
                                "record": {"name": "favorites", "version": 1,
                                           "ciphertext": sealed}}))
        self.assertEqual(push(1, 3), (400, {"error": "invalid_request"}))
        self.assertEqual(push(0, 2, name="archived"), (400, {"error": "invalid_request"}))
        self.assertEqual(push(5, 6, name="contacts"), (409, {"error": "version_conflict"}))
        self.assertEqual(push(1, 2, "not base64!"), (400, {"error": "invalid_request"}))
        self.assertEqual(push(0, 1, with_token="nobody")[0], 401)
        self.assertEqual(push(1, 2)[0], 200)
        status, stored = call("GET", "_test/records/" + str(uuid.UUID(bytes=account.id)))
        self.assertEqual(status, 200)
        self.assertEqual([(r["name"], r["version"]) for r in stored["records"]],
                         [("favorites", 2)])

    # --- items pushed by their clients -----------------------------------------------------

    def version_signature(self, author, item_id, version, key_epoch, body, owner=("user", None),
                          conflict=False, signer=None):
        owner_type, owner_id = owner
        return b64((signer or author).identity.sign(statements.item_version_statement(
            item_id, owner_type, owner_id or author.id, version, key_epoch, author.id, body,
            conflict)).signature)

    def new_grant(self, granter, item_id, kind, grantee, grantee_epoch=1, item_epoch=1,
                  permission="manage"):
        values = self.grant_body(granter, item_id, kind, grantee, permission, item_epoch,
                                 grantee_epoch, wrapped=secrets.token_bytes(48))
        return {key: values[key] for key in ("granteeKeyEpoch", "wrappedKey", "signature")}

    def new_item_body(self, author, item_id, **change):
        body = secrets.token_bytes(40)
        values = {"baseVersion": 0, "version": 1, "keyEpoch": 1, "ciphertext": b64(body),
                  "signature": self.version_signature(author, item_id, 1, 1, body),
                  "ownerAccess": self.new_grant(author, item_id, "user", author.id)}
        values.update(change)
        return values

    def edit_body(self, author, item_id, base, key_epoch=1, owner=("user", None), **change):
        body = secrets.token_bytes(40)
        values = {"baseVersion": base, "version": base + 1, "keyEpoch": key_epoch,
                  "ciphertext": b64(body),
                  "signature": self.version_signature(author, item_id, base + 1, key_epoch, body,
                                                      owner)}
        values.update(change)
        return values

    def test_new_items_are_pushed_with_checked_signatures_and_grants(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        call = self.server.call
        item_id = uuid.uuid4()
        path = "v1/items/" + str(item_id)
        body = self.new_item_body(ana, item_id.bytes)

        for name, change, expected in [
            ("version 2", {"version": 2}, (400, {"error": "invalid_request"})),
            ("key epoch 2", {"keyEpoch": 2}, (400, {"error": "invalid_request"})),
            ("no owner grant", {"ownerAccess": None}, (400, {"error": "invalid_request"})),
            ("signature by another", {"signature": self.version_signature(
                ana, item_id.bytes, 1, 1, wire.b64url_decode(body["ciphertext"]), signer=bea)},
             (400, {"error": "invalid_signature"})),
            ("grant at another epoch", {"ownerAccess": self.new_grant(
                ana, item_id.bytes, "user", ana.id, grantee_epoch=2)},
             (409, {"error": "stale_key"})),
            ("grant below manage", {"ownerAccess": self.new_grant(
                ana, item_id.bytes, "user", ana.id, permission="edit")},
             (400, {"error": "invalid_signature"})),
            ("owner a space it does not belong to",
             {"owner": {"type": "space", "id": str(uuid.uuid4())}},
             (403, {"error": "forbidden"})),
        ]:
            with self.subTest(name):
                self.assertEqual(call("PUT", path, {**body, **change}, token=token), expected)

        status, pushed = call("PUT", path, body, token=token)
        self.assertEqual(status, 200, pushed)
        self.assertEqual((pushed["item"]["version"], pushed["item"]["keyEpoch"],
                          pushed["item"]["access"]["permission"]), (1, 1, "manage"))
        # The same id again: its owner sees its item, anyone else only that the id is taken.
        status, again = call("PUT", path, body, token=token)
        self.assertEqual((status, again["error"], again["item"]["id"]),
                         (409, "item_exists", str(item_id)))
        self.assertEqual(call("PUT", path, self.new_item_body(bea, item_id.bytes),
                              token=bea_token), (409, {"error": "item_exists"}))

        # A new item of a space the caller belongs to carries the space's grant and its own.
        space_id = uuid.uuid4()
        self.assertEqual(call("POST", "_test/spaces", {
            "space": {"id": str(space_id), "name": "Team", "keyEpoch": 3,
                      "publicKey": b64(bytes(32)), "publicKeySignature": b64(bytes(64)),
                      "signedBy": str(uuid.UUID(bytes=ana.id))},
            "members": [{"id": str(uuid.UUID(bytes=ana.id))}]})[0], 204)
        in_space = uuid.uuid4()
        cipher = secrets.token_bytes(40)
        owner = ("space", space_id.bytes)
        space_body = {
            "baseVersion": 0, "version": 1, "keyEpoch": 1, "ciphertext": b64(cipher),
            "signature": self.version_signature(ana, in_space.bytes, 1, 1, cipher, owner),
            "ownerAccess": self.new_grant(ana, in_space.bytes, "space", space_id.bytes, 3),
            "owner": {"type": "space", "id": str(space_id)},
            "creatorAccess": self.new_grant(ana, in_space.bytes, "user", ana.id)}
        self.assertEqual(call("PUT", "v1/items/" + str(in_space), space_body,
                              token=bea_token), (403, {"error": "forbidden"}))
        status, pushed = call("PUT", "v1/items/" + str(in_space), space_body, token=token)
        self.assertEqual((status, pushed["item"]["owner"]["type"]), (200, "space"), pushed)

    def test_edits_and_re_keys_move_one_version_at_a_time(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        call = self.server.call
        item_id = uuid.uuid4()
        path = "v1/items/" + str(item_id)
        self.assertEqual(call("PUT", path, self.new_item_body(ana, item_id.bytes),
                              token=token)[0], 200)

        self.assertEqual(call("PUT", path, self.edit_body(ana, item_id.bytes, 1, key_epoch=2),
                              token=token), (409, {"error": "stale_key"}))
        self.assertEqual(call("PUT", path, self.edit_body(ana, item_id.bytes, 1, version=3),
                              token=token), (400, {"error": "invalid_request"}))
        self.assertEqual(call("PUT", path, self.edit_body(bea, item_id.bytes, 1),
                              token=bea_token), (404, {"error": "not_found"}))
        conflict_body = secrets.token_bytes(40)
        status, edited = call("PUT", path, self.edit_body(ana, item_id.bytes, 1, conflict={
            "baseVersion": 1, "ciphertext": b64(conflict_body),
            "signature": self.version_signature(ana, item_id.bytes, 1, 1, conflict_body,
                                                conflict=True)}), token=token)
        self.assertEqual((status, edited["item"]["version"]), (200, 2), edited)
        status, stale = call("PUT", path, self.edit_body(ana, item_id.bytes, 1), token=token)
        self.assertEqual((status, stale["error"], stale["item"]["version"]),
                         (409, "version_conflict", 2))
        history = call("GET", "_test/items/" + str(item_id) + "/history")[1]["versions"]
        self.assertEqual([(v["kind"], v["version"]) for v in history],
                         [("version", 1), ("conflict", 1)])

        # Marked for re-keying, an edit is refused until the whole item comes at the next epoch.
        self.assertEqual(call("POST", "_test/items/" + str(item_id) + "/rekey-pending")[0], 204)
        self.assertEqual(call("PUT", path, self.edit_body(ana, item_id.bytes, 2), token=token),
                         (409, {"error": "rekey_required"}))
        status, item = call("GET", path, token=token)
        current = wire.b64url_decode(item["item"]["ciphertext"])

        def resealed(entry):
            cipher = secrets.token_bytes(40)
            return {"id": entry["id"], "ciphertext": b64(cipher),
                    "signature": self.version_signature(
                        ana, item_id.bytes, entry["version"], 2, cipher,
                        conflict=entry["kind"] == "conflict")}

        previous = secrets.token_bytes(40)
        grant = self.grant_body(ana, item_id.bytes, "user", ana.id, "manage", 2, 1,
                                wrapped=secrets.token_bytes(48))
        rekey = self.edit_body(ana, item_id.bytes, 2, key_epoch=2, access=[{
            "granteeType": "user", "granteeId": str(uuid.UUID(bytes=ana.id)),
            "permission": "manage", "granteeKeyEpoch": 1, "wrappedKey": grant["wrappedKey"],
            "signature": grant["signature"]}], history=[resealed(v) for v in history],
            previous={"ciphertext": b64(previous), "signature": self.version_signature(
                ana, item_id.bytes, 2, 2, previous)})
        self.assertNotEqual(current, previous)
        for name, change, expected in [
            ("same epoch", {"keyEpoch": 1}, (409, {"error": "stale_key"})),
            ("a grantee missing", {"access": []}, (409, {"error": "access_changed"})),
            ("a version missing", {"history": rekey["history"][:1]},
             (409, {"error": "history_changed"})),
            ("an owner", {"owner": {"type": "space", "id": str(uuid.uuid4())}},
             (400, {"error": "invalid_request"})),
            ("a history entry at the old epoch", {"history": [rekey["history"][0], {
                **rekey["history"][1], "signature": history[1]["signature"]}]},
             (400, {"error": "invalid_signature"})),
        ]:
            with self.subTest(name):
                self.assertEqual(call("POST", path + "/rekey", {**rekey, **change}, token=token),
                                 expected)
        status, rekeyed = call("POST", path + "/rekey", rekey, token=token)
        self.assertEqual(status, 200, rekeyed)
        self.assertEqual((rekeyed["item"]["version"], rekeyed["item"]["keyEpoch"],
                          rekeyed["item"]["rekeyPending"],
                          rekeyed["item"]["access"]["itemKeyEpoch"]), (3, 2, False, 2))
        history = call("GET", "_test/items/" + str(item_id) + "/history")[1]["versions"]
        self.assertEqual([(v["kind"], v["version"], v["keyEpoch"]) for v in history],
                         [("version", 1, 2), ("conflict", 1, 2), ("version", 2, 2)])

    def test_account_language_places_and_feedback(self):
        _, token = self.create()
        call = self.server.call
        for body, expected in (({"locale": "pt-BR"}, 204), ({"locale": "en"}, 204),
                               ({"locale": "fr"}, 400), ({"locale": 1}, 400),
                               ({"locale": "en", "x": "y"}, 400)):
            self.assertEqual(call("PUT", "v1/account/locale", body, token=token)[0], expected,
                             body)
        self.assertEqual(call("GET", "_test/account?email=ana@example.test")[1]["locale"], "en")
        suggest = {"input": "1", "session": "s", "language": "en"}
        status, found = call("POST", "v1/places/suggest", suggest, token=token)
        self.assertEqual([s["id"] for s in found["suggestions"]], ["place-1", "place-2",
                                                                   "place-3"])
        self.assertEqual(call("POST", "v1/places/suggest", dict(suggest, input="zz"),
                              token=token), (200, {"suggestions": []}))
        self.assertEqual(call("POST", "v1/places/suggest", dict(suggest, extra="x"),
                              token=token)[0], 400)
        address = {"id": "place-2", "session": "s", "language": "en"}
        self.assertEqual(call("POST", "v1/places/address", address, token=token)[1]["address"]
                         ["city"], "Leeds")
        self.assertEqual(call("POST", "v1/places/address", dict(address, id="nope"),
                              token=token), (404, {"error": "not_found"}))
        status, found = call("POST", "v1/places/suggest", dict(suggest, input=" rua "),
                             token=token)
        self.assertEqual([(s["id"], s["secondary"]) for s in found["suggestions"]],
                         [("place-4", "São Paulo - SP, Brasil"), ("place-5", "Lisboa, Portugal")])
        first = call("POST", "v1/places/address", dict(address, id="place-4"), token=token)[1]
        second = call("POST", "v1/places/address", dict(address, id="place-5"), token=token)[1]
        self.assertEqual((first["address"]["district"], first["address"]["postalCode"]),
                         ("Consolação", "01304-001"))
        self.assertEqual((second["address"]["district"], second["address"]["postalCode"]),
                         ("Baixa", ""))
        note = {"description": "it works", "appVersion": "1.0.0", "os": "Linux"}
        self.assertEqual(call("POST", "v1/feedback", dict(note, description=" "), token=token)[0],
                         400)
        self.assertEqual(call("POST", "v1/feedback", note, token=token)[0], 204)
        self.assertEqual(call("GET", "_test/feedback")[1], {"feedback": [note]})

    def test_deleting_the_account_needs_reauth_and_leaves_a_deleted_person(self):
        account, token = self.create()
        call = self.server.call
        self.assertEqual(call("DELETE", "v1/account", token=token),
                         (403, {"error": "reauth_required"}))
        self.assertEqual(self.reauth(account, account.device, token)[0], 204)
        self.assertEqual(call("DELETE", "v1/account", token=token)[0], 204)
        self.assertEqual(call("GET", "v1/account", token=token)[0], 401)
        self.assertEqual(call("POST", "v1/auth/prelogin", {"email": account.email}),
                         (404, {"error": "not_found"}))
        self.assertEqual(self.login(account, Device())[0], 401)
        stored = call("GET", "_test/account?email=" + account.email)[1]
        self.assertEqual((stored["deleted"], stored["devices"]), (True, 0))
        self.assertEqual(call("POST", "v1/auth/email-codes", {
            "email": account.email, "locale": "en", "purpose": "recovery"}),
            (404, {"error": "not_found"}))

    def test_a_purge_needs_manage_and_tells_every_holder(self):
        ana, token = self.create()
        bea = self.make_person("bea@example.test")
        bea_id = uuid.UUID(bea["id"]).bytes
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id),
                                   ("user", bea_id, "view", ana.id)])
        path = "v1/items/" + str(uuid.UUID(bytes=item_id)) + "/purge"
        call = self.server.call
        self.assertEqual(call("POST", path, {"x": 1}, token=token)[0], 400)
        self.assertEqual(call("POST", "v1/items/" + str(uuid.uuid4()) + "/purge", {},
                              token=token), (404, {"error": "not_found"}))
        self.assertEqual(call("POST", path, {}, token=token)[0], 204)
        self.assertEqual(call("GET", "v1/items/" + str(uuid.UUID(bytes=item_id)),
                              token=token)[0], 404)
        for holder in (ana.id, bea_id):
            self.assertEqual(call("GET", "_test/removed?account=" + str(uuid.UUID(bytes=holder)))
                             [1], {"removed": [b64(item_id)]})

    def test_a_pending_recovery_is_cancelled_once(self):
        account, token = self.create()
        call = self.server.call
        self.assertEqual(call("POST", "v1/account/recovery/cancel", {}, token=token),
                         (404, {"error": "not_found"}))
        self.assertEqual(call("POST", "_test/recovery", {"email": account.email, "in": 60})[0],
                         204)
        self.assertEqual(call("POST", "v1/account/recovery/cancel", {"x": 1}, token=token)[0], 400)
        self.assertEqual(call("POST", "v1/account/recovery/cancel", {}, token=token)[0], 204)
        self.assertEqual(call("POST", "v1/account/recovery/cancel", {}, token=token),
                         (404, {"error": "not_found"}))

    def test_email_codes_are_read_by_purpose(self):
        account, _ = self.create()
        call = self.server.call
        self.assertEqual(call("POST", "v1/auth/email-codes", {
            "email": account.email, "locale": "en", "purpose": "recovery"})[0], 204)
        signup = call("GET", f"_test/email-code?email={account.email}&purpose=signup")
        recovery = call("GET", f"_test/email-code?email={account.email}&purpose=recovery")
        self.assertEqual((signup[0], recovery[0]), (404, 200))
        self.assertRegex(recovery[1]["code"], "^[0-9]{6}$")
        self.assertEqual(call("GET", "_test/email-code?email=" + account.email)[1], recovery[1])
        fresh = "new@example.test"
        call("POST", "v1/auth/email-codes", {"email": fresh, "locale": "en"})
        self.assertEqual(call("GET", f"_test/email-code?email={fresh}&purpose=signup")[0], 200)
        self.assertEqual(call("GET", f"_test/email-code?email={fresh}&purpose=recovery"),
                         (404, {"error": "not_found"}))

    def test_completing_a_recovery_revokes_every_other_device(self):
        account, first_token = self.create()
        second = Device()
        status, signed_in = self.login(account, second)
        self.assertEqual(status, 200, signed_in)
        second_token = signed_in["session"]["token"]
        call = self.server.call
        self.assertEqual(call("POST", "_test/recovery-wait", {"seconds": 0})[0], 204)
        status, started = self.start_recovery(account)
        self.assertEqual(status, 200, started)
        recovering = Device()
        status, completed = self.complete_recovery(account, recovering)
        self.assertEqual(status, 200, completed)
        for token in (first_token, second_token):
            self.assertEqual(call("GET", "v1/account", token=token),
                             (401, {"error": "device_revoked"}))
        self.assertEqual(self.renew(account, second)[0], 401)
        token = completed["session"]["token"]
        self.assertEqual(call("GET", "v1/account", token=token)[0], 200)
        listed = call("GET", "v1/devices", token=token)[1]["devices"]
        self.assertEqual([device["id"] for device in listed], [str(uuid.UUID(bytes=recovering.id))])

    def test_a_dropped_answer_is_applied_first(self):
        account, token = self.create()
        call = self.server.call
        self.assertEqual(call("POST", "_test/drop-answer",
                              {"method": "PUT", "path": "/v1/account/locale"})[0], 204)
        with self.assertRaises((ConnectionError, http.client.HTTPException,
                                urllib.error.URLError)):
            call("PUT", "v1/account/locale", {"locale": "pt-BR"}, token=token)
        self.assertEqual(call("GET", "_test/account?email=" + account.email)[1]["locale"],
                         "pt-BR")
        self.assertEqual(call("PUT", "v1/account/locale", {"locale": "en"}, token=token)[0], 204)

    def test_an_applied_script_keeps_the_change_and_sends_its_own_answer(self):
        account, token = self.create()
        call = self.server.call

        def locale():
            return call("GET", "_test/account?email=" + account.email)[1]["locale"]

        path = {"method": "PUT", "path": "/v1/account/locale"}
        rows = [
            ("plain: nothing applied", {"status": 500, "text": ""}, "pt-BR", (500, None), "en"),
            ("applied", {"status": 401, "body": {"error": "unauthorized"}, "applied": True},
             "pt-BR", (401, {"error": "unauthorized"}), "pt-BR"),
            ("applied, the handler refusing", {"status": 204, "applied": True}, "", (204, None),
             "pt-BR"),
        ]
        self.assertEqual(call("PUT", "v1/account/locale", {"locale": "en"}, token=token)[0], 204)
        for name, answer, sent, expected, after in rows:
            with self.subTest(name):
                self.assertEqual(call("POST", "_test/script", {**path, "answers": [answer]})[0],
                                 204)
                self.assertEqual(call("PUT", "v1/account/locale", {"locale": sent}, token=token),
                                 expected)
                self.assertEqual(locale(), after)
        # The script is used up: the next request gets the handler's answer.
        self.assertEqual(call("PUT", "v1/account/locale", {"locale": ""}, token=token),
                         (400, {"error": "invalid_request"}))

    def test_held_answers_and_requests_in_flight(self):
        _, token = self.create()
        people = [self.make_person(f"p{n}@example.test") for n in range(4)]
        call = self.server.call
        self.assertEqual(call("POST", "_test/hold", {"prefix": "/v1/users/", "seconds": {
            person["id"]: 0.3 for person in people}})[0], 204)
        call("DELETE", "_test/requests")
        threads = [threading.Thread(target=call, args=("GET", "v1/users/" + person["id"]),
                                    kwargs={"token": token}) for person in people]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(call("GET", "_test/in-flight?prefix=/v1/users/")[1], {"highest": 4})
        self.assertEqual(call("GET", "_test/in-flight?prefix=/v1/items/")[1], {"highest": 0})
        call("POST", "_test/hold", {"prefix": "/v1/users/", "seconds": {}})
        for person in people:
            call("GET", "v1/users/" + person["id"], token=token)
        self.assertEqual(call("GET", "_test/in-flight?prefix=/v1/users/")[1], {"highest": 4})
        call("DELETE", "_test/requests")
        self.assertEqual(call("GET", "_test/in-flight?prefix=/v1/users/")[1], {"highest": 0})
        self.assertEqual(call("POST", "_test/hold", {"prefix": "/v1/", "seconds": {"x": -1}}),
                         (400, {"error": "invalid_request"}))

    def seed_move_space(self, owner, members, key_epoch=3, everyone=True, keyless=()):
        """A space of `owner` with `members`, each holding its key unless in `keyless`; its
        everyone group id."""
        space_id = uuid.uuid4()
        group_id = uuid.uuid4()
        key = {"keyEpoch": key_epoch, "granteeKeyEpoch": 1, "wrappedKey": b64(bytes(48)),
               "wrappedBy": str(uuid.UUID(bytes=owner.id)), "signature": b64(bytes(64))}
        seeded = {"space": {"id": str(space_id), "name": "Team", "keyEpoch": key_epoch,
                            "publicKey": b64(bytes(32)), "publicKeySignature": b64(bytes(64)),
                            "signedBy": str(uuid.UUID(bytes=owner.id))},
                  "members": [{"id": str(uuid.UUID(bytes=account.id)),
                               "role": "owner" if account is owner else "member",
                               **({} if account in keyless else {"key": key})}
                              for account in [owner] + members],
                  "groups": [], "invitations": []}
        if everyone:
            seeded["everyone"] = {"id": str(group_id), "name": "Everyone", "keyEpoch": 1,
                                  "rotationPending": False, "members": []}
        self.assertEqual(self.server.call("POST", "_test/space-details", seeded)[0], 204)
        return space_id, group_id

    def test_a_move_into_a_space_keeps_the_key_and_brings_outside_managers_down(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        cal, cal_token = self.create("cal@example.test")
        call = self.server.call
        item_id = uuid.uuid4()
        path = "v1/items/" + str(item_id)
        self.assertEqual(call("PUT", path, self.new_item_body(ana, item_id.bytes),
                              token=token)[0], 200)
        wrapped = {}
        for person in (bea, cal):
            wrapped[person.id] = secrets.token_bytes(48)
            grant = self.grant_body(ana, item_id.bytes, "user", person.id, "manage", 1, 1,
                                    wrapped=wrapped[person.id])
            self.assertEqual(call("PUT", path + "/access/user/" + str(uuid.UUID(bytes=person.id)),
                                  grant, token=token)[0], 200)
        space_id, group_id = self.seed_move_space(ana, [bea])

        def edit_signature(grantee, permission="edit"):
            return b64(ana.identity.sign(statements.item_access_statement(
                item_id.bytes, "user", grantee.id, permission, 1, 1, wrapped[grantee.id],
                ana.id)).signature)

        cipher = secrets.token_bytes(40)
        move = {"baseVersion": 1, "version": 2, "keyEpoch": 1, "ciphertext": b64(cipher),
                "signature": self.version_signature(ana, item_id.bytes, 2, 1, cipher,
                                                    ("space", space_id.bytes)),
                "spaceId": str(space_id),
                "spaceAccess": self.new_grant(ana, item_id.bytes, "space", space_id.bytes, 3),
                "downgrades": [{"granteeId": str(uuid.UUID(bytes=cal.id)),
                                "signature": edit_signature(cal)}],
                "everyoneAccess": self.new_grant(ana, item_id.bytes, "group", group_id.bytes, 1,
                                                 permission="view")}
        without_everyone = {key: value for key, value in move.items() if key != "everyoneAccess"}
        for name, body, caller, expected in [
            ("by a manager who is not the owner", move, bea_token,
             (403, {"error": "forbidden"})),
            ("into a space the caller does not hold", {**move, "spaceId": str(uuid.uuid4())},
             token, (403, {"error": "forbidden"})),
            ("the version after the next", {**move, "version": 3}, token,
             (400, {"error": "invalid_request"})),
            ("owned by the caller in the statement", {**move, "signature": self.version_signature(
                ana, item_id.bytes, 2, 1, cipher)}, token, (400, {"error": "invalid_signature"})),
            ("the space at another epoch", {**move, "spaceAccess": self.new_grant(
                ana, item_id.bytes, "space", space_id.bytes, 2)}, token,
             (409, {"error": "stale_key"})),
            ("without the everyone group", without_everyone, token,
             (409, {"error": "stale_circles"})),
            ("no downgrade", {**move, "downgrades": []}, token,
             (409, {"error": "access_changed"})),
            ("a member brought down", {**move, "downgrades": [
                {"granteeId": str(uuid.UUID(bytes=bea.id)), "signature": edit_signature(bea)}]},
             token, (409, {"error": "access_changed"})),
            ("a downgrade signed as manage", {**move, "downgrades": [
                {"granteeId": str(uuid.UUID(bytes=cal.id)),
                 "signature": edit_signature(cal, "manage")}]}, token,
             (409, {"error": "access_changed"})),
        ]:
            with self.subTest(name):
                self.assertEqual(call("POST", path + "/move", body, token=caller), expected)
        status, stale = call("POST", path + "/move", {**move, "baseVersion": 0}, token=token)
        self.assertEqual((status, stale["error"], stale["item"]["version"]),
                         (409, "version_conflict", 1))

        status, moved = call("POST", path + "/move", move, token=token)
        self.assertEqual(status, 200, moved)
        self.assertEqual((moved["item"]["owner"]["type"], moved["item"]["owner"]["id"],
                          moved["item"]["version"], moved["item"]["keyEpoch"]),
                         ("space", str(space_id), 2, 1))
        access = call("GET", path + "/access", token=token)[1]
        self.assertEqual([(e["granteeType"], e["permission"]) for e in access["entries"]],
                         [("user", "manage"), ("user", "manage"), ("user", "edit"),
                          ("space", "manage"), ("group", "view")])
        history = call("GET", path + "/versions", token=token)[1]["versions"]
        self.assertEqual([(v["version"], v["owner"]["type"]) for v in history], [(1, "user")])
        self.assertEqual(call("GET", path, token=cal_token)[1]["item"]["access"]["permission"],
                         "edit")
        # A second move of the same item: it is no longer personal.
        self.assertEqual(call("POST", path + "/move", {**move, "baseVersion": 2, "version": 3},
                              token=token), (403, {"error": "forbidden"}))

    def test_a_plain_member_without_the_space_key_moves_an_item_in(self):
        ana, token = self.create()
        bea, _ = self.create("bea@example.test")
        call = self.server.call
        item_id = uuid.uuid4()
        path = "v1/items/" + str(item_id)
        self.assertEqual(call("PUT", path, self.new_item_body(ana, item_id.bytes),
                              token=token)[0], 200)
        space_id, group_id = self.seed_move_space(bea, [ana], keyless=[ana])
        cipher = secrets.token_bytes(40)
        move = {"baseVersion": 1, "version": 2, "keyEpoch": 1, "ciphertext": b64(cipher),
                "signature": self.version_signature(ana, item_id.bytes, 2, 1, cipher,
                                                    ("space", space_id.bytes)),
                "spaceId": str(space_id),
                "spaceAccess": self.new_grant(ana, item_id.bytes, "space", space_id.bytes, 3),
                "downgrades": [],
                "everyoneAccess": self.new_grant(ana, item_id.bytes, "group", group_id.bytes, 1,
                                                 permission="view")}
        status, moved = call("POST", path + "/move", move, token=token)
        self.assertEqual(status, 200, moved)
        self.assertEqual((moved["item"]["owner"]["type"], moved["item"]["owner"]["id"]),
                         ("space", str(space_id)))

    def test_a_move_out_seals_everything_again_and_removes_who_lost_it(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        call = self.server.call
        item_id = uuid.uuid4()
        path = "v1/items/" + str(item_id)
        self.assertEqual(call("PUT", path, self.new_item_body(ana, item_id.bytes),
                              token=token)[0], 200)
        grant = self.grant_body(ana, item_id.bytes, "user", bea.id, "edit", 1, 1)
        self.assertEqual(call("PUT", path + "/access/user/" + str(uuid.UUID(bytes=bea.id)),
                              grant, token=token)[0], 200)
        space_id, _ = self.seed_move_space(ana, [bea], everyone=False)
        cipher = secrets.token_bytes(40)
        self.assertEqual(call("POST", path + "/move", {
            "baseVersion": 1, "version": 2, "keyEpoch": 1, "ciphertext": b64(cipher),
            "signature": self.version_signature(ana, item_id.bytes, 2, 1, cipher,
                                                ("space", space_id.bytes)),
            "spaceId": str(space_id),
            "spaceAccess": self.new_grant(ana, item_id.bytes, "space", space_id.bytes, 3),
            "downgrades": []}, token=token)[0], 200)
        cursor = call("GET", "v1/sync?cursor=0", token=bea_token)[1]["cursor"]

        history = call("GET", path + "/versions", token=token)[1]["versions"]
        resealed = []
        for entry in history:
            body = secrets.token_bytes(40)
            resealed.append({"id": entry["id"], "ciphertext": b64(body),
                             "signature": self.version_signature(ana, item_id.bytes,
                                                                 entry["version"], 2, body)})
        previous = secrets.token_bytes(40)
        own = self.grant_body(ana, item_id.bytes, "user", ana.id, "manage", 2, 1,
                              wrapped=secrets.token_bytes(48))
        own_entry = {"granteeType": "user", "granteeId": str(uuid.UUID(bytes=ana.id)),
                     "permission": "manage", "granteeKeyEpoch": 1,
                     "wrappedKey": own["wrappedKey"], "signature": own["signature"]}
        out = self.edit_body(ana, item_id.bytes, 2, key_epoch=2, access=[own_entry],
                             history=resealed, previous={
                                 "ciphertext": b64(previous),
                                 "signature": self.version_signature(ana, item_id.bytes, 2, 2,
                                                                     previous)})
        for name, body, caller, expected in [
            ("by a grantee below manage", out, bea_token, (403, {"error": "forbidden"})),
            ("into the space that owns it", {**out, "spaceId": str(space_id)}, token,
             (403, {"error": "forbidden"})),
            ("at the same key epoch", {**out, "keyEpoch": 1}, token,
             (409, {"error": "stale_key"})),
            ("a version missing", {**out, "history": []}, token,
             (409, {"error": "history_changed"})),
            ("the owner at edit", {**out, "access": [{**own_entry, "permission": "edit"}]},
             token, (400, {"error": "invalid_signature"})),
            ("no owner grant", {**out, "access": []}, token,
             (409, {"error": "access_changed"})),
            ("the old space kept", {**out, "access": [own_entry, {
                **own_entry, "granteeType": "space", "granteeId": str(space_id),
                "granteeKeyEpoch": 3}]}, token, (409, {"error": "access_changed"})),
            ("the previous body under the old owner", {**out, "previous": {
                "ciphertext": b64(previous), "signature": self.version_signature(
                    ana, item_id.bytes, 2, 2, previous, ("space", space_id.bytes))}}, token,
             (400, {"error": "invalid_signature"})),
        ]:
            with self.subTest(name):
                self.assertEqual(call("POST", path + "/move-out", body, token=caller), expected)

        status, moved = call("POST", path + "/move-out", out, token=token)
        self.assertEqual(status, 200, moved)
        self.assertEqual((moved["item"]["owner"]["type"], moved["item"]["version"],
                          moved["item"]["keyEpoch"]), ("user", 3, 2))
        self.assertEqual(call("GET", path, token=bea_token), (404, {"error": "not_found"}))
        pulled = call("GET", "v1/sync?cursor=%d" % cursor, token=bea_token)[1]
        self.assertEqual(pulled["removed"], [str(item_id)])
        stored = call("GET", "_test/items/" + str(item_id) + "/history")[1]["versions"]
        self.assertEqual([(v["version"], v["keyEpoch"]) for v in stored], [(1, 2), (2, 2)])


class RecoveryWait(ServerCalls):
    def setUp(self):
        self.server = Server("--test", "--recovery-wait", "90")
        self.addCleanup(self.server.close)

    def test_the_option_sets_the_wait_and_the_control_still_moves_past_it(self):
        account, _ = self.create()
        before = self.server.call("GET", "_test/clock")[1]["now"]
        status, started = self.start_recovery(account)
        self.assertEqual(status, 200, started)
        self.assertAlmostEqual(self.available_in(started, before), 90, delta=5)
        self.assertEqual(self.complete_recovery(account, Device()),
                         (403, {"error": "recovery_waiting"}))
        self.server.call("POST", "_test/clock", {"advance": 91})
        self.assertEqual(self.complete_recovery(account, Device())[0], 200)

    def test_without_the_option_the_wait_is_a_day(self):
        plain = Server("--test")
        self.addCleanup(plain.close)
        self.server = plain
        account, _ = self.create()
        before = plain.call("GET", "_test/clock")[1]["now"]
        status, started = self.start_recovery(account)
        self.assertEqual(status, 200, started)
        self.assertAlmostEqual(self.available_in(started, before), 86400, delta=5)

    def test_a_negative_wait_is_refused_at_start(self):
        process = subprocess.run([sys.executable, SERVER, "--db", ":memory:", "--recovery-wait",
                                  "-1"], capture_output=True, text=True, timeout=30)
        self.assertEqual(process.returncode, 2)
        self.assertIn("--recovery-wait", process.stderr)


class WithoutTestControls(unittest.TestCase):
    def test_controls_are_not_served(self):
        plain = Server()
        self.addCleanup(plain.close)
        self.assertEqual(plain.call("GET", "_test/requests"), (404, {"error": "not_found"}))
        rows = [("_test/clock", {"advance": 1}), ("_test/people", {"email": "x@y"}),
                ("_test/hold", {"prefix": "/", "seconds": {}}),
                ("_test/array-form", {"prefix": "/", "on": True})]
        for path, body in rows:
            with self.subTest(path):
                self.assertEqual(plain.call("POST", path, body), (404, {"error": "not_found"}))


class WithAFileDatabase(unittest.TestCase):
    def test_expired_challenges_are_dropped(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "state.sqlite")
        server = Server("--test", db=path)
        self.addCleanup(server.close)
        for n in range(3):
            server.call("POST", "v1/auth/challenges", {"purpose": "login", "email": f"{n}@y"})
        server.call("POST", "_test/clock", {"advance": 121})
        server.call("POST", "v1/auth/challenges", {"purpose": "login", "email": "3@y"})
        with sqlite3.connect(path) as db:
            self.assertEqual(db.execute("SELECT COUNT(*) FROM challenges").fetchone()[0], 1)


class SessionsOnFile(ServerCalls):
    def setUp(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        self.path = os.path.join(folder, "state.sqlite")
        self.server = Server("--test", db=self.path)
        self.addCleanup(self.server.close)

    def test_expired_sessions_are_dropped_when_a_session_is_made(self):
        account, _ = self.create()
        self.assertEqual(self.renew(account, account.device)[0], 200)
        self.server.call("POST", "_test/clock", {"advance": 3601})
        status, renewed = self.renew(account, account.device)
        self.assertEqual(status, 200, renewed)
        with sqlite3.connect(self.path) as db:
            self.assertEqual(db.execute("SELECT COUNT(*) FROM sessions").fetchone()[0], 1)
        self.assertEqual(self.server.call("GET", "v1/account",
                                          token=renewed["session"]["token"])[0], 200)


class PrintedMail(unittest.TestCase):
    """--print-mail: every issued code on standard error, one line each; nothing without it."""

    def issue_codes(self, *flags):
        server = Server("--test", *flags, stderr=subprocess.PIPE)
        try:
            codes = []
            for email in ("ana@example.test", "bo\nb@example.test"):
                self.assertEqual(server.call("POST", "v1/auth/email-codes",
                                             {"email": email, "locale": "en"})[0], 204)
                codes.append(server.call(
                    "GET", "_test/email-code?email=" + urllib.parse.quote(email))[1]["code"])
        finally:
            server.close()
            printed = server.process.stderr.read()
            server.process.stderr.close()
        return codes, printed

    def test_codes_are_printed_only_when_asked(self):
        codes, printed = self.issue_codes("--print-mail")
        self.assertEqual(printed.splitlines(), [f"mail to ana@example.test: {codes[0]}",
                                                f"mail to bo b@example.test: {codes[1]}"])
        _, printed = self.issue_codes()
        self.assertNotIn("mail to", printed)


class Refusals(unittest.TestCase):
    """What aiohttp itself refuses, before any handler runs, is answered in the API's form and
    leaves no traceback on standard error."""

    def raw(self, server, request):
        address = urllib.parse.urlsplit(server.base)
        with socket.create_connection((address.hostname, address.port), timeout=10) as sock:
            sock.sendall(request)
            received = b""
            while chunk := sock.recv(65536):
                received += chunk
        head, _, body = received.partition(b"\r\n\r\n")
        return head.split(b"\r\n")[0], head, body

    def test_requests_aiohttp_cannot_read_get_an_error_body(self):
        server = Server("--test", stderr=subprocess.PIPE)
        rows = [("a 100 KB header", b"GET /v1/account HTTP/1.1\r\nHost: x\r\nX-Big: " +
                 b"a" * 100_000 + b"\r\n\r\n"),
                ("a broken request line", b"NOT A REQUEST\r\n\r\n"),
                ("a header without a colon", b"GET / HTTP/1.1\r\nHost x\r\n\r\n")]
        try:
            for label, request in rows:
                with self.subTest(label):
                    status_line, head, body = self.raw(server, request)
                    self.assertRegex(status_line, rb"^HTTP/1\.[01] 400 ")
                    self.assertIn(b"Content-Type: application/json", head)
                    self.assertEqual(json.loads(body), {"error": "invalid_request"})
            # The server still answers afterwards.
            self.assertEqual(server.call("GET", "v1/account"), (401, {"error": "unauthorized"}))
        finally:
            server.close()
            printed = server.process.stderr.read()
            server.process.stderr.close()
        self.assertNotIn("Traceback", printed)
        self.assertEqual(printed, "")


class WithoutTheRequestLog(unittest.IsolatedAsyncioTestCase):
    async def test_bodies_are_not_kept(self):
        body = b"a" * (4 * 1024 * 1024)
        app = make_app(State(":memory:"), test_controls_on=False)
        async with TestServer(app) as server, TestClient(server) as client:
            (await client.post("/v1/probe", data=io.BytesIO(body))).release()
            gc.collect()
            tracemalloc.start()
            self.addCleanup(tracemalloc.stop)
            for _ in range(8):
                (await client.post("/v1/probe", data=io.BytesIO(body))).release()
            gc.collect()
            self.assertLess(tracemalloc.get_traced_memory()[0], 3 * len(body))


def tests_in(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests_in(test)
        else:
            yield test


def main(argv):
    """`--shard K/N` runs every N-th test of the module, from the K-th (K from 1), so that N
    entries of ctest run them side by side: each test starts a server process of its own, and
    one after another they take most of a minute on a loaded machine. Without it, unittest's own
    command line."""
    if len(argv) != 3 or argv[1] != "--shard":
        unittest.main(argv=argv)
        return
    index, count = (int(n) for n in argv[2].split("/"))
    if not 1 <= index <= count:
        sys.exit("--shard K/N takes 1 <= K <= N")
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    part = [test for n, test in enumerate(tests_in(suite)) if n % count == index - 1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(part))
    sys.exit(0 if result.wasSuccessful() and part else 1)


if __name__ == "__main__":
    main(sys.argv)
