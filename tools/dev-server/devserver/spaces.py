"""Spaces as their members read them: the caller's space list, one space in full (members with
their identities, groups, the everyone group, sent invitations), the people outside a space who
hold its items, and people's avatars. The /_test/ controls seed a space and forge one person's
identity signature in the space answers."""

import json

from aiohttp import web

from .people import person_json
from .requests import read_body, read_object
from .state import state_of
from .wire import ApiFailure, answer, b64url, invalid_request, uuid_bytes, uuid_text

MANAGING_ROLES = ("admin", "owner")

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()


def _space_of_path(state, request):
    space_id = uuid_bytes(request.match_info["space_id"])
    space = space_id and state.one("SELECT * FROM space_details WHERE id = ?", space_id)
    if not space:
        raise ApiFailure(404, "not_found")
    return space


def _membership(state, space_id, account_id):
    member = state.one("SELECT * FROM space_roles WHERE space_id = ? AND account_id = ?",
                       space_id, account_id)
    if member is None:
        raise ApiFailure(403, "forbidden")
    return member


def _member_person(state, account_id):
    person = person_json(state, account_id)
    if state.one("SELECT 1 FROM forged_identities WHERE account_id = ?", account_id):
        # The signature of another statement: well formed, never valid.
        signature = bytearray(64)
        signature[0] = 1
        person["identitySignature"] = b64url(bytes(signature))
    return person


def _owner(state, space_id):
    row = state.one("SELECT account_id FROM space_roles WHERE space_id = ? AND role = 'owner' "
                    "ORDER BY position", space_id)
    if row is None:
        return None
    person = person_json(state, row["account_id"])
    owner = {"id": person["id"], "email": person["email"]}
    for key in ("name", "avatarVersion"):
        if key in person:
            owner[key] = person[key]
    return owner


def _space_record(space, member):
    return {
        "id": uuid_text(space["id"]), "name": space["name"], "role": member["role"],
        "keyEpoch": space["key_epoch"], "publicKey": b64url(space["public_key"]),
        "publicKeySignature": b64url(space["public_key_signature"]),
        "signedBy": uuid_text(space["signed_by"]),
        "rotationPending": bool(space["rotation_pending"]), "plan": space["plan"],
        "policies": json.loads(space["policies"]),
        "key": json.loads(member["grant_json"]) if member["grant_json"] else None,
        "everyonePending": bool(space["everyone_pending"]),
    }


@routes.get("/v1/spaces")
async def list_spaces(request):
    state = state_of(request)
    session = state.session_of(request)
    listed = []
    for member in state.all("SELECT * FROM space_roles WHERE account_id = ? ORDER BY rowid",
                            session["account_id"]):
        space = state.one("SELECT * FROM space_details WHERE id = ?", member["space_id"])
        count = state.one("SELECT count(*) AS n FROM space_roles WHERE space_id = ?",
                          space["id"])["n"]
        listed.append({"id": uuid_text(space["id"]), "name": space["name"],
                       "role": member["role"], "members": count, "plan": space["plan"],
                       "owner": _owner(state, space["id"])})
    return answer({"spaces": listed})


@routes.get("/v1/spaces/{space_id}")
async def get_space(request):
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller = _membership(state, space["id"], session["account_id"])
    members = []
    for member in state.all("SELECT * FROM space_roles WHERE space_id = ? ORDER BY position",
                            space["id"]):
        record = _member_person(state, member["account_id"])
        record.update({"role": member["role"], "confirmed": bool(member["confirmed"]),
                       "needsSpaceKey": bool(member["needs_space_key"])})
        members.append(record)
    extras = state.one("SELECT * FROM space_extras WHERE space_id = ?", space["id"])
    sent = json.loads(extras["sent_json"]) if caller["role"] in MANAGING_ROLES else []
    return answer({
        "space": _space_record(space, caller),
        "members": members,
        "groups": json.loads(extras["groups_json"]),
        "everyone": json.loads(extras["everyone_json"]) if extras["everyone_json"] else None,
        "invitations": sent,
    })


@routes.get("/v1/spaces/{space_id}/outside")
async def outside_people(request):
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    if _membership(state, space["id"], session["account_id"])["role"] not in MANAGING_ROLES:
        raise ApiFailure(403, "forbidden")
    held = {}
    for grant in state.all(
            "SELECT g.grantee_id, g.item_id, g.permission FROM item_grants g "
            "JOIN items i ON i.id = g.item_id "
            "WHERE i.owner_type = 'space' AND i.owner_id = ? AND g.grantee_type = 'user' "
            "AND g.grantee_id NOT IN (SELECT account_id FROM space_roles WHERE space_id = ?) "
            "ORDER BY g.grantee_id, g.item_id", space["id"], space["id"]):
        held.setdefault(grant["grantee_id"], []).append(
            {"itemId": uuid_text(grant["item_id"]), "permission": grant["permission"]})
    return answer({"outside": [{"person": _member_person(state, person), "items": items}
                               for person, items in held.items()]})


@routes.get("/v1/users/{user_id}/avatar")
async def avatar(request):
    state = state_of(request)
    state.session_of(request)
    user_id = uuid_bytes(request.match_info["user_id"])
    row = user_id and state.one("SELECT avatar FROM accounts WHERE id = ?", user_id)
    if not row or row["avatar"] is None:
        raise ApiFailure(404, "not_found")
    return web.Response(body=row["avatar"], content_type="application/octet-stream")


@test_routes.post("/_test/space-details")
async def seed_space(request):
    """{"space": {id, name, plan?, keyEpoch, publicKey, publicKeySignature, signedBy, policies?,
    rotationPending?, everyonePending?}, "members": [{id, role, confirmed?, needsSpaceKey?,
    key?}], "groups": [GroupDetailJson…], "everyone"?: GroupDetailJson, "invitations":
    [SentInvitationJson…]}: replaces the space. Roles are kept as given, so that a test can seed
    one the client refuses; groups, the everyone group and invitations are served as given."""
    state = state_of(request)
    raw = await read_object(request)
    body = await read_body(request)
    space = body.record("space")
    space_id = space.id("id")
    policies = raw["space"].get("policies") or {}
    with state.transaction():
        state.run("DELETE FROM space_details WHERE id = ?", space_id)
        state.run("DELETE FROM space_extras WHERE space_id = ?", space_id)
        state.run("DELETE FROM space_roles WHERE space_id = ?", space_id)
        state.run("INSERT INTO space_details VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", space_id,
                  space.text("name"), space.optional_text("plan"), space.uint("keyEpoch", 64),
                  space.data("publicKey"), space.data("publicKeySignature"),
                  space.id("signedBy"), json.dumps(policies), space.flag("rotationPending"),
                  space.flag("everyonePending"))
        for position, member in enumerate(body.records("members")):
            account_id = member.id("id")
            if not state.one("SELECT 1 FROM accounts WHERE id = ?", account_id):
                raise invalid_request()
            grant = raw["members"][position].get("key")
            state.run("INSERT INTO space_roles VALUES (?, ?, ?, ?, ?, ?, ?)", space_id,
                      account_id, position, member.text("role"), member.flag("confirmed"),
                      member.flag("needsSpaceKey"), json.dumps(grant) if grant else None)
        everyone = raw.get("everyone")
        state.run("INSERT INTO space_extras VALUES (?, ?, ?, ?)", space_id,
                  json.dumps(raw.get("groups", [])), json.dumps(everyone) if everyone else None,
                  json.dumps(raw.get("invitations", [])))
    return web.Response(status=204)


@test_routes.post("/_test/people/{user_id}/forged")
async def forge_identity(request):
    """{"on": bool}: the space answers carry a signature that does not verify for this person."""
    state = state_of(request)
    user_id = uuid_bytes(request.match_info["user_id"])
    body = await read_body(request)
    if user_id is None:
        raise invalid_request()
    if body.flag("on"):
        state.run("INSERT OR IGNORE INTO forged_identities VALUES (?)", user_id)
    else:
        state.run("DELETE FROM forged_identities WHERE account_id = ?", user_id)
    return web.Response(status=204)
