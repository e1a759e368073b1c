"""Spaces as their members read them: the caller's space list, one space in full (members with
their identities, groups, the everyone group, sent invitations), the people outside a space who
hold its items, and people's avatars. The /_test/ controls seed a space and forge one person's
identity signature in the space answers."""

import hashlib
import json

from aiohttp import web

from .people import person_json
from .requests import members_once, read_body, read_object
from .state import state_of
from .statements import item_access_statement, transcript, u64, verifies
from .wire import (ApiFailure, answer, b64url, b64url_decode, invalid_request, uuid_bytes,
                   uuid_text)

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


def seeded_spaces(state, account_id):
    """The records of the seeded spaces the account belongs to, as the sync answers carry them."""
    return [_space_record(state.one("SELECT * FROM space_details WHERE id = ?", member["space_id"]),
                          member)
            for member in state.all("SELECT * FROM space_roles WHERE account_id = ? ORDER BY rowid",
                                    account_id)]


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
    sent = []
    if caller["role"] in MANAGING_ROLES:
        # The seeded list, then the invitations sent through the API.
        sent = json.loads(extras["sent_json"]) + [
            {"id": uuid_text(row["id"]), "email": row["email"], "role": row["role"],
             "expiresAt": row["expires_at"]}
            for row in state.all("SELECT * FROM space_invitations WHERE space_id = ? "
                                 "ORDER BY position", space["id"])]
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


def org_key_grant_statement(space_id, epoch, member_id, member_epoch, wrapped, granter):
    return transcript("vorlamen/org-key-grant/v1", space_id, u64(epoch), member_id,
                      u64(member_epoch), hashlib.sha256(wrapped).digest(), granter)


def team_key_grant_statement(group_id, epoch, holder_kind, holder_id, holder_epoch, wrapped,
                             granter):
    return transcript("vorlamen/team-key-grant/v1", group_id, u64(epoch), holder_kind.encode(),
                      holder_id, u64(holder_epoch), hashlib.sha256(wrapped).digest(), granter)


def _group_of_path(state, request):
    """The seeded group of the path with its space's row and where it is kept."""
    group_id = uuid_bytes(request.match_info["group_id"])
    if group_id is not None:
        for extras in state.all("SELECT * FROM space_extras"):
            groups = json.loads(extras["groups_json"])
            everyone = json.loads(extras["everyone_json"]) if extras["everyone_json"] else None
            for group in groups + ([everyone] if everyone else []):
                if uuid_bytes(group.get("id", "")) == group_id:
                    return group_id, group, groups, everyone, extras["space_id"]
    raise ApiFailure(404, "not_found")


@routes.put("/v1/groups/{group_id}/members/{user_id}")
async def put_group_member(request):
    """A member of a group: added or given another role, with the group's current key granted
    by the caller for the person's current identity."""
    state = state_of(request)
    session = state.session_of(request)
    group_id, group, groups, everyone, space_id = _group_of_path(state, request)
    caller_id = session["account_id"]
    caller = _membership(state, space_id, caller_id)
    manages = any(uuid_bytes(m["userId"]) == caller_id and m["role"] == "manager"
                  for m in group["members"])
    if caller["role"] not in MANAGING_ROLES and not manages:
        raise ApiFailure(403, "forbidden")
    member_id = uuid_bytes(request.match_info["user_id"])
    if not member_id or not state.one(
            "SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?", space_id,
            member_id):
        raise ApiFailure(404, "not_found")
    body = await read_body(request, "role", "key")
    role = body.text("role")
    if body.keys() != ["role", "key"] or role not in ("member", "manager"):
        raise invalid_request()
    key = body.record("key", "keyEpoch", "wrappedKey", "signature")
    if key.keys() != ["keyEpoch", "wrappedKey", "signature"]:
        raise invalid_request()
    if key.uint("keyEpoch", 64) != group["keyEpoch"]:
        raise ApiFailure(409, "stale_key")
    wrapped = key.data("wrappedKey", at_least=48)
    signature = key.data("signature", length=64)
    identity = state.one("SELECT identity_epoch FROM accounts WHERE id = ?", member_id)
    granter = state.one("SELECT signing_public_key FROM accounts WHERE id = ?", caller_id)
    statement = team_key_grant_statement(group_id, group["keyEpoch"], "user", member_id,
                                         identity["identity_epoch"], wrapped, caller_id)
    if not verifies(granter["signing_public_key"], statement, signature):
        raise ApiFailure(400, "invalid_signature")
    group["members"] = [m for m in group["members"] if uuid_bytes(m["userId"]) != member_id]
    group["members"].append({"userId": uuid_text(member_id), "role": role, "current": True})
    grant = {"keyEpoch": group["keyEpoch"], "granteeKeyEpoch": identity["identity_epoch"],
             "wrappedKey": b64url(wrapped), "wrappedBy": uuid_text(caller_id),
             "signature": b64url(signature)}
    with state.transaction():
        state.run("UPDATE space_extras SET groups_json = ?, everyone_json = ? WHERE space_id = ?",
                  json.dumps(groups), json.dumps(everyone) if everyone else None, space_id)
        state.run("INSERT OR REPLACE INTO group_grants VALUES (?, ?, ?)", group_id, member_id,
                  json.dumps(grant))
        from .space_changes import log_event  # that module builds on this one
        log_event(state, space_id, caller_id, "group.member_added", "user",
                  uuid_text(member_id), {"group": uuid_text(group_id)})
    return web.Response(status=204)


def team_public_key_statement(group_id, epoch, public_key):
    return transcript("vorlamen/team-public-key/v1", group_id, u64(epoch), public_key)


@routes.post("/v1/spaces/{space_id}/everyone")
async def create_everyone(request):
    """The space's everyone group, made by the caller: a version-4 id, the public key signed at
    epoch 1, the key granted to the space at its current epoch and to members only."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    if _membership(state, space["id"], caller_id)["role"] not in MANAGING_ROLES:
        raise ApiFailure(403, "forbidden")
    extras = state.one("SELECT * FROM space_extras WHERE space_id = ?", space["id"])
    if extras["everyone_json"]:
        raise ApiFailure(409, "everyone_exists")
    body = await read_body(request)
    if body.keys() != ["id", "publicKey", "publicKeySignature", "spaceKey", "members"]:
        raise invalid_request()
    group_id = body.id("id")
    if group_id[6] >> 4 != 4 or group_id[8] >> 6 != 2:
        raise invalid_request()
    public_key = body.data("publicKey", length=32)
    signer = state.one("SELECT signing_public_key FROM accounts WHERE id = ?",
                       caller_id)["signing_public_key"]
    if not verifies(signer, team_public_key_statement(group_id, 1, public_key),
                    body.data("publicKeySignature", length=64)):
        raise ApiFailure(400, "invalid_signature")
    space_grant = body.record("spaceKey")
    if (space_grant.keys() != ["spaceKeyEpoch", "wrappedKey", "signature"]
            or space_grant.uint("spaceKeyEpoch", 64) != space["key_epoch"]):
        raise invalid_request()
    if not verifies(signer, team_key_grant_statement(
            group_id, 1, "org", space["id"], space["key_epoch"], space_grant.data("wrappedKey"),
            caller_id), space_grant.data("signature", length=64)):
        raise ApiFailure(400, "invalid_signature")
    listed = []
    grants = []
    for member, member_id in members_once(body.records("members"), "userId"):
        if member.keys() != ["userId", "wrappedKey", "signature"]:
            raise invalid_request()
        if not state.one("SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?",
                         space["id"], member_id):
            raise invalid_request()
        epoch = state.one("SELECT identity_epoch FROM accounts WHERE id = ?",
                          member_id)["identity_epoch"]
        wrapped = member.data("wrappedKey")
        if not verifies(signer, team_key_grant_statement(group_id, 1, "user", member_id, epoch,
                                                         wrapped, caller_id),
                        member.data("signature", length=64)):
            raise ApiFailure(400, "invalid_signature")
        listed.append({"userId": uuid_text(member_id), "role": "member", "current": True})
        grants.append((member_id, {"keyEpoch": 1, "granteeKeyEpoch": epoch,
                                   "wrappedKey": b64url(wrapped), "wrappedBy": uuid_text(caller_id),
                                   "signature": b64url(member.data("signature"))}))
    everyone = {"id": uuid_text(group_id), "name": "Everyone", "keyEpoch": 1,
                "rotationPending": False, "members": listed}
    with state.transaction():
        state.run("UPDATE space_extras SET everyone_json = ? WHERE space_id = ?",
                  json.dumps(everyone), space["id"])
        state.run("UPDATE space_details SET everyone_pending = 0 WHERE id = ?", space["id"])
        # Kept for the pulls, which list the group with its key to every member.
        state.run("INSERT OR REPLACE INTO group_keys VALUES (?, ?, ?, ?, ?, ?)", group_id,
                  space["id"], public_key, body.data("publicKeySignature"), caller_id,
                  json.dumps({"keyEpoch": 1, "granteeKeyEpoch": space["key_epoch"],
                              "wrappedKey": b64url(space_grant.data("wrappedKey")),
                              "wrappedBy": uuid_text(caller_id),
                              "signature": b64url(space_grant.data("signature"))}))
        for member_id, grant in grants:
            state.run("INSERT OR REPLACE INTO group_grants VALUES (?, ?, ?)", group_id, member_id,
                      json.dumps(grant))
    return web.Response(status=204)


@test_routes.get("/_test/groups/{group_id}/grants/{user_id}")
async def stored_group_grant(request):
    """{"key": the member's stored grant of the group key, or null}."""
    state = state_of(request)
    row = state.one("SELECT grant_json FROM group_grants WHERE group_id = ? AND account_id = ?",
                    uuid_bytes(request.match_info["group_id"]),
                    uuid_bytes(request.match_info["user_id"]))
    return answer({"key": json.loads(row["grant_json"]) if row else None})


@test_routes.get("/_test/space-details/{space_id}/grants/{user_id}")
async def stored_grant(request):
    """{"key": the member's stored grant or null, "needsSpaceKey"}."""
    state = state_of(request)
    space = _space_of_path(state, request)
    member = state.one("SELECT * FROM space_roles WHERE space_id = ? AND account_id = ?",
                       space["id"], uuid_bytes(request.match_info["user_id"]))
    if member is None:
        raise ApiFailure(404, "not_found")
    return answer({"key": json.loads(member["grant_json"]) if member["grant_json"] else None,
                   "needsSpaceKey": bool(member["needs_space_key"])})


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
    one the client refuses; groups, the everyone group and invitations are served as given. A
    group may carry its keys ("publicKey", "publicKeySignature", "signedBy", "spaceKey", and "key"
    on a member): they are kept as an API-made group's, and pulls list the group alike."""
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
        state.run("DELETE FROM group_grants WHERE group_id IN "
                  "(SELECT group_id FROM group_keys WHERE space_id = ?)", space_id)
        state.run("DELETE FROM group_keys WHERE space_id = ?", space_id)
        state.run("INSERT INTO space_details VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", space_id,
                  space.text("name"), space.optional_text("plan"), space.uint("keyEpoch", 64),
                  space.data("publicKey"), space.data("publicKeySignature"),
                  space.id("signedBy"), json.dumps(policies), space.flag("rotationPending"),
                  space.flag("everyonePending"))
        for position, (member, account_id) in enumerate(
                members_once(body.records("members"), "id")):
            if not state.one("SELECT 1 FROM accounts WHERE id = ?", account_id):
                raise invalid_request()
            grant = raw["members"][position].get("key")
            state.run("INSERT INTO space_roles VALUES (?, ?, ?, ?, ?, ?, ?)", space_id,
                      account_id, position, member.text("role"), member.flag("confirmed"),
                      member.flag("needsSpaceKey"), json.dumps(grant) if grant else None)
        groups = [_seed_group(state, space_id, raw["space"], group)
                  for group in raw.get("groups", [])]
        everyone = raw.get("everyone")
        if everyone:
            everyone = _seed_group(state, space_id, raw["space"], everyone)
        state.run("INSERT INTO space_extras VALUES (?, ?, ?, ?)", space_id, json.dumps(groups),
                  json.dumps(everyone) if everyone else None,
                  json.dumps(raw.get("invitations", [])))
    return web.Response(status=204)


SEEDED_KEY_FIELDS = ("publicKey", "publicKeySignature", "signedBy", "spaceKey")


def _seed_group(state, space_id, space, group):
    """Stores a seeded group's keys as a group made through the API has them, so that pulls and
    grants see it alike, and gives the detail the space answers serve (without the key fields).
    Keys not given are zeros, signed by nobody the client can verify: listed, never usable."""
    group = dict(group)
    group_id = uuid_bytes(group.get("id", ""))
    if group_id is None:
        raise invalid_request()
    given = {name: group.pop(name) for name in SEEDED_KEY_FIELDS if name in group}
    members = []
    for member in group.get("members", []):
        member = dict(member)
        grant = member.pop("key", None)
        member_id = uuid_bytes(member.get("userId", ""))
        if grant is not None and member_id is not None:
            state.run("INSERT OR REPLACE INTO group_grants VALUES (?, ?, ?)", group_id, member_id,
                      json.dumps(grant))
        members.append(member)
    if "members" in group:
        group["members"] = members
    signed_by = given.get("signedBy", space["signedBy"])
    space_grant = given.get("spaceKey") or {
        "keyEpoch": group.get("keyEpoch", 1), "granteeKeyEpoch": space["keyEpoch"],
        "wrappedKey": b64url(bytes(48)), "wrappedBy": signed_by, "signature": b64url(bytes(64))}
    state.run("INSERT OR REPLACE INTO group_keys VALUES (?, ?, ?, ?, ?, ?)", group_id, space_id,
              b64url_decode(given["publicKey"]) if "publicKey" in given else bytes(32),
              (b64url_decode(given["publicKeySignature"]) if "publicKeySignature" in given
               else bytes(64)), uuid_bytes(signed_by), json.dumps(space_grant))
    return group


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


def _listed(rows):
    return answer({"items": [{"itemId": uuid_text(row["id"]), "keyEpoch": row["key_epoch"],
                              "permission": row["permission"]} for row in rows]})


def _space_items(state, space_id):
    """The live items the space owns with the space's permission on each, in storing order."""
    return state.all(
        "SELECT i.id, i.key_epoch, COALESCE(g.permission, 'manage') AS permission FROM items i "
        "LEFT JOIN item_grants g ON g.item_id = i.id AND g.grantee_type = 'space' "
        "AND g.grantee_id = i.owner_id WHERE i.owner_type = 'space' AND i.owner_id = ? "
        "AND i.deleted_at IS NULL ORDER BY i.rowid", space_id)


def _group_items(state, group_id):
    return state.all(
        "SELECT i.id, i.key_epoch, g.permission FROM item_grants g JOIN items i ON i.id = "
        "g.item_id WHERE g.grantee_type = 'group' AND g.grantee_id = ? AND i.deleted_at IS NULL "
        "ORDER BY i.rowid", group_id)


@routes.get("/v1/spaces/{space_id}/items")
async def space_items(request):
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    if _membership(state, space["id"], session["account_id"])["role"] not in MANAGING_ROLES:
        raise ApiFailure(403, "forbidden")
    return _listed(_space_items(state, space["id"]))


def _group_keeper(state, session, group, space_id):
    """Refuses a caller who neither manages the space nor the group."""
    caller_id = session["account_id"]
    caller = _membership(state, space_id, caller_id)
    manages = any(uuid_bytes(m["userId"]) == caller_id and m["role"] == "manager"
                  for m in group["members"])
    if caller["role"] not in MANAGING_ROLES and not manages:
        raise ApiFailure(403, "forbidden")
    return caller_id


@routes.get("/v1/groups/{group_id}/items")
async def group_items(request):
    state = state_of(request)
    session = state.session_of(request)
    group_id, group, _, _, space_id = _group_of_path(state, request)
    _group_keeper(state, session, group, space_id)
    return _listed(_group_items(state, group_id))


def org_public_key_statement(space_id, epoch, public_key):
    return transcript("vorlamen/org-public-key/v1", space_id, u64(epoch), public_key)


def _identity_epoch(state, account_id):
    row = state.one("SELECT identity_epoch FROM accounts WHERE id = ?", account_id)
    if row is None:
        raise invalid_request()
    return row["identity_epoch"]


def _grant_value(epoch, grantee_epoch, wrapped, granter, signature):
    return {"keyEpoch": epoch, "granteeKeyEpoch": grantee_epoch, "wrappedKey": b64url(wrapped),
            "wrappedBy": uuid_text(granter), "signature": b64url(signature)}


def _read_item_grants(state, entries, items, grantee_type, grantee_id, grantee_epoch, signer,
                      caller_id, permissions):
    """The re-granted items: exactly the listed ones at their current key epoch, each grant
    verified with the permission `permissions` gives the item."""
    current = {row["id"]: row for row in items}
    seen = {}
    for entry in entries:
        if entry.keys() != ["itemId", "itemKeyEpoch", "wrappedKey", "signature"]:
            raise invalid_request()
        item_id = entry.id("itemId")
        if item_id not in current or item_id in seen:
            raise invalid_request()
        epoch = entry.uint("itemKeyEpoch", 64)
        if epoch != current[item_id]["key_epoch"]:
            raise ApiFailure(409, "stale_key")
        wrapped = entry.data("wrappedKey", at_least=48)
        signature = entry.data("signature", length=64)
        permission = permissions(current[item_id])
        if not verifies(signer, item_access_statement(item_id, grantee_type, grantee_id,
                                                      permission, epoch, grantee_epoch, wrapped,
                                                      caller_id), signature):
            raise ApiFailure(400, "invalid_signature")
        seen[item_id] = (permission, epoch, wrapped, signature)
    if seen.keys() != current.keys():
        raise ApiFailure(409, "stale_key")
    return seen


def _store_item_grants(state, grants, grantee_type, grantee_id, grantee_epoch, caller_id):
    for item_id, (permission, epoch, wrapped, signature) in grants.items():
        state.run("INSERT OR REPLACE INTO item_grants VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  item_id, grantee_type, grantee_id, permission, epoch, grantee_epoch, wrapped,
                  caller_id, signature)


def _permission_word(text):
    return "view" if text == "fill" else text


def check_space_rotation(state, space, caller_id, body, keepers, covered=frozenset()):
    """Checks a rotation of the space to a new key pair, granted to exactly `keepers` (the admins
    and owners it will have), with every group key the space holds re-granted to it (groups in
    `covered` get their grant from their own rotation in the same request) and every item of the
    space re-granted; all signed by the caller. Gives the new epoch and the function that stores
    it, to be run inside a transaction."""
    if body.keys() != ["keyEpoch", "publicKey", "publicKeySignature", "admins", "groups",
                       "items"]:
        raise invalid_request()
    epoch = body.uint("keyEpoch", 64)
    if epoch != space["key_epoch"] + 1:
        raise ApiFailure(409, "stale_key")
    public_key = body.data("publicKey", length=32)
    public_key_signature = body.data("publicKeySignature", length=64)
    signer = state.one("SELECT signing_public_key FROM accounts WHERE id = ?",
                       caller_id)["signing_public_key"]
    if not verifies(signer, org_public_key_statement(space["id"], epoch, public_key),
                    public_key_signature):
        raise ApiFailure(400, "invalid_signature")

    admins = {}
    for entry, member_id in members_once(body.records("admins"), "userId"):
        if entry.keys() != ["userId", "wrappedKey", "signature"]:
            raise invalid_request()
        if member_id not in keepers:
            raise invalid_request()
        member_epoch = _identity_epoch(state, member_id)
        wrapped = entry.data("wrappedKey", at_least=48)
        signature = entry.data("signature", length=64)
        if not verifies(signer, org_key_grant_statement(space["id"], epoch, member_id,
                                                        member_epoch, wrapped, caller_id),
                        signature):
            raise ApiFailure(400, "invalid_signature")
        admins[member_id] = _grant_value(epoch, member_epoch, wrapped, caller_id, signature)
    if admins.keys() != set(keepers):
        raise invalid_request()

    extras = state.one("SELECT * FROM space_extras WHERE space_id = ?", space["id"])
    groups = {uuid_bytes(g["id"]): g for g in json.loads(extras["groups_json"])} if extras else {}
    everyone = json.loads(extras["everyone_json"]) if extras and extras["everyone_json"] else None
    known = dict(groups)
    if everyone:
        known[uuid_bytes(everyone["id"])] = everyone
    group_grants = {}
    for entry in body.records("groups"):
        if entry.keys() != ["groupId", "keyEpoch", "wrappedKey", "signature"]:
            raise invalid_request()
        group_id = entry.id("groupId")
        if group_id not in known or group_id in group_grants or group_id in covered:
            raise invalid_request()
        group_epoch = entry.uint("keyEpoch", 64)
        if group_epoch != known[group_id]["keyEpoch"]:
            raise ApiFailure(409, "stale_key")
        wrapped = entry.data("wrappedKey", at_least=48)
        signature = entry.data("signature", length=64)
        if not verifies(signer, team_key_grant_statement(group_id, group_epoch, "org",
                                                         space["id"], epoch, wrapped, caller_id),
                        signature):
            raise ApiFailure(400, "invalid_signature")
        group_grants[group_id] = _grant_value(group_epoch, epoch, wrapped, caller_id, signature)
    if not set(groups) <= group_grants.keys() | set(covered):
        raise invalid_request()

    items = _read_item_grants(state, body.records("items"), _space_items(state, space["id"]),
                              "space", space["id"], epoch, signer, caller_id,
                              lambda row: "manage")

    def store():
        state.run("UPDATE space_details SET key_epoch = ?, public_key = ?, "
                  "public_key_signature = ?, signed_by = ?, rotation_pending = 0 WHERE id = ?",
                  epoch, public_key, public_key_signature, caller_id, space["id"])
        state.run("UPDATE space_roles SET grant_json = NULL WHERE space_id = ?", space["id"])
        for member_id, grant in admins.items():
            state.run("UPDATE space_roles SET grant_json = ?, needs_space_key = 0 "
                      "WHERE space_id = ? AND account_id = ?", json.dumps(grant), space["id"],
                      member_id)
        for group_id, grant in group_grants.items():
            state.run("INSERT OR REPLACE INTO group_grants VALUES (?, ?, ?)", group_id,
                      space["id"], json.dumps(grant))
            # A group made through the API keeps its space grant with its key.
            state.run("UPDATE group_keys SET space_grant_json = ? WHERE group_id = ?",
                      json.dumps(grant), group_id)
        _store_item_grants(state, items, "space", space["id"], epoch, caller_id)
        state.run("UPDATE circles SET key_epoch = ?, public_key = ?, public_key_signature = ?, "
                  "signed_by = ? WHERE kind = 'space' AND id = ?", epoch, public_key,
                  public_key_signature, caller_id, space["id"])

    return epoch, store


def space_keepers(state, space_id):
    return {row["account_id"] for row in state.all(
        "SELECT account_id FROM space_roles WHERE space_id = ? AND role IN ('admin', 'owner')",
        space_id)}


@routes.post("/v1/spaces/{space_id}/rotate")
async def rotate_space(request):
    """A new key pair for the space, granted to exactly its admins and owners, with every group
    key the space holds and every item of the space re-granted to it; all signed by the caller."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    if _membership(state, space["id"], caller_id)["role"] not in MANAGING_ROLES:
        raise ApiFailure(403, "forbidden")
    body = await read_body(request)
    _, store = check_space_rotation(state, space, caller_id, body,
                                    space_keepers(state, space["id"]))
    with state.transaction():
        store()
    return web.Response(status=204)


def check_group_rotation(state, caller_id, group_id, group, space_id, space_epoch, body,
                         remaining=None):
    """Checks a rotation of `group` to a new key, granted to each member named (exactly
    `remaining` when given, else 409 "members_changed") and to the space at `space_epoch`, with
    the group's items re-granted at their permissions; all signed by the caller. Gives the
    function that stores it (run inside a transaction); it sets the group's new epoch and
    members in `group`, whose list the caller writes back."""
    if body.keys() != ["groupId", "keyEpoch", "publicKey", "publicKeySignature", "spaceKey",
                       "members", "items"] or body.id("groupId") != group_id:
        raise invalid_request()
    epoch = body.uint("keyEpoch", 64)
    if epoch != group["keyEpoch"] + 1:
        raise ApiFailure(409, "stale_key")
    public_key = body.data("publicKey", length=32)
    public_key_signature = body.data("publicKeySignature", length=64)
    signer = state.one("SELECT signing_public_key FROM accounts WHERE id = ?",
                       caller_id)["signing_public_key"]
    if not verifies(signer, team_public_key_statement(group_id, epoch, public_key),
                    public_key_signature):
        raise ApiFailure(400, "invalid_signature")
    space_grant = body.record("spaceKey")
    if space_grant.keys() != ["wrappedKey", "signature"]:
        raise invalid_request()
    space_wrapped = space_grant.data("wrappedKey", at_least=48)
    space_signature = space_grant.data("signature", length=64)
    if not verifies(signer, team_key_grant_statement(group_id, epoch, "org", space_id,
                                                     space_epoch, space_wrapped, caller_id),
                    space_signature):
        raise ApiFailure(400, "invalid_signature")
    members = {}
    for entry, member_id in members_once(body.records("members"), "userId"):
        if entry.keys() != ["userId", "wrappedKey", "signature"]:
            raise invalid_request()
        if not state.one(
                "SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?", space_id,
                member_id):
            raise invalid_request()
        member_epoch = _identity_epoch(state, member_id)
        wrapped = entry.data("wrappedKey", at_least=48)
        signature = entry.data("signature", length=64)
        if not verifies(signer, team_key_grant_statement(group_id, epoch, "user", member_id,
                                                         member_epoch, wrapped, caller_id),
                        signature):
            raise ApiFailure(400, "invalid_signature")
        members[member_id] = _grant_value(epoch, member_epoch, wrapped, caller_id, signature)
    if remaining is not None and members.keys() != set(remaining):
        raise ApiFailure(409, "members_changed")
    items = _read_item_grants(state, body.records("items"), _group_items(state, group_id),
                              "group", group_id, epoch, signer, caller_id,
                              lambda row: _permission_word(row["permission"]))
    space_value = _grant_value(epoch, space_epoch, space_wrapped, caller_id, space_signature)

    def store():
        roles = {uuid_bytes(m["userId"]): m["role"] for m in group["members"]}
        group["keyEpoch"] = epoch
        group["rotationPending"] = False
        group["members"] = [{"userId": uuid_text(member_id),
                             "role": roles.get(member_id, "member"), "current": True}
                            for member_id in members]
        state.run("DELETE FROM group_grants WHERE group_id = ?", group_id)
        for member_id, grant in members.items():
            state.run("INSERT INTO group_grants VALUES (?, ?, ?)", group_id, member_id,
                      json.dumps(grant))
        state.run("INSERT INTO group_grants VALUES (?, ?, ?)", group_id, space_id,
                  json.dumps(space_value))
        # A group made through the API keeps its public key and space grant with its keys.
        state.run("UPDATE group_keys SET public_key = ?, public_key_signature = ?, signed_by = ?, "
                  "space_grant_json = ? WHERE group_id = ?", public_key, public_key_signature,
                  caller_id, json.dumps(space_value), group_id)
        _store_item_grants(state, items, "group", group_id, epoch, caller_id)

    return store


@routes.post("/v1/groups/{group_id}/rotate")
async def rotate_group(request):
    """A new key for the group, granted to each member named and to the space at its current key
    epoch, with the group's items re-granted at their permissions; all signed by the caller."""
    state = state_of(request)
    session = state.session_of(request)
    group_id, group, groups, everyone, space_id = _group_of_path(state, request)
    caller_id = _group_keeper(state, session, group, space_id)
    space = state.one("SELECT * FROM space_details WHERE id = ?", space_id)
    body = await read_body(request)
    store = check_group_rotation(state, caller_id, group_id, group, space_id, space["key_epoch"],
                                 body)
    with state.transaction():
        store()
        state.run("UPDATE space_extras SET groups_json = ?, everyone_json = ? WHERE space_id = ?",
                  json.dumps(groups), json.dumps(everyone) if everyone else None, space_id)
    return web.Response(status=204)
