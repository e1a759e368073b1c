"""Account recovery with the recovery code: start, the keyset fetch after the wait, completion and
cancelling. Every proof is a signature by the recovery login key over a fresh "recovery"
challenge."""

from aiohttp import web

from . import account_ops, attempts, signals
from .auth import (RECOVERY, account_json, checked_code, live_account, proof_failed,
                   read_device, read_kdf, register_device, signed_in)
from .requests import read_body, read_object
from .state import state_of
from .statements import (login_key_statement, recovery_login_key_statement,
                         recovery_proof_statement, verifies)
from .wire import ApiFailure, answer, b64url, invalid_request, rfc3339

# The wait before a started recovery may be completed; --recovery-wait and a test control change
# it.
DEFAULT_WAIT_SECONDS = 24 * 3600

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()


def proved_account(state, body, purpose, device=None):
    """The account row of the body's address once its challenge and proof check out."""
    email = body.text("email")
    attempts.check(state, email, attempts.RECOVERY)
    challenge = body.data("challenge")
    state.take_challenge(challenge, "recovery", email)
    signature = body.data("signature", length=64)
    row = live_account(state, email)
    if row is None or not verifies(row["recovery_public_key"], recovery_proof_statement(
            challenge, row["id"], purpose, device and device["id"],
            device and device["public_key"]), signature):
        proof_failed(state, email, attempts.RECOVERY)
    attempts.succeeded(state, email, attempts.RECOVERY)
    return row


def available_recovery(state, account_id):
    account_ops.ensure_tables(state)
    pending = state.one("SELECT available_at FROM recoveries WHERE account_id = ?", account_id)
    if pending is None:
        raise ApiFailure(404, "no_recovery")
    if state.now() < pending["available_at"]:
        raise ApiFailure(403, "recovery_waiting")


@routes.post("/v1/account/recovery")
async def start_recovery(request):
    state = state_of(request)
    body = await read_body(request, "email", "code", "challenge", "signature")
    email, code = body.text("email"), body.text("code")
    checked_code(state, email, "recovery", code)
    row = proved_account(state, body, "start")
    available_at = account_ops.put_recovery(
        state, row["id"], getattr(state, "recovery_wait", DEFAULT_WAIT_SECONDS))
    state.run("DELETE FROM email_codes WHERE email = ? AND purpose = 'recovery'", email)
    return answer({"availableAt": rfc3339(available_at)})


@routes.post("/v1/account/recovery/keyset")
async def recovery_keyset(request):
    state = state_of(request)
    body = await read_body(request, "email", "challenge", "signature")
    row = proved_account(state, body, "keyset")
    available_recovery(state, row["id"])
    return answer({"recoveryKeyset": b64url(row["recovery_keyset"]),
                   "account": account_json(state, row["id"])})


@routes.post("/v1/account/recovery/complete")
async def complete_recovery(request):
    state = state_of(request)
    body = await read_body(request, "email", "challenge", "signature", "device", "kdf",
                           "keysetVersion", "keyset", "loginPublicKey", "loginKeySignature",
                           "recovery")
    device = read_device(body)
    row = proved_account(state, body, "complete", device)
    available_recovery(state, row["id"])
    kdf = read_kdf(body)
    version = body.uint("keysetVersion", 64)
    if version != row["keyset_version"] + 1:
        raise ApiFailure(409, "version_conflict")
    keyset = body.data("keyset", at_least=24)
    login_key = body.data("loginPublicKey", length=32)
    login_signature = body.data("loginKeySignature", length=64)
    recovery = body.record("recovery", *RECOVERY)
    recovery_key = recovery.data("publicKey", length=32)
    recovery_keyset_blob = recovery.data("keyset", at_least=24)
    recovery_signature = recovery.data("signature", length=64)
    account_id, epoch = row["id"], row["identity_epoch"]
    if not (verifies(login_key, login_key_statement(account_id, version, login_key),
                     login_signature)
            and verifies(recovery_key,
                         recovery_login_key_statement(account_id, epoch, recovery_key),
                         recovery_signature)):
        raise ApiFailure(400, "invalid_signature")
    others = [row["id"] for row in state.all(
        "SELECT id FROM devices WHERE account_id = ? AND id != ? AND revoked = 0", account_id,
        device["id"])]
    with state.transaction():
        state.run("UPDATE accounts SET salt = ?, memory_kib = ?, iterations = ?, parallelism = ?,"
                  " keyset_version = ?, keyset = ?, login_public_key = ?,"
                  " recovery_public_key = ?, recovery_keyset = ? WHERE id = ?", kdf["salt"],
                  kdf["memory_kib"], kdf["iterations"], kdf["parallelism"], version, keyset,
                  login_key, recovery_key, recovery_keyset_blob, account_id)
        register_device(state, account_id, device, request.remote)
        # The old keys may be in a thief's hands: every other device must sign in again.
        state.run("UPDATE devices SET revoked = 1 WHERE account_id = ? AND id != ?", account_id,
                  device["id"])
        state.run("UPDATE sessions SET revoked = 1 WHERE account_id = ? AND device_id != ?",
                  account_id, device["id"])
        state.run("DELETE FROM recoveries WHERE account_id = ?", account_id)
    signals.devices_removed(request, others)
    return answer(signed_in(state, account_id, device["id"]))


@test_routes.post("/_test/recovery-wait")
async def set_recovery_wait(request):
    """The wait, in {"seconds"}, that recoveries started from now on get."""
    seconds = (await read_object(request)).get("seconds")
    if isinstance(seconds, bool) or not isinstance(seconds, (int, float)) or seconds < 0:
        raise invalid_request()
    state_of(request).recovery_wait = seconds
    return web.Response(status=204)
