#!/usr/bin/python3
"""Tests of the dev server over loopback (one in process), with its own statement builder and
PyNaCl keys."""

import gc
import http.client
import io
import json
import os
import secrets
import shutil
import sqlite3
import subprocess
import sys
import tempfile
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
    def __init__(self, *flags, db=":memory:"):
        self.process = subprocess.Popen([sys.executable, SERVER, "--db", db, *flags],
                                        stdout=subprocess.PIPE, text=True)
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


class DevServerTest(unittest.TestCase):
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

    def test_ids_are_read_in_their_four_text_forms_only(self):
        device_id = str(uuid.uuid4())
        digits = device_id.replace("-", "")
        rows = [
            ("hyphenated", device_id, 200),
            ("upper case", device_id.upper(), 200),
            ("32 digits", digits, 200),
            ("in braces", "{" + device_id + "}", 200),
            ("URN", "urn:uuid:" + device_id, 200),
            ("URN in upper case", "URN:UUID:" + device_id, 200),
            ("uuid: prefix", "uuid:" + device_id, 400),
            ("URN in braces", "{urn:uuid:" + device_id + "}", 400),
            ("misplaced hyphens", digits[:4] + "-" + digits[4:12] + "-" + digits[12:], 400),
            ("one brace", "{" + device_id, 400),
            ("underscore", digits[:10] + "_" + digits[11:], 400),
            ("sign", "+" + digits[1:], 400),
            ("white space", " " + digits[1:], 400),
            ("non-ASCII digit", "\u0661" + digits[1:], 400),
        ]
        for name, text, status in rows:
            with self.subTest(name):
                self.assertEqual(self.server.call("POST", "v1/auth/challenges", {
                    "purpose": "session", "deviceId": text})[0], status)

        account, token = self.create()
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



class WithoutTestControls(unittest.TestCase):
    def test_controls_are_not_served(self):
        plain = Server()
        self.addCleanup(plain.close)
        self.assertEqual(plain.call("GET", "_test/requests"), (404, {"error": "not_found"}))
        self.assertEqual(plain.call("POST", "_test/clock", {"advance": 1}),
                         (404, {"error": "not_found"}))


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


if __name__ == "__main__":
    unittest.main()
