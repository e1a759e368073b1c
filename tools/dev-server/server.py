#!/usr/bin/python3
"""A local stand-in for the service's server, for tests and local runs.

    server.py --db PATH|:memory: [--test] [--port N]

Listens on 127.0.0.1 (a free port unless --port is given) and prints its base URL,
"http://127.0.0.1:PORT/", as the first line on standard output. State lives in SQLite.
With --test the controls under /_test/ are served (clock, e-mail codes, scripted answers,
request log, connection count); without it they answer 404 like any unknown path.
"""

import argparse
import asyncio
import base64
import datetime
import json
import os
import secrets
import signal
import sqlite3
import struct
import sys
import time
import uuid

from aiohttp import web
from nacl.exceptions import BadSignatureError
from nacl.signing import VerifyKey

CHALLENGE_SECONDS = 120
SESSION_SECONDS = 3600
REAUTH_SECONDS = 300
MAX_AVATAR_BYTES = 4 * 1024 * 1024
MAX_REQUEST_BYTES = 8 * 1024 * 1024
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
JPEG_SIGNATURE = b"\xff\xd8\xff"

# --- wire forms -----------------------------------------------------------------------------

B64URL_ALPHABET = frozenset("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")


def b64url(data):
    return base64.urlsafe_b64encode(bytes(data)).rstrip(b"=").decode("ascii")


def b64url_decode(text):
    """Strict base64url without padding; None when the text is not in that exact form."""
    if not isinstance(text, str) or len(text) % 4 == 1:
        return None
    if any(c not in B64URL_ALPHABET for c in text):
        return None
    data = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    # Canonical form only: non-zero trailing bits would re-encode differently.
    return data if b64url(data) == text else None


def uuid_text(raw):
    return str(uuid.UUID(bytes=bytes(raw)))


def uuid_bytes(text):
    if not isinstance(text, str):
        return None
    try:
        return uuid.UUID(text).bytes
    except ValueError:
        return None


def rfc3339(seconds):
    moment = datetime.datetime.fromtimestamp(seconds, tz=datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


# --- statements -----------------------------------------------------------------------------
# Each field is a 4-byte big-endian length and the bytes, the label first; ids are their 16 raw
# bytes and numbers 8 bytes big-endian.


def transcript(label, *fields):
    out = bytearray()
    for field in (label.encode("utf-8"),) + fields:
        out += struct.pack(">I", len(field)) + bytes(field)
    return bytes(out)


def u64(value):
    return struct.pack(">Q", value)


def identity_statement(account_id, epoch, encryption_key, signing_key):
    return transcript("vorlamen/identity/v1", account_id, u64(epoch), encryption_key, signing_key)


def login_key_statement(account_id, version, login_key):
    return transcript("vorlamen/login-key/v1", account_id, u64(version), login_key)


def recovery_login_key_statement(account_id, version, recovery_key):
    return transcript("vorlamen/recovery-login-key/v1", account_id, u64(version), recovery_key)


def login_proof_statement(challenge, account_id, device_id, device_key):
    return transcript("vorlamen/login-proof/v1", challenge, account_id, device_id, device_key)


def reauth_statement(challenge, account_id, device_id):
    return transcript("vorlamen/reauth/v1", challenge, account_id, device_id)


def device_session_statement(challenge, account_id, device_id):
    return transcript("vorlamen/device-session/v1", challenge, account_id, device_id)


def verifies(public_key, message, signature):
    try:
        VerifyKey(bytes(public_key)).verify(message, bytes(signature))
        return True
    except (BadSignatureError, ValueError, TypeError):
        return False


# --- failures and request bodies ------------------------------------------------------------


class ApiFailure(Exception):
    def __init__(self, status, code):
        super().__init__(code)
        self.status = status
        self.code = code


def failure_response(status, code):
    return web.json_response({"error": code}, status=status, dumps=compact)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def answer(value, status=200):
    return web.json_response(value, status=status, dumps=compact)


def refuse_repeats(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError("repeated key")
        seen[key] = value
    return seen


async def read_body(request):
    raw = await request.read()
    try:
        value = json.loads(raw.decode("utf-8"), object_pairs_hook=refuse_repeats)
    except (UnicodeDecodeError, ValueError):
        raise ApiFailure(400, "invalid_request")
    if not isinstance(value, dict):
        raise ApiFailure(400, "invalid_request")
    return value


def want_text(body, key, optional=False):
    value = body.get(key)
    if value is None and optional:
        return None
    if not isinstance(value, str):
        raise ApiFailure(400, "invalid_request")
    return value


def want_bytes(body, key, length=None, at_least=None):
    value = b64url_decode(body.get(key))
    if value is None:
        raise ApiFailure(400, "invalid_request")
    if length is not None and len(value) != length:
        raise ApiFailure(400, "invalid_request")
    if at_least is not None and len(value) < at_least:
        raise ApiFailure(400, "invalid_request")
    return value


def want_id(body, key):
    value = uuid_bytes(body.get(key))
    if value is None:
        raise ApiFailure(400, "invalid_request")
    return value


def want_uint(body, key, bits):
    value = body.get(key)
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < (1 << bits):
        raise ApiFailure(400, "invalid_request")
    return value


def want_object(body, key):
    value = body.get(key)
    if not isinstance(value, dict):
        raise ApiFailure(400, "invalid_request")
    return value


def want_kdf(body):
    kdf = want_object(body, "kdf")
    return {
        "salt": want_bytes(kdf, "salt", length=16),
        "memory_kib": want_uint(kdf, "memoryKib", 32),
        "iterations": want_uint(kdf, "iterations", 32),
        "parallelism": want_uint(kdf, "parallelism", 32),
    }


def want_device(body):
    device = want_object(body, "device")
    return {
        "id": want_id(device, "id"),
        "name": want_text(device, "name"),
        "platform": want_text(device, "platform"),
        "public_key": want_bytes(device, "publicKey", length=32),
        "os_version": want_text(device, "osVersion", optional=True),
    }


# --- state ----------------------------------------------------------------------------------

SCHEMA = """
CREATE TABLE IF NOT EXISTS accounts (
    id BLOB PRIMARY KEY, email TEXT NOT NULL UNIQUE, locale TEXT NOT NULL,
    salt BLOB NOT NULL, memory_kib INTEGER NOT NULL, iterations INTEGER NOT NULL,
    parallelism INTEGER NOT NULL, keyset_version INTEGER NOT NULL, keyset BLOB NOT NULL,
    identity_epoch INTEGER NOT NULL, encryption_public_key BLOB NOT NULL,
    signing_public_key BLOB NOT NULL, identity_signature BLOB NOT NULL,
    login_public_key BLOB NOT NULL, recovery_public_key BLOB NOT NULL,
    recovery_keyset BLOB NOT NULL, name TEXT, avatar_version INTEGER, avatar BLOB);
CREATE TABLE IF NOT EXISTS devices (
    id BLOB PRIMARY KEY, account_id BLOB NOT NULL, name TEXT NOT NULL, platform TEXT NOT NULL,
    public_key BLOB NOT NULL, os_version TEXT, created_at REAL NOT NULL, last_seen_at REAL,
    last_ip TEXT, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
    token TEXT PRIMARY KEY, account_id BLOB NOT NULL, device_id BLOB NOT NULL,
    expires_at REAL NOT NULL, reauth_until REAL NOT NULL DEFAULT 0,
    revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS challenges (
    challenge BLOB PRIMARY KEY, purpose TEXT NOT NULL, subject TEXT NOT NULL,
    expires_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS email_codes (
    email TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL, issued_at REAL NOT NULL,
    checked INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (email, purpose));
"""


class State:
    def __init__(self, db_path):
        self.db = sqlite3.connect(db_path, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.executescript(SCHEMA)
        self.clock_offset = 0.0
        self.scripts = {}  # (METHOD, path) -> list of scripted answers
        self.requests = []
        self.connections = 0

    def now(self):
        return time.time() + self.clock_offset

    def one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def run(self, sql, *args):
        return self.db.execute(sql, args)

    # Challenges are one-time: the first use consumes them, whether it then succeeds or not.
    def new_challenge(self, purpose, subject):
        challenge = secrets.token_bytes(32)
        self.run("INSERT INTO challenges VALUES (?, ?, ?, ?)", challenge, purpose, subject,
                 self.now() + CHALLENGE_SECONDS)
        return challenge

    def take_challenge(self, challenge, purpose, subject):
        row = self.one("SELECT * FROM challenges WHERE challenge = ?", challenge)
        self.run("DELETE FROM challenges WHERE challenge = ?", challenge)
        if (row is None or row["purpose"] != purpose or row["subject"] != subject
                or self.now() >= row["expires_at"]):
            raise ApiFailure(401, "invalid_credentials")

    def new_session(self, account_id, device_id):
        token = b64url(secrets.token_bytes(32))
        expires_at = self.now() + SESSION_SECONDS
        self.run("INSERT INTO sessions (token, account_id, device_id, expires_at) "
                 "VALUES (?, ?, ?, ?)", token, account_id, device_id, expires_at)
        return {"token": token, "expiresAt": rfc3339(expires_at)}

    def account_json(self, account_id):
        row = self.one("SELECT * FROM accounts WHERE id = ?", account_id)
        record = {
            "id": uuid_text(row["id"]),
            "email": row["email"],
            "locale": row["locale"],
            "kdf": {
                "salt": b64url(row["salt"]),
                "memoryKib": row["memory_kib"],
                "iterations": row["iterations"],
                "parallelism": row["parallelism"],
            },
            "keysetVersion": row["keyset_version"],
            "keyset": b64url(row["keyset"]),
            "identityEpoch": row["identity_epoch"],
            "encryptionPublicKey": b64url(row["encryption_public_key"]),
            "signingPublicKey": b64url(row["signing_public_key"]),
            "identitySignature": b64url(row["identity_signature"]),
        }
        record.update(self.profile_json(account_id))
        return record

    def profile_json(self, account_id):
        row = self.one("SELECT name, avatar_version FROM accounts WHERE id = ?", account_id)
        profile = {}
        if row["name"] is not None:
            profile["name"] = row["name"]
        if row["avatar_version"] is not None:
            profile["avatarVersion"] = row["avatar_version"]
        return profile

    def signed_in(self, account_id, device_id):
        return {"session": self.new_session(account_id, device_id),
                "account": self.account_json(account_id)}

    def register_device(self, account_id, device, remote):
        row = self.one("SELECT account_id FROM devices WHERE id = ?", device["id"])
        if row is not None and row["account_id"] != account_id:
            raise ApiFailure(400, "invalid_request")
        now = self.now()
        if row is None:
            self.run("INSERT INTO devices (id, account_id, name, platform, public_key, "
                     "os_version, created_at, last_seen_at, last_ip) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", device["id"], account_id,
                     device["name"], device["platform"], device["public_key"],
                     device["os_version"], now, now, remote)
        else:
            self.run("UPDATE devices SET name = ?, platform = ?, public_key = ?, os_version = ?,"
                     " last_seen_at = ?, last_ip = ?, revoked = 0 WHERE id = ?", device["name"],
                     device["platform"], device["public_key"], device["os_version"], now, remote,
                     device["id"])

    # The session of a Bearer request, or the failure the request gets.
    def session_of(self, request):
        header = request.headers.get("Authorization", "")
        if not header.startswith("Bearer "):
            raise ApiFailure(401, "unauthorized")
        row = self.one("SELECT * FROM sessions WHERE token = ?", header[len("Bearer "):])
        if row is None or self.now() >= row["expires_at"]:
            raise ApiFailure(401, "unauthorized")
        device = self.one("SELECT revoked FROM devices WHERE id = ?", row["device_id"])
        if row["revoked"] or device is None or device["revoked"]:
            raise ApiFailure(401, "device_revoked")
        self.run("UPDATE devices SET last_seen_at = ?, last_ip = ? WHERE id = ?", self.now(),
                 request.remote, row["device_id"])
        return row

    def require_reauth(self, session):
        row = self.one("SELECT reauth_until FROM sessions WHERE token = ?", session["token"])
        if self.now() >= row["reauth_until"]:
            raise ApiFailure(403, "reauth_required")


# --- the API --------------------------------------------------------------------------------

routes = web.RouteTableDef()


def state_of(request):
    return request.app["state"]


@routes.post("/v1/auth/email-codes")
async def email_codes(request):
    state, body = state_of(request), await read_body(request)
    email = want_text(body, "email")
    want_text(body, "locale")
    purpose = want_text(body, "purpose", optional=True) or "signup"
    if purpose not in ("signup", "recovery"):
        raise ApiFailure(400, "invalid_request")
    code = f"{secrets.randbelow(1000000):06d}"
    state.run("INSERT OR REPLACE INTO email_codes VALUES (?, ?, ?, ?, 0)", email, purpose, code,
              state.now())
    return web.Response(status=204)


@routes.post("/v1/auth/email-codes/check")
async def check_email_code(request):
    state, body = state_of(request), await read_body(request)
    email, code = want_text(body, "email"), want_text(body, "code")
    row = state.one("SELECT code FROM email_codes WHERE email = ? AND purpose = 'signup'", email)
    if row is None or not secrets.compare_digest(row["code"], code):
        raise ApiFailure(400, "invalid_code")
    state.run("UPDATE email_codes SET checked = 1 WHERE email = ? AND purpose = 'signup'", email)
    return web.Response(status=204)


@routes.post("/v1/account")
async def create_account(request):
    state, body = state_of(request), await read_body(request)
    email, code = want_text(body, "email"), want_text(body, "code")
    row = state.one("SELECT code, checked FROM email_codes WHERE email = ? AND purpose = 'signup'",
                    email)
    if row is None or not row["checked"] or not secrets.compare_digest(row["code"], code):
        raise ApiFailure(400, "invalid_code")
    account_id = want_id(body, "accountId")
    if state.one("SELECT 1 FROM accounts WHERE email = ? OR id = ?", email, account_id):
        raise ApiFailure(409, "account_exists")
    locale = want_text(body, "locale")
    kdf = want_kdf(body)
    login_key = want_bytes(body, "loginPublicKey", length=32)
    login_key_signature = want_bytes(body, "loginKeySignature", length=64)
    keyset = want_bytes(body, "keyset", at_least=24)
    encryption_key = want_bytes(body, "encryptionPublicKey", length=32)
    signing_key = want_bytes(body, "signingPublicKey", length=32)
    identity_signature = want_bytes(body, "identitySignature", length=64)
    device = want_device(body)
    recovery = want_object(body, "recovery")
    recovery_key = want_bytes(recovery, "publicKey", length=32)
    recovery_keyset = want_bytes(recovery, "keyset", at_least=24)
    recovery_signature = want_bytes(recovery, "signature", length=64)

    identity_epoch = 1
    checks = (
        (signing_key, identity_statement(account_id, identity_epoch, encryption_key, signing_key),
         identity_signature),
        (login_key, login_key_statement(account_id, 1, login_key), login_key_signature),
        # The recovery copy is bound to the identity epoch, not to the keyset version.
        (recovery_key, recovery_login_key_statement(account_id, identity_epoch, recovery_key),
         recovery_signature),
    )
    if not all(verifies(*check) for check in checks):
        raise ApiFailure(400, "invalid_signature")

    state.run("INSERT INTO accounts (id, email, locale, salt, memory_kib, iterations, parallelism,"
              " keyset_version, keyset, identity_epoch, encryption_public_key, signing_public_key,"
              " identity_signature, login_public_key, recovery_public_key, recovery_keyset)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)", account_id, email, locale,
              kdf["salt"], kdf["memory_kib"], kdf["iterations"], kdf["parallelism"], keyset,
              identity_epoch, encryption_key, signing_key, identity_signature, login_key,
              recovery_key, recovery_keyset)
    state.run("DELETE FROM email_codes WHERE email = ? AND purpose = 'signup'", email)
    state.register_device(account_id, device, request.remote)
    return answer(state.signed_in(account_id, device["id"]))


@routes.post("/v1/auth/prelogin")
async def prelogin(request):
    state, body = state_of(request), await read_body(request)
    row = state.one("SELECT id FROM accounts WHERE email = ?", want_text(body, "email"))
    if row is None:
        raise ApiFailure(404, "not_found")
    account = state.account_json(row["id"])
    return answer({"accountId": account["id"], "kdf": account["kdf"]})


@routes.post("/v1/auth/challenges")
async def challenges(request):
    state, body = state_of(request), await read_body(request)
    purpose = body.get("purpose")
    if purpose in ("login", "recovery"):
        subject = want_text(body, "email")
    elif purpose == "session":
        subject = want_id(body, "deviceId").hex()
    else:
        raise ApiFailure(400, "invalid_request")
    return answer({"challenge": b64url(state.new_challenge(purpose, subject))})


@routes.post("/v1/auth/login")
async def login(request):
    state, body = state_of(request), await read_body(request)
    email = want_text(body, "email")
    challenge = want_bytes(body, "challenge")
    state.take_challenge(challenge, "login", email)
    device = want_device(body)
    signature = want_bytes(body, "signature", length=64)
    row = state.one("SELECT id, login_public_key FROM accounts WHERE email = ?", email)
    if row is None or not verifies(
            row["login_public_key"],
            login_proof_statement(challenge, row["id"], device["id"], device["public_key"]),
            signature):
        raise ApiFailure(401, "invalid_credentials")
    state.register_device(row["id"], device, request.remote)
    return answer(state.signed_in(row["id"], device["id"]))


@routes.post("/v1/auth/sessions")
async def sessions(request):
    state, body = state_of(request), await read_body(request)
    account_id, device_id = want_id(body, "accountId"), want_id(body, "deviceId")
    challenge = want_bytes(body, "challenge")
    state.take_challenge(challenge, "session", device_id.hex())
    signature = want_bytes(body, "signature", length=64)
    os_version = want_text(body, "osVersion", optional=True)
    device = state.one("SELECT * FROM devices WHERE id = ? AND account_id = ?", device_id,
                       account_id)
    if device is None:
        raise ApiFailure(401, "invalid_credentials")
    if device["revoked"]:
        raise ApiFailure(401, "device_revoked")
    if not verifies(device["public_key"],
                    device_session_statement(challenge, account_id, device_id), signature):
        raise ApiFailure(401, "invalid_credentials")
    state.run("UPDATE devices SET os_version = COALESCE(?, os_version), last_seen_at = ?, "
              "last_ip = ? WHERE id = ?", os_version, state.now(), request.remote, device_id)
    return answer(state.signed_in(account_id, device_id))


@routes.get("/v1/account")
async def get_account(request):
    state = state_of(request)
    session = state.session_of(request)
    return answer(state.account_json(session["account_id"]))


@routes.post("/v1/auth/challenges/reauth")
async def reauth_challenge(request):
    state = state_of(request)
    session = state.session_of(request)
    await read_body(request)
    return answer({"challenge": b64url(state.new_challenge("reauth", session["token"]))})


@routes.post("/v1/auth/reauth")
async def reauth(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await read_body(request)
    challenge = want_bytes(body, "challenge")
    state.take_challenge(challenge, "reauth", session["token"])
    signature = want_bytes(body, "signature", length=64)
    account = state.one("SELECT login_public_key FROM accounts WHERE id = ?",
                        session["account_id"])
    statement = reauth_statement(challenge, session["account_id"], session["device_id"])
    if not verifies(account["login_public_key"], statement, signature):
        raise ApiFailure(401, "invalid_credentials")
    state.run("UPDATE sessions SET reauth_until = ? WHERE token = ?",
              state.now() + REAUTH_SECONDS, session["token"])
    return web.Response(status=204)


@routes.delete("/v1/devices/{device_id}")
async def delete_device(request):
    state = state_of(request)
    session = state.session_of(request)
    device_id = uuid_bytes(request.match_info["device_id"])
    device = device_id and state.one(
        "SELECT id FROM devices WHERE id = ? AND account_id = ? AND revoked = 0", device_id,
        session["account_id"])
    if not device:
        raise ApiFailure(404, "not_found")
    if device_id != session["device_id"]:
        state.require_reauth(session)
    state.run("UPDATE devices SET revoked = 1 WHERE id = ?", device_id)
    state.run("UPDATE sessions SET revoked = 1 WHERE device_id = ?", device_id)
    return web.Response(status=204)


@routes.put("/v1/account/profile")
async def put_profile(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await read_body(request)
    name = want_text(body, "name", optional=True)
    state.run("UPDATE accounts SET name = ? WHERE id = ?", name, session["account_id"])
    return answer(state.profile_json(session["account_id"]))


@routes.put("/v1/account/avatar")
async def put_avatar(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await read_body(request)
    image = b64url_decode(body.get("image"))
    if (image is None or len(image) > MAX_AVATAR_BYTES
            or not (image.startswith(PNG_SIGNATURE) or image.startswith(JPEG_SIGNATURE))):
        raise ApiFailure(400, "invalid_image")
    state.run("UPDATE accounts SET avatar = ?, avatar_version = COALESCE(avatar_version, 0) + 1"
              " WHERE id = ?", image, session["account_id"])
    return answer(state.profile_json(session["account_id"]))


@routes.put("/v1/account/keyset")
async def put_keyset(request):
    state = state_of(request)
    session = state.session_of(request)
    state.require_reauth(session)
    body = await read_body(request)
    kdf = want_kdf(body)
    version = want_uint(body, "keysetVersion", 64)
    keyset = want_bytes(body, "keyset", at_least=24)
    login_key = want_bytes(body, "loginPublicKey", length=32)
    signature = want_bytes(body, "loginKeySignature", length=64)
    account_id = session["account_id"]
    stored = state.one("SELECT keyset_version FROM accounts WHERE id = ?", account_id)
    if version != stored["keyset_version"] + 1:
        raise ApiFailure(409, "version_conflict")
    if not verifies(login_key, login_key_statement(account_id, version, login_key), signature):
        raise ApiFailure(400, "invalid_signature")
    state.run("UPDATE accounts SET salt = ?, memory_kib = ?, iterations = ?, parallelism = ?, "
              "keyset_version = ?, keyset = ?, login_public_key = ? WHERE id = ?", kdf["salt"],
              kdf["memory_kib"], kdf["iterations"], kdf["parallelism"], version, keyset,
              login_key, account_id)
    return answer(state.account_json(account_id))


LOCATIONS = {"pt-BR": "Rede local", "pt": "Rede local"}


@routes.get("/v1/devices")
async def devices(request):
    state = state_of(request)
    session = state.session_of(request)
    location = LOCATIONS.get(request.query.get("locale", ""), "Local network")
    rows = state.db.execute("SELECT * FROM devices WHERE account_id = ? AND revoked = 0 "
                            "ORDER BY created_at, id", (session["account_id"],)).fetchall()
    listed = []
    for row in rows:
        device = {
            "id": uuid_text(row["id"]),
            "name": row["name"],
            "platform": row["platform"],
            "createdAt": rfc3339(row["created_at"]),
            "lastSeenAt": rfc3339(row["last_seen_at"]) if row["last_seen_at"] else None,
            "osVersion": row["os_version"],
            "lastIp": row["last_ip"],
            "lastLocation": location if row["last_ip"] else None,
            "current": row["id"] == session["device_id"],
        }
        listed.append(device)
    return answer({"devices": listed})


# --- test controls --------------------------------------------------------------------------

test_routes = web.RouteTableDef()


@test_routes.get("/_test/clock")
async def get_clock(request):
    return answer({"now": state_of(request).now()})


@test_routes.post("/_test/clock")
async def set_clock(request):
    state, body = state_of(request), await read_body(request)
    if isinstance(body.get("now"), (int, float)):
        state.clock_offset = body["now"] - time.time()
    elif isinstance(body.get("advance"), (int, float)):
        state.clock_offset += body["advance"]
    else:
        raise ApiFailure(400, "invalid_request")
    return answer({"now": state.now()})


@test_routes.get("/_test/email-code")
async def last_email_code(request):
    state = state_of(request)
    row = state.one("SELECT code FROM email_codes WHERE email = ? ORDER BY issued_at DESC",
                    request.query.get("email", ""))
    if row is None:
        raise ApiFailure(404, "not_found")
    return answer({"code": row["code"]})


SCRIPT_KEYS = frozenset(("status", "body", "text", "raw", "size", "chunked", "stall", "cut",
                         "location", "headers"))


@test_routes.post("/_test/script")
async def script(request):
    """Queues the next answers of a method and path (the request path without its query).

    Each answer: "status" (default 200) and one body source, "body" (a JSON value, written
    compact), "text", "raw" (base64url bytes) or "size" (that many bytes of "a"); then "chunked"
    (no Content-Length), "stall" (seconds between the headers and the body), "cut" (send only
    that many bytes of the body, then drop the connection), "location" and "headers".
    """
    state, body = state_of(request), await read_body(request)
    method, path, answers = body.get("method"), body.get("path"), body.get("answers")
    if (not isinstance(method, str) or not isinstance(path, str) or not isinstance(answers, list)
            or not all(isinstance(a, dict) and set(a) <= SCRIPT_KEYS for a in answers)):
        raise ApiFailure(400, "invalid_request")
    state.scripts.setdefault((method.upper(), path), []).extend(answers)
    return web.Response(status=204)


@test_routes.get("/_test/requests")
async def request_log(request):
    return answer({"requests": state_of(request).requests})


@test_routes.delete("/_test/requests")
async def clear_request_log(request):
    state_of(request).requests.clear()
    return web.Response(status=204)


@test_routes.get("/_test/connections")
async def connections(request):
    return answer({"connections": state_of(request).connections})


async def scripted_answer(request, spec):
    status = spec.get("status", 200)
    if "body" in spec:
        body = compact(spec["body"]).encode("utf-8")
    elif "text" in spec:
        body = spec["text"].encode("utf-8")
    elif "raw" in spec:
        body = b64url_decode(spec["raw"]) or b""
    else:
        body = None
    size = len(body) if body is not None else int(spec.get("size", 0))
    response = web.StreamResponse(status=status)
    for name, value in spec.get("headers", {}).items():
        response.headers[name] = value
    if "location" in spec:
        response.headers["Location"] = spec["location"]
    if "body" in spec:
        response.content_type = "application/json"
    if spec.get("chunked"):
        response.enable_chunked_encoding()
    elif status not in (204, 304):
        response.content_length = size
    try:
        await response.prepare(request)
        if spec.get("stall"):
            await asyncio.sleep(float(spec["stall"]))
        sent = min(size, int(spec["cut"])) if "cut" in spec else size
        chunk = 1 << 20
        for offset in range(0, sent, chunk):
            count = min(chunk, sent - offset)
            await response.write(body[offset:offset + count] if body is not None else b"a" * count)
        if "cut" in spec:
            request.transport.close()
            return response
        await response.write_eof()
    except (ConnectionError, asyncio.CancelledError):
        pass
    return response


# --- application ----------------------------------------------------------------------------


@web.middleware
async def conventions(request, handler):
    state = state_of(request)
    if not request.path.startswith("/_test/"):
        raw = await request.read()
        state.requests.append({
            "method": request.method,
            "path": request.raw_path,
            "authorized": request.headers.get("Authorization", "").startswith("Bearer "),
            "userAgent": request.headers.get("User-Agent"),
            "accept": request.headers.get("Accept"),
            "contentType": request.headers.get("Content-Type"),
            "body": raw.decode("utf-8", errors="replace"),
        })
        queued = state.scripts.get((request.method, request.raw_path.split("?", 1)[0]))
        if queued:
            return await scripted_answer(request, queued.pop(0))
    try:
        return await handler(request)
    except ApiFailure as failure:
        return failure_response(failure.status, failure.code)
    except web.HTTPNotFound:
        return failure_response(404, "not_found")
    except web.HTTPMethodNotAllowed:
        return failure_response(405, "method_not_allowed")
    except web.HTTPRequestEntityTooLarge:
        return failure_response(413, "too_large")


def make_app(state, test_controls):
    app = web.Application(middlewares=[conventions], client_max_size=MAX_REQUEST_BYTES)
    app["state"] = state
    app.add_routes(routes)
    if test_controls:
        app.add_routes(test_routes)
    return app


async def serve(args):
    state = State(args.db)
    runner = web.AppRunner(make_app(state, args.test), access_log=None)
    await runner.setup()

    def count_connection():
        state.connections += 1
        return runner.server()

    loop = asyncio.get_running_loop()
    server = await loop.create_server(count_connection, "127.0.0.1", args.port)
    port = server.sockets[0].getsockname()[1]
    print(f"http://127.0.0.1:{port}/", flush=True)
    stop = asyncio.Event()
    for signum in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(signum, stop.set)
    await stop.wait()
    server.close()
    await runner.cleanup()


def main():
    parser = argparse.ArgumentParser(description="Local stand-in for the service's server.")
    parser.add_argument("--db", required=True, help="SQLite database path, or :memory:")
    parser.add_argument("--test", action="store_true", help="serve the /_test/ controls")
    parser.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    args = parser.parse_args()
    if args.db != ":memory:":
        os.makedirs(os.path.dirname(os.path.abspath(args.db)), exist_ok=True)
    asyncio.run(serve(args))


if __name__ == "__main__":
    sys.exit(main())
