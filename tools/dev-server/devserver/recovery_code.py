"""PUT v1/account/recovery-code: a new recovery code replaces the account's recovery key and the
keyset sealed under it, so that recovery takes the new code and refuses the old one."""

from aiohttp import web

from .requests import read_body
from .state import state_of
from .statements import recovery_login_key_statement, verifies
from .wire import ApiFailure, invalid_request

MEMBERS = ("publicKey", "keyset", "signature")

routes = web.RouteTableDef()


@routes.put("/v1/account/recovery-code")
async def put_recovery_code(request):
    state = state_of(request)
    session = state.session_of(request)
    state.require_reauth(session)
    body = await read_body(request, *MEMBERS)
    if body.keys() != list(MEMBERS):
        raise invalid_request()
    public_key = body.data("publicKey", length=32)
    keyset = body.data("keyset", at_least=24)
    signature = body.data("signature", length=64)
    account_id = session["account_id"]
    row = state.one("SELECT identity_epoch FROM accounts WHERE id = ?", account_id)
    statement = recovery_login_key_statement(account_id, row["identity_epoch"], public_key)
    if not verifies(public_key, statement, signature):
        raise ApiFailure(400, "invalid_signature")
    state.run("UPDATE accounts SET recovery_public_key = ?, recovery_keyset = ? WHERE id = ?",
              public_key, keyset, account_id)
    return web.Response(status=204)
