"""People: another account as the API describes it, read by id or by e-mail address."""

from aiohttp import web

from .records import PERSON_RESPONSE, Record, record_answer
from .state import state_of
from .wire import ApiFailure, b64url, uuid_bytes, uuid_text

routes = web.RouteTableDef()


def is_deleted(state, account_id):
    return state.one("SELECT 1 FROM deleted_accounts WHERE id = ?", account_id) is not None


def person_json(state, account_id):
    """The current identity of an account, "deleted" when it is, its profile when set. Only the
    object form exists."""
    row = state.one("SELECT * FROM accounts WHERE id = ?", account_id)
    person = {"id": uuid_text(row["id"]), "email": row["email"]}
    if is_deleted(state, account_id):
        person["deleted"] = True
    person.update({
        "identityEpoch": row["identity_epoch"],
        "encryptionPublicKey": b64url(row["encryption_public_key"]),
        "signingPublicKey": b64url(row["signing_public_key"]),
        "identitySignature": b64url(row["identity_signature"]),
    })
    if row["name"] is not None:
        person["name"] = row["name"]
    if row["avatar_version"] is not None:
        person["avatarVersion"] = row["avatar_version"]
    return person


def account_with_email(state, email):
    """The id of the account whose address equals `email` without regard to case, or None."""
    wanted = email.casefold()
    for row in state.all("SELECT id, email FROM accounts ORDER BY email"):
        if row["email"].casefold() == wanted:
            return row["id"]
    return None


def person_response(request, state, account_id):
    return record_answer(request, Record(PERSON_RESPONSE, person=person_json(state, account_id)))


# Before the route with an id, which would otherwise take "lookup" as one.
@routes.get("/v1/users/lookup")
async def lookup(request):
    state = state_of(request)
    state.session_of(request)
    account_id = account_with_email(state, request.query.get("email", ""))
    if account_id is None:
        raise ApiFailure(404, "not_found")
    return person_response(request, state, account_id)


@routes.get("/v1/users/{user_id}")
async def user(request):
    state = state_of(request)
    state.session_of(request)
    account_id = uuid_bytes(request.match_info["user_id"])
    if account_id is None or state.one("SELECT 1 FROM accounts WHERE id = ?", account_id) is None:
        raise ApiFailure(404, "not_found")
    return person_response(request, state, account_id)
