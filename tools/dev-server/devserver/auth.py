"""E-mail codes, sign-up, sign-in, sessions, re-authentication and the account."""

import secrets
import sys

from aiohttp import web

from . import attempts, changes, signals
from .requests import read_body
from .state import state_of
from .statements import (device_session_statement, identity_statement, login_key_statement,
                         login_proof_statement, reauth_statement, recovery_login_key_statement,
                         verifies)
from .wire import ApiFailure, answer, b64url, invalid_request, uuid_text

MAX_AVATAR_BYTES = 4 * 1024 * 1024
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
JPEG_SIGNATURE = b"\xff\xd8\xff"

# Members of the nested records, in their declared order (for the array form).
KDF = ("salt", "memoryKib", "iterations", "parallelism")
DEVICE = ("id", "name", "platform", "publicKey", "osVersion")
RECOVERY = ("publicKey", "keyset", "signature")

routes = web.RouteTableDef()


# The weakest key derivation the client signs in with: an account stored with less could never
# be signed in to again, so sign-up, the keyset change and recovery all refuse it here.
MIN_MEMORY_KIB, MIN_ITERATIONS, MIN_PARALLELISM = 19456, 2, 1


def read_kdf(body):
    kdf = body.record("kdf", *KDF)
    read = {
        "salt": kdf.data("salt", length=16),
        "memory_kib": kdf.uint("memoryKib", 32),
        "iterations": kdf.uint("iterations", 32),
        "parallelism": kdf.uint("parallelism", 32),
    }
    if (read["memory_kib"] < MIN_MEMORY_KIB or read["iterations"] < MIN_ITERATIONS
            or read["parallelism"] < MIN_PARALLELISM):
        raise invalid_request()
    return read


def read_device(body):
    device = body.record("device", *DEVICE)
    return {
        "id": device.id("id"),
        "name": device.text("name"),
        "platform": device.text("platform"),
        "public_key": device.data("publicKey", length=32),
        "os_version": device.optional_text("osVersion"),
    }


def live_account(state, email):
    """The account row of `email` unless the account was deleted."""
    return state.one("SELECT * FROM accounts WHERE email = ? AND id NOT IN "
                     "(SELECT id FROM deleted_accounts)", email)


def codes_match(stored, given):
    # compare_digest takes only ASCII text; bytes of any code compare.
    return secrets.compare_digest(stored.encode("utf-8"), given.encode("utf-8"))


def checked_code(state, email, purpose, given, need_checked=False):
    """The address's mailed code of `purpose` matches `given` (400 "invalid_code" otherwise); a
    wrong code counts toward the address's limit, and the one that reaches it voids the mailed
    code and is answered 429 "rate_limited"."""
    attempts.check(state, email, attempts.CODE)
    row = state.one("SELECT code, checked FROM email_codes WHERE email = ? AND purpose = ?",
                    email, purpose)
    if row is not None and (row["checked"] or not need_checked) and codes_match(row["code"],
                                                                                given):
        attempts.succeeded(state, email, attempts.CODE)
        return
    if attempts.failed(state, email, attempts.CODE):
        for mailed in state.all("SELECT email FROM email_codes WHERE purpose = ?", purpose):
            if attempts.same_address(mailed["email"], email):
                state.run("DELETE FROM email_codes WHERE email = ? AND purpose = ?",
                          mailed["email"], purpose)
        raise ApiFailure(429, "rate_limited")
    raise ApiFailure(400, "invalid_code")


def proof_failed(state, email, kind):
    """A wrong proof of `kind` for the address: 401 "invalid_credentials", or 429 "rate_limited"
    when it reaches the address's limit."""
    if attempts.failed(state, email, kind):
        raise ApiFailure(429, "rate_limited")
    raise ApiFailure(401, "invalid_credentials")


def account_json(state, account_id):
    row = state.one("SELECT * FROM accounts WHERE id = ?", account_id)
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
    record.update(profile_json(state, account_id))
    return record


def profile_json(state, account_id):
    row = state.one("SELECT name, avatar_version FROM accounts WHERE id = ?", account_id)
    profile = {}
    if row["name"] is not None:
        profile["name"] = row["name"]
    if row["avatar_version"] is not None:
        profile["avatarVersion"] = row["avatar_version"]
    return profile


def signed_in(state, account_id, device_id):
    return {"session": state.new_session(account_id, device_id),
            "account": account_json(state, account_id)}


def register_device(state, account_id, device, remote):
    row = state.one("SELECT account_id FROM devices WHERE id = ?", device["id"])
    if row is not None and row["account_id"] != account_id:
        raise invalid_request()
    now = state.now()
    if row is None:
        state.run("INSERT INTO devices (id, account_id, name, platform, public_key, "
                  "os_version, created_at, last_seen_at, last_ip) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", device["id"], account_id,
                  device["name"], device["platform"], device["public_key"],
                  device["os_version"], now, now, remote)
    else:
        state.run("UPDATE devices SET name = ?, platform = ?, public_key = ?, os_version = ?,"
                  " last_seen_at = ?, last_ip = ?, revoked = 0 WHERE id = ?", device["name"],
                  device["platform"], device["public_key"], device["os_version"], now, remote,
                  device["id"])
    changes.log_changed(state, account_id, "device")


@routes.post("/v1/auth/email-codes")
async def email_codes(request):
    state = state_of(request)
    body = await read_body(request, "email", "locale", "purpose")
    email = body.text("email")
    body.text("locale")
    purpose = body.optional_text("purpose")
    if purpose is None:
        purpose = "signup"
    elif purpose not in ("signup", "recovery"):
        raise invalid_request()
    if purpose == "recovery" and live_account(state, email) is None:
        raise ApiFailure(404, "not_found")
    attempts.check(state, email, attempts.CODE)
    code = f"{secrets.randbelow(1000000):06d}"
    state.run("INSERT OR REPLACE INTO email_codes VALUES (?, ?, ?, ?, 0)", email, purpose, code,
              state.now())
    if state.print_mail:
        # One line per mail whatever the address holds.
        shown = "".join(c if c.isprintable() else " " for c in email)
        print(f"mail to {shown}: {code}", file=sys.stderr, flush=True)
    return web.Response(status=204)


@routes.post("/v1/auth/email-codes/check")
async def check_email_code(request):
    state = state_of(request)
    body = await read_body(request, "email", "code")
    email, code = body.text("email"), body.text("code")
    checked_code(state, email, "signup", code)
    state.run("UPDATE email_codes SET checked = 1 WHERE email = ? AND purpose = 'signup'", email)
    return web.Response(status=204)


@routes.post("/v1/account")
async def create_account(request):
    state = state_of(request)
    body = await read_body(request, "email", "code", "locale", "accountId", "kdf",
                           "loginPublicKey", "loginKeySignature", "keyset",
                           "encryptionPublicKey", "signingPublicKey", "identitySignature",
                           "device", "recovery")
    email, code = body.text("email"), body.text("code")
    checked_code(state, email, "signup", code, need_checked=True)
    account_id = body.id("accountId")
    if state.one("SELECT 1 FROM accounts WHERE email = ? OR id = ?", email, account_id):
        raise ApiFailure(409, "account_exists")
    locale = body.text("locale")
    kdf = read_kdf(body)
    login_key = body.data("loginPublicKey", length=32)
    login_key_signature = body.data("loginKeySignature", length=64)
    keyset = body.data("keyset", at_least=24)
    encryption_key = body.data("encryptionPublicKey", length=32)
    signing_key = body.data("signingPublicKey", length=32)
    identity_signature = body.data("identitySignature", length=64)
    device = read_device(body)
    recovery = body.record("recovery", *RECOVERY)
    recovery_key = recovery.data("publicKey", length=32)
    recovery_keyset = recovery.data("keyset", at_least=24)
    recovery_signature = recovery.data("signature", length=64)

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

    # A refused device must leave no account behind and the e-mail code unspent.
    with state.transaction():
        state.run("INSERT INTO accounts (id, email, locale, salt, memory_kib, iterations,"
                  " parallelism, keyset_version, keyset, identity_epoch, encryption_public_key,"
                  " signing_public_key, identity_signature, login_public_key,"
                  " recovery_public_key, recovery_keyset)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)", account_id, email,
                  locale, kdf["salt"], kdf["memory_kib"], kdf["iterations"], kdf["parallelism"],
                  keyset, identity_epoch, encryption_key, signing_key, identity_signature,
                  login_key, recovery_key, recovery_keyset)
        state.run("DELETE FROM email_codes WHERE email = ? AND purpose = 'signup'", email)
        register_device(state, account_id, device, request.remote)
        result = signed_in(state, account_id, device["id"])
    return answer(result)


@routes.post("/v1/auth/prelogin")
async def prelogin(request):
    state = state_of(request)
    body = await read_body(request, "email")
    row = live_account(state, body.text("email"))
    if row is None:
        raise ApiFailure(404, "not_found")
    account = account_json(state, row["id"])
    return answer({"accountId": account["id"], "kdf": account["kdf"]})


@routes.post("/v1/auth/challenges")
async def challenges(request):
    state = state_of(request)
    # The members depend on the purpose, so there is no array form.
    body = await read_body(request)
    purpose = body.text("purpose")
    if purpose in ("login", "recovery"):
        subject = body.text("email")
    elif purpose == "session":
        subject = body.id("deviceId").hex()
    else:
        raise invalid_request()
    return answer({"challenge": b64url(state.new_challenge(purpose, subject))})


@routes.post("/v1/auth/login")
async def login(request):
    state = state_of(request)
    body = await read_body(request, "email", "challenge", "device", "signature")
    email = body.text("email")
    attempts.check(state, email, attempts.SIGN_IN)
    challenge = body.data("challenge")
    state.take_challenge(challenge, "login", email)
    device = read_device(body)
    signature = body.data("signature", length=64)
    row = live_account(state, email)
    if row is None or not verifies(
            row["login_public_key"],
            login_proof_statement(challenge, row["id"], device["id"], device["public_key"]),
            signature):
        proof_failed(state, email, attempts.SIGN_IN)
    attempts.succeeded(state, email, attempts.SIGN_IN)
    register_device(state, row["id"], device, request.remote)
    return answer(signed_in(state, row["id"], device["id"]))


@routes.post("/v1/auth/sessions")
async def sessions(request):
    state = state_of(request)
    body = await read_body(request, "accountId", "deviceId", "challenge", "signature",
                           "osVersion")
    account_id, device_id = body.id("accountId"), body.id("deviceId")
    challenge = body.data("challenge")
    state.take_challenge(challenge, "session", device_id.hex())
    signature = body.data("signature", length=64)
    os_version = body.optional_text("osVersion")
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
    return answer(signed_in(state, account_id, device_id))


@routes.get("/v1/account")
async def get_account(request):
    state = state_of(request)
    session = state.session_of(request)
    return answer(account_json(state, session["account_id"]))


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
    body = await read_body(request, "challenge", "signature")
    account = state.one("SELECT email, login_public_key FROM accounts WHERE id = ?",
                        session["account_id"])
    # The password typed again is a sign-in attempt for the address like any other.
    attempts.check(state, account["email"], attempts.SIGN_IN)
    challenge = body.data("challenge")
    state.take_challenge(challenge, "reauth", session["token"])
    signature = body.data("signature", length=64)
    statement = reauth_statement(challenge, session["account_id"], session["device_id"])
    if not verifies(account["login_public_key"], statement, signature):
        proof_failed(state, account["email"], attempts.SIGN_IN)
    attempts.succeeded(state, account["email"], attempts.SIGN_IN)
    state.mark_reauthenticated(session)
    return web.Response(status=204)


@routes.put("/v1/account/profile")
async def put_profile(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await read_body(request, "name")
    name = body.text_or_null("name")
    state.run("UPDATE accounts SET name = ? WHERE id = ?", name, session["account_id"])
    changes.log_changed(state, session["account_id"], "profile")
    changes.log_person(state, session["account_id"])
    signals.account_changed(request, session["account_id"])
    return answer(profile_json(state, session["account_id"]))


@routes.put("/v1/account/avatar")
async def put_avatar(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await read_body(request, "image")
    image = body.data("image")
    if (len(image) > MAX_AVATAR_BYTES
            or not (image.startswith(PNG_SIGNATURE) or image.startswith(JPEG_SIGNATURE))):
        raise ApiFailure(400, "invalid_image")
    state.run("UPDATE accounts SET avatar = ?, avatar_version = COALESCE(avatar_version, 0) + 1"
              " WHERE id = ?", image, session["account_id"])
    changes.log_changed(state, session["account_id"], "profile")
    changes.log_person(state, session["account_id"])
    signals.account_changed(request, session["account_id"])
    return answer(profile_json(state, session["account_id"]))


@routes.put("/v1/account/keyset")
async def put_keyset(request):
    state = state_of(request)
    session = state.session_of(request)
    state.require_reauth(session)
    body = await read_body(request, "kdf", "keysetVersion", "keyset", "loginPublicKey",
                           "loginKeySignature")
    kdf = read_kdf(body)
    version = body.uint("keysetVersion", 64)
    keyset = body.data("keyset", at_least=24)
    login_key = body.data("loginPublicKey", length=32)
    signature = body.data("loginKeySignature", length=64)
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
    return answer(account_json(state, account_id))
