"""Invitations: backup invitations of an item (invite, resend) and the space invitations waiting
for the caller's address, which the /_test/ controls place."""

from aiohttp import web

from .items import visible_item
from .keepings import agreed_at
from .people import account_with_email, person_json
from .records import (BACKUP_INVITATION, BACKUP_INVITATION_RESPONSE, INVITATION, INVITATION_SPACE,
                      INVITATIONS, Record, record_answer)
from .requests import read_body
from .state import state_of
from .statements import backup_invitation_statement, verifies
from .wire import ApiFailure, b64url, invalid_request, rfc3339, uuid_bytes, uuid_text

INVITE_MEMBERS = ("id", "email", "signature", "purpose")
PURPOSES = ("share", "backup")

routes = web.RouteTableDef()


def backup_invitation_json(row, state=None):
    """The invitation; "person" once its address has an account (when `state` is given)."""
    person = None
    if state is not None:
        account_id = account_with_email(state, row["email"])
        if account_id is not None:
            person = person_json(state, account_id)
    return Record(BACKUP_INVITATION, id=uuid_text(row["id"]), itemId=uuid_text(row["item_id"]),
                  email=row["email"], signature=b64url(row["signature"]),
                  sentAt=rfc3339(row["sent_at"]), agreedAt=agreed_at(state, row["id"]), person=person,
                  purpose=row["purpose"])


def invitation_answer(request, state, invitation_id):
    row = state.one("SELECT * FROM backup_invitations WHERE id = ?", invitation_id)
    return record_answer(request, Record(BACKUP_INVITATION_RESPONSE,
                                         invitation=backup_invitation_json(row, state)))


def callers_invitation(request, state):
    """The item of the path, the caller's session and the caller's invitation of the path."""
    session, item, _ = visible_item(request, state)
    invitation_id = uuid_bytes(request.match_info["invitation_id"])
    row = invitation_id and state.one(
        "SELECT * FROM backup_invitations WHERE id = ? AND item_id = ? AND inviter = ?",
        invitation_id, item["id"], session["account_id"])
    if not row:
        raise ApiFailure(404, "not_found")
    return row


@routes.post("/v1/items/{item_id}/backup-invitations")
async def invite(request):
    state = state_of(request)
    session, item, grant = visible_item(request, state)
    if grant["permission"] != "manage":
        raise ApiFailure(403, "forbidden")
    body = await read_body(request, *INVITE_MEMBERS)
    if body.keys() != list(INVITE_MEMBERS):
        raise invalid_request()
    invitation_id = body.id("id")
    email = body.text("email")
    signature = body.data("signature")
    purpose = body.text("purpose")
    if purpose not in PURPOSES:
        raise invalid_request()
    caller_id = session["account_id"]
    identity = state.one("SELECT signing_public_key FROM accounts WHERE id = ?", caller_id)
    statement = backup_invitation_statement(invitation_id, item["id"], email, caller_id)
    if len(signature) != 64 or not verifies(identity["signing_public_key"], statement, signature):
        raise ApiFailure(400, "invalid_signature")
    invitee = account_with_email(state, email)
    if invitee is not None and purpose == "share":
        raise ApiFailure(409, "account_exists")
    if invitee is not None and state.one(
            "SELECT 1 FROM item_grants WHERE item_id = ? AND grantee_type = 'user' AND "
            "grantee_id = ?", item["id"], invitee):
        raise ApiFailure(409, "already_shared")
    if state.one("SELECT 1 FROM backup_invitations WHERE id = ?", invitation_id):
        raise ApiFailure(409, "invitation_exists")
    state.run("INSERT INTO backup_invitations VALUES (?, ?, ?, ?, ?, ?, ?)", invitation_id,
              item["id"], caller_id, email, signature, purpose, state.now())
    return invitation_answer(request, state, invitation_id)


@routes.post("/v1/items/{item_id}/backup-invitations/{invitation_id}/resend")
async def resend(request):
    state = state_of(request)
    row = callers_invitation(request, state)
    if await request.read():
        raise invalid_request()
    if row["purpose"] == "share" and account_with_email(state, row["email"]) is not None:
        raise ApiFailure(409, "account_exists")
    state.run("UPDATE backup_invitations SET sent_at = ? WHERE id = ?", state.now(), row["id"])
    return invitation_answer(request, state, row["id"])


@routes.delete("/v1/items/{item_id}/backup-invitations/{invitation_id}")
async def cancel(request):
    state = state_of(request)
    row = callers_invitation(request, state)
    state.run("DELETE FROM backup_invitations WHERE id = ?", row["id"])
    return web.Response(status=204)


@routes.get("/v1/invitations")
async def invitations(request):
    state = state_of(request)
    session = state.session_of(request)
    account = state.one("SELECT email FROM accounts WHERE id = ?", session["account_id"])
    listed = []
    for row in state.all("SELECT * FROM space_invitations ORDER BY position"):
        if row["email"].casefold() != account["email"].casefold():
            continue
        listed.append(Record(
            INVITATION, id=uuid_text(row["id"]), email=row["email"], role=row["role"],
            space=Record(INVITATION_SPACE, id=uuid_text(row["space_id"]), name=row["space_name"],
                         keyEpoch=row["space_key_epoch"],
                         publicKey=b64url(row["space_public_key"])),
            invitedBy=person_json(state, row["invited_by"]), signature=b64url(row["signature"]),
            expiresAt=row["expires_at"]))
    return record_answer(request, Record(INVITATIONS, invitations=listed))
