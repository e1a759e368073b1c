"""Changes to spaces: creating one with its first key pair and the creator's grant, renaming it
and changing its rules, deleting and leaving it, the invitations it sends and their answers, and
its activity log. Every signature is checked over a statement built here; every change is logged
as an activity event of the space."""

import base64
import json
import secrets

from aiohttp import web

from . import changes, grantees
from .requests import read_body, read_object
from .spaces import MANAGING_ROLES, _group_keeper, _group_of_path, _membership, \
    _space_of_path, check_group_rotation, check_space_rotation, org_key_grant_statement, \
    space_keepers, team_key_grant_statement, team_public_key_statement
from .state import state_of
from .statements import org_invitation_statement, transcript, u64, verifies
from .wire import ApiFailure, answer, b64url, invalid_request, rfc3339, uuid_bytes, uuid_text

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()

DEFAULT_AUDIT_PAGE = 50
INVITATION_SECONDS = 7 * 24 * 3600
FAMILY_LIMIT = 6
POLICY_KEYS = ("confirmMembers", "memberExport", "defaultToSpace")

SCHEMA = """
CREATE TABLE IF NOT EXISTS space_activity (
    position INTEGER PRIMARY KEY, id BLOB NOT NULL, space_id BLOB NOT NULL, actor_id BLOB,
    action TEXT NOT NULL, target_type TEXT, target_id TEXT, created_at TEXT NOT NULL,
    details TEXT);
CREATE TABLE IF NOT EXISTS invitation_grants (
    id BLOB PRIMARY KEY, everyone_json TEXT NOT NULL);
"""


def _ensure_schema(state):
    if not getattr(state, "space_changes_schema", False):
        # One statement at a time: executescript would commit an open transaction.
        for statement in SCHEMA.split(";"):
            if statement.strip():
                state.run(statement)
        state.space_changes_schema = True


def org_public_key_statement(space_id, epoch, public_key):
    return transcript("vorlamen/org-public-key/v1", space_id, u64(epoch), public_key)


def log_event(state, space_id, actor_id, action, target_type=None, target_id=None, details=None,
              created_at=None):
    _ensure_schema(state)
    random_id = bytearray(secrets.token_bytes(16))
    random_id[6] = (random_id[6] & 0x0F) | 0x40
    random_id[8] = (random_id[8] & 0x3F) | 0x80
    state.run("INSERT INTO space_activity (id, space_id, actor_id, action, target_type, "
              "target_id, created_at, details) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              bytes(random_id), space_id, actor_id, action, target_type, target_id,
              created_at if created_at is not None else rfc3339(state.now()),
              json.dumps(details) if details is not None else None)


NAME_LIMIT = 100


def _space_name(body):
    """The name trimmed of white space, of 1 to 100 characters as the client allows (400)."""
    name = body.text("name").strip()
    if not 1 <= len(name) <= NAME_LIMIT:
        raise invalid_request()
    return name


def item_event(state, owner_type, owner_id, item_id, actor_id, action, details=None):
    """Logs `action` on an item in the activity log of the space that owns it; an item of one
    person's own is in no space's log."""
    if owner_type == "space":
        log_event(state, owner_id, actor_id, action, "item", uuid_text(item_id), details)


def _signer(state, account_id):
    return state.one("SELECT signing_public_key FROM accounts WHERE id = ?",
                     account_id)["signing_public_key"]


def _identity_epoch(state, account_id):
    return state.one("SELECT identity_epoch FROM accounts WHERE id = ?",
                     account_id)["identity_epoch"]


def _managing(state, space, account_id):
    member = _membership(state, space["id"], account_id)
    if member["role"] not in MANAGING_ROLES:
        raise ApiFailure(403, "forbidden")
    return member


@routes.post("/v1/spaces")
async def create_space(request):
    """A new space owned by the caller at key epoch 1, with the caller's own grant."""
    state = state_of(request)
    session = state.session_of(request)
    caller_id = session["account_id"]
    body = await read_body(request)
    if body.keys() != ["id", "name", "plan", "publicKey", "publicKeySignature", "key"]:
        raise invalid_request()
    space_id = body.id("id")
    if space_id[6] >> 4 != 4 or space_id[8] >> 6 != 2:
        raise invalid_request()
    if state.one("SELECT 1 FROM space_details WHERE id = ?", space_id):
        raise ApiFailure(409, "space_exists")
    plan = body.text("plan")
    if plan not in ("family", "business"):
        raise invalid_request()
    name = _space_name(body)
    public_key = body.data("publicKey", length=32)
    signer = _signer(state, caller_id)
    if not verifies(signer, org_public_key_statement(space_id, 1, public_key),
                    body.data("publicKeySignature", length=64)):
        raise ApiFailure(400, "invalid_signature")
    key = body.record("key")
    if key.keys() != ["wrappedKey", "signature"]:
        raise invalid_request()
    wrapped = key.data("wrappedKey", at_least=48)
    signature = key.data("signature", length=64)
    epoch = _identity_epoch(state, caller_id)
    if not verifies(signer, org_key_grant_statement(space_id, 1, caller_id, epoch, wrapped,
                                                    caller_id), signature):
        raise ApiFailure(400, "invalid_signature")
    grant = {"keyEpoch": 1, "granteeKeyEpoch": epoch, "wrappedKey": b64url(wrapped),
             "wrappedBy": uuid_text(caller_id), "signature": b64url(signature)}
    with state.transaction():
        state.run("INSERT INTO space_details VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", space_id,
                  name, plan, 1, public_key, body.data("publicKeySignature"), caller_id,
                  json.dumps({key: False for key in POLICY_KEYS}), 0, 1)
        state.run("INSERT INTO space_roles VALUES (?, ?, ?, ?, ?, ?, ?)", space_id, caller_id, 0,
                  "owner", 1, 0, json.dumps(grant))
        state.run("INSERT INTO space_extras VALUES (?, ?, ?, ?)", space_id, "[]", None, "[]")
        log_event(state, space_id, caller_id, "space.created", "space", uuid_text(space_id),
                  {"name": name, "plan": plan})
    return web.Response(status=204)


@routes.patch("/v1/spaces/{space_id}")
async def change_space(request):
    """Exactly {"name"} or {"policies"} with the three rules."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    _managing(state, space, caller_id)
    body = await read_body(request)
    if body.keys() == ["name"]:
        name = _space_name(body)
        with state.transaction():
            state.run("UPDATE space_details SET name = ? WHERE id = ?", name, space["id"])
            log_event(state, space["id"], caller_id, "space.renamed", "space",
                      uuid_text(space["id"]), {"name": name})
        return web.Response(status=204)
    if body.keys() != ["policies"]:
        raise invalid_request()
    rules = body.record("policies")
    if sorted(rules.keys()) != sorted(POLICY_KEYS):
        raise invalid_request()
    new = {key: rules.flag(key) for key in POLICY_KEYS}
    old = json.loads(space["policies"])
    with state.transaction():
        state.run("UPDATE space_details SET policies = ? WHERE id = ?", json.dumps(new),
                  space["id"])
        for key in POLICY_KEYS:
            if bool(old.get(key, False)) != new[key]:
                log_event(state, space["id"], caller_id, "policy.changed", "space",
                          uuid_text(space["id"]), {"policy": key, "enabled": new[key]})
    return web.Response(status=204)


def _drop_space(state, space_id):
    state.run("DELETE FROM space_details WHERE id = ?", space_id)
    state.run("DELETE FROM space_extras WHERE space_id = ?", space_id)
    state.run("DELETE FROM space_roles WHERE space_id = ?", space_id)
    state.run("DELETE FROM space_invitations WHERE space_id = ?", space_id)


@routes.delete("/v1/spaces/{space_id}")
async def delete_space(request):
    """The owner, freshly re-authenticated, deletes the space."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    if _membership(state, space["id"], caller_id)["role"] != "owner":
        raise ApiFailure(403, "forbidden")
    state.require_reauth(session)
    with state.transaction():
        log_event(state, space["id"], caller_id, "space.deleted", "space", uuid_text(space["id"]))
        _drop_space(state, space["id"])
    return web.Response(status=204)


def _member_of_path(state, space_id, request):
    member_id = uuid_bytes(request.match_info["user_id"])
    member = member_id and state.one(
        "SELECT * FROM space_roles WHERE space_id = ? AND account_id = ?", space_id, member_id)
    if not member:
        raise ApiFailure(404, "not_found")
    return member_id, member


def _owner_count(state, space_id):
    return state.one("SELECT count(*) AS n FROM space_roles WHERE space_id = ? AND role = "
                     "'owner'", space_id)["n"]


def _space_key_grant(state, space, caller_id, member_id, key):
    """The caller's grant of the space's current key to the member's current identity."""
    if key.keys() != ["keyEpoch", "wrappedKey", "signature"]:
        raise invalid_request()
    if key.uint("keyEpoch", 64) != space["key_epoch"]:
        raise ApiFailure(409, "stale_key")
    wrapped = key.data("wrappedKey", at_least=48)
    signature = key.data("signature", length=64)
    epoch = _identity_epoch(state, member_id)
    if not verifies(_signer(state, caller_id),
                    org_key_grant_statement(space["id"], space["key_epoch"], member_id, epoch,
                                            wrapped, caller_id), signature):
        raise ApiFailure(400, "invalid_signature")
    return {"keyEpoch": space["key_epoch"], "granteeKeyEpoch": epoch,
            "wrappedKey": b64url(wrapped), "wrappedBy": uuid_text(caller_id),
            "signature": b64url(signature)}


@routes.put("/v1/spaces/{space_id}/members/{user_id}")
async def put_member(request):
    """A member's role. The roles that hold the space key (admin, owner) are reached with "key",
    the member's grant of the current key, and left with "rotation", the space's next key for
    exactly the other holders; the unchanged role with "key" only gives the key. A change that
    makes an admin or owner, or changes an owner's role, needs a fresh re-authentication."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    caller = _managing(state, space, caller_id)
    member_id, member = _member_of_path(state, space["id"], request)
    body = await read_body(request)
    keys = body.keys()
    if not keys or keys[0] != "role" or keys[1:] not in ([], ["key"], ["rotation"]):
        raise invalid_request()
    role = body.text("role")
    if role not in ("member", "admin", "owner"):
        raise invalid_request()
    old = member["role"]
    held, holds = old in MANAGING_ROLES, role in MANAGING_ROLES
    if role != old and "owner" in (role, old) and caller["role"] != "owner":
        raise ApiFailure(403, "forbidden")
    if role != old and (holds or old == "owner"):
        state.require_reauth(session)
    if old == "owner" and role != "owner" and _owner_count(state, space["id"]) == 1:
        raise ApiFailure(409, "last_owner")
    grant, store_rotation = None, None
    if "key" in keys:
        if not holds and role != old:
            raise invalid_request()
        if held and role != old:
            raise invalid_request()
        grant = _space_key_grant(state, space, caller_id, member_id, body.record("key"))
    elif holds and not held:
        raise invalid_request()
    if held and not holds:
        if "rotation" not in keys:
            raise ApiFailure(409, "rotation_required")
        _, store_rotation = check_space_rotation(state, space, caller_id, body.record("rotation"),
                                                 space_keepers(state, space["id"]) - {member_id})
    elif "rotation" in keys:
        raise invalid_request()
    with state.transaction():
        if store_rotation:
            store_rotation()
            log_event(state, space["id"], caller_id, "space.key_rotated", "space",
                      uuid_text(space["id"]))
        if role != old:
            state.run("UPDATE space_roles SET role = ? WHERE space_id = ? AND account_id = ?",
                      role, space["id"], member_id)
            log_event(state, space["id"], caller_id, "member.role_changed", "user",
                      uuid_text(member_id), {"from": old, "to": role})
        if grant is not None:
            state.run("UPDATE space_roles SET grant_json = ?, needs_space_key = 0 "
                      "WHERE space_id = ? AND account_id = ?", json.dumps(grant), space["id"],
                      member_id)
            log_event(state, space["id"], caller_id, "member.key_given", "user",
                      uuid_text(member_id))
    return web.Response(status=204)


def _member_ids(group):
    return [uuid_bytes(entry["userId"]) for entry in group.get("members", [])]


def _reached_items(state, account_id):
    return [row["id"] for row in state.all("SELECT id FROM items ORDER BY rowid")
            if grantees.reaching_grant(state, row["id"], account_id) is not None]


def _take_out(state, space_id, member_id):
    """Drops a person's own grants on the items of a space they left or were removed from; the
    space keeps its items."""
    granted = [row["item_id"] for row in state.all(
        "SELECT item_id FROM item_grants WHERE grantee_type = 'user' AND grantee_id = ? AND "
        "item_id IN (SELECT id FROM items WHERE owner_type = 'space' AND owner_id = ?) "
        "ORDER BY rowid", member_id, space_id)]
    for item_id in granted:
        state.run("DELETE FROM item_grants WHERE item_id = ? AND grantee_type = 'user' AND "
                  "grantee_id = ?", item_id, member_id)
        grantees.forget_membership_grants(state, item_id, member_id)
        changes.log_item(state, item_id)


def _log_lost(state, member_id, before):
    """Lists to the person, as removed, each item of `before` they no longer reach."""
    for item_id in before:
        if grantees.reaching_grant(state, item_id, member_id) is None:
            changes.log_removed(state, item_id, member_id)


@routes.delete("/v1/spaces/{space_id}/members/{user_id}")
async def remove_member(request):
    """Leaving: the caller itself, with no body, never the last owner. Removing another person:
    an admin or owner sends the new keys of every ordinary group of the person and, when the
    person held the space key, the space's next key; nobody removed is granted any of them."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    caller = _membership(state, space["id"], caller_id)
    member_id, member = _member_of_path(state, space["id"], request)
    if member_id != caller_id:
        return await _remove_other(request, state, space, caller, member_id, member)
    if await request.read():
        raise invalid_request()
    if member["role"] == "owner" and _owner_count(state, space["id"]) == 1:
        raise ApiFailure(409, "last_owner")
    extras = state.one("SELECT * FROM space_extras WHERE space_id = ?", space["id"])
    groups = json.loads(extras["groups_json"]) if extras else []
    everyone = json.loads(extras["everyone_json"]) if extras and extras["everyone_json"] else None
    before = _reached_items(state, caller_id)
    with state.transaction():
        # The keys the person held are still theirs: each group they leave owes a next key, and
        # so does the space when they held its key.
        for group in groups + ([everyone] if everyone else []):
            if caller_id in _member_ids(group):
                group["members"] = [m for m in group["members"]
                                    if uuid_bytes(m["userId"]) != caller_id]
                group["rotationPending"] = True
            state.run("DELETE FROM group_grants WHERE group_id = ? AND account_id = ?",
                      uuid_bytes(group["id"]), caller_id)
        if extras:
            state.run("UPDATE space_extras SET groups_json = ?, everyone_json = ? "
                      "WHERE space_id = ?", json.dumps(groups),
                      json.dumps(everyone) if everyone else None, space["id"])
        if member["role"] in MANAGING_ROLES:
            state.run("UPDATE space_details SET rotation_pending = 1 WHERE id = ?", space["id"])
        state.run("DELETE FROM space_roles WHERE space_id = ? AND account_id = ?", space["id"],
                  caller_id)
        _take_out(state, space["id"], caller_id)
        _log_lost(state, caller_id, before)
        log_event(state, space["id"], caller_id, "member.left", "user", uuid_text(caller_id))
    return web.Response(status=204)


async def _remove_other(request, state, space, caller, member_id, member):
    caller_id = caller["account_id"]
    if caller["role"] not in MANAGING_ROLES:
        raise ApiFailure(403, "forbidden")
    if member["role"] == "owner" and caller["role"] != "owner":
        raise ApiFailure(403, "forbidden")
    body = await read_body(request)
    if body.keys() not in (["groupRotations"], ["groupRotations", "spaceRotation"]):
        raise invalid_request()
    if (member["role"] in MANAGING_ROLES) != ("spaceRotation" in body.keys()):
        raise ApiFailure(409, "rotation_required")
    extras = state.one("SELECT * FROM space_extras WHERE space_id = ?", space["id"])
    groups = json.loads(extras["groups_json"]) if extras else []
    everyone = json.loads(extras["everyone_json"]) if extras and extras["everyone_json"] else None
    circles = {uuid_bytes(g["id"]): g for g in groups + ([everyone] if everyone else [])}
    rotations = {}
    for rotation in body.records("groupRotations"):
        group_id = rotation.id("groupId")
        group = circles.get(group_id)
        if group is None or group_id in rotations or member_id not in _member_ids(group):
            raise invalid_request()
        rotations[group_id] = rotation
    if not {uuid_bytes(g["id"]) for g in groups if member_id in _member_ids(g)} <= rotations.keys():
        raise ApiFailure(409, "rotation_required")
    space_epoch, store_space = space["key_epoch"], None
    if "spaceRotation" in body.keys():
        space_epoch, store_space = check_space_rotation(
            state, space, caller_id, body.record("spaceRotation"),
            space_keepers(state, space["id"]) - {member_id}, covered=set(rotations))
    stores = [check_group_rotation(state, caller_id, group_id, circles[group_id], space["id"],
                                   space_epoch, rotation,
                                   [m for m in _member_ids(circles[group_id]) if m != member_id])
              for group_id, rotation in rotations.items()]
    before = _reached_items(state, member_id)
    with state.transaction():
        if store_space:
            store_space()
        for store in stores:
            store()
        for group_id, group in circles.items():
            if group_id in rotations or member_id not in _member_ids(group):
                continue
            # Only the everyone group can be left unrotated: its next key is still owed.
            group["members"] = [m for m in group["members"]
                                if uuid_bytes(m["userId"]) != member_id]
            group["rotationPending"] = True
        for group_id in circles:
            state.run("DELETE FROM group_grants WHERE group_id = ? AND account_id = ?", group_id,
                      member_id)
        if extras:
            state.run("UPDATE space_extras SET groups_json = ?, everyone_json = ? "
                      "WHERE space_id = ?", json.dumps(groups),
                      json.dumps(everyone) if everyone else None, space["id"])
        state.run("DELETE FROM space_roles WHERE space_id = ? AND account_id = ?", space["id"],
                  member_id)
        _take_out(state, space["id"], member_id)
        _log_lost(state, member_id, before)
        log_event(state, space["id"], caller_id, "member.removed", "user", uuid_text(member_id),
                  {"role": member["role"]})
    return web.Response(status=204)


@routes.delete("/v1/groups/{group_id}/members/{user_id}")
async def remove_group_member(request):
    """A person out of an ordinary group, with the group's next key for exactly the others."""
    state = state_of(request)
    session = state.session_of(request)
    group_id, group, groups, everyone, space_id = _group_of_path(state, request)
    caller_id = _group_keeper(state, session, group, space_id)
    if everyone is not None and group is everyone:
        raise ApiFailure(403, "forbidden")
    member_id = uuid_bytes(request.match_info["user_id"])
    if member_id is None or member_id not in _member_ids(group):
        raise ApiFailure(404, "not_found")
    space = state.one("SELECT * FROM space_details WHERE id = ?", space_id)
    body = await read_body(request)
    store = check_group_rotation(state, caller_id, group_id, group, space_id, space["key_epoch"],
                                 body, [m for m in _member_ids(group) if m != member_id])
    with state.transaction():
        store()
        state.run("UPDATE space_extras SET groups_json = ?, everyone_json = ? WHERE space_id = ?",
                  json.dumps(groups), json.dumps(everyone) if everyone else None, space_id)
        log_event(state, space_id, caller_id, "group.member_removed", "user",
                  uuid_text(member_id), {"group": uuid_text(group_id)})
    return web.Response(status=204)


def _space_people(state, space_id):
    members = state.one("SELECT count(*) AS n FROM space_roles WHERE space_id = ?",
                        space_id)["n"]
    invited = state.one("SELECT count(*) AS n FROM space_invitations WHERE space_id = ?",
                        space_id)["n"]
    return members + invited


@routes.post("/v1/spaces/{space_id}/invitations")
async def invite(request):
    """A signed invitation at the current space key epoch; "everyone" only for an address that
    has an account, checked as the group key grant to that account."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    _managing(state, space, caller_id)
    body = await read_body(request)
    keys = body.keys()
    if keys not in (["id", "email", "role", "spaceKeyEpoch", "signature"],
                    ["id", "email", "role", "spaceKeyEpoch", "signature", "everyone"]):
        raise invalid_request()
    invitation_id = body.id("id")
    # The same signed invitation sent again is one invitation, not a second place in the space.
    if state.one("SELECT 1 FROM space_invitations WHERE id = ?", invitation_id):
        raise ApiFailure(409, "invitation_exists")
    email = body.text("email")
    role = body.text("role")
    if role not in ("member", "admin"):
        raise invalid_request()
    if body.uint("spaceKeyEpoch", 64) != space["key_epoch"]:
        raise ApiFailure(409, "stale_key")
    signature = body.data("signature", length=64)
    statement = org_invitation_statement(invitation_id, space["id"], space["key_epoch"],
                                         space["public_key"], email, role, caller_id)
    if not verifies(_signer(state, caller_id), statement, signature):
        raise ApiFailure(400, "invalid_signature")
    everyone = None
    if "everyone" in keys:
        invitee = state.one("SELECT id, identity_epoch FROM accounts WHERE lower(email) = ?",
                            email.lower())
        extras = state.one("SELECT everyone_json FROM space_extras WHERE space_id = ?",
                           space["id"])
        if invitee is None or not extras["everyone_json"]:
            raise invalid_request()
        group = json.loads(extras["everyone_json"])
        grant = body.record("everyone")
        if grant.keys() != ["keyEpoch", "granteeKeyEpoch", "wrappedKey", "signature"]:
            raise invalid_request()
        if (grant.uint("keyEpoch", 64) != group["keyEpoch"]
                or grant.uint("granteeKeyEpoch", 64) != invitee["identity_epoch"]):
            raise ApiFailure(409, "stale_key")
        wrapped = grant.data("wrappedKey", at_least=48)
        if not verifies(_signer(state, caller_id), team_key_grant_statement(
                uuid_bytes(group["id"]), group["keyEpoch"], "user", invitee["id"],
                invitee["identity_epoch"], wrapped, caller_id),
                grant.data("signature", length=64)):
            raise ApiFailure(400, "invalid_signature")
        everyone = {"keyEpoch": group["keyEpoch"], "granteeKeyEpoch": invitee["identity_epoch"],
                    "wrappedKey": b64url(wrapped), "wrappedBy": uuid_text(caller_id),
                    "signature": b64url(grant.data("signature"))}
    if space["plan"] == "family" and _space_people(state, space["id"]) >= FAMILY_LIMIT:
        raise ApiFailure(409, "family_full")
    _ensure_schema(state)
    with state.transaction():
        state.run("INSERT INTO space_invitations (id, email, role, space_id, space_name, "
                  "space_key_epoch, space_public_key, invited_by, signature, expires_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", invitation_id, email, role,
                  space["id"], space["name"], space["key_epoch"], space["public_key"], caller_id,
                  signature, rfc3339(state.now() + INVITATION_SECONDS))
        if everyone is not None:
            state.run("INSERT OR REPLACE INTO invitation_grants VALUES (?, ?)", invitation_id,
                      json.dumps(everyone))
        log_event(state, space["id"], caller_id, "invitation.created", "invitation",
                  uuid_text(invitation_id), {"email": email, "role": role})
    return web.Response(status=204)


def _invitation_of_path(state, request, space_id=None):
    invitation_id = uuid_bytes(request.match_info["invitation_id"])
    row = invitation_id and state.one("SELECT * FROM space_invitations WHERE id = ?",
                                      invitation_id)
    if not row or (space_id is not None and row["space_id"] != space_id):
        raise ApiFailure(404, "not_found")
    return row


@routes.delete("/v1/spaces/{space_id}/invitations/{invitation_id}")
async def cancel_invitation(request):
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    _managing(state, space, caller_id)
    row = _invitation_of_path(state, request, space["id"])
    with state.transaction():
        state.run("DELETE FROM space_invitations WHERE id = ?", row["id"])
        log_event(state, space["id"], caller_id, "invitation.revoked", "invitation",
                  uuid_text(row["id"]))
    return web.Response(status=204)


async def _answer(request, accept):
    state = state_of(request)
    session = state.session_of(request)
    caller_id = session["account_id"]
    row = _invitation_of_path(state, request)
    account = state.one("SELECT email FROM accounts WHERE id = ?", caller_id)
    if row["email"].casefold() != account["email"].casefold():
        raise ApiFailure(404, "not_found")
    body = await read_body(request)
    if body.keys():
        raise invalid_request()
    if row["expires_at"] <= rfc3339(state.now()):
        raise ApiFailure(409, "expired")
    space = state.one("SELECT * FROM space_details WHERE id = ?", row["space_id"])
    if space is None:
        raise ApiFailure(404, "not_found")
    if accept and state.one("SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?",
                            space["id"], caller_id):
        raise ApiFailure(409, "already_member")
    if accept and space["plan"] == "family" and state.one(
            "SELECT count(*) AS n FROM space_roles WHERE space_id = ?",
            space["id"])["n"] >= FAMILY_LIMIT:
        raise ApiFailure(409, "family_full")
    _ensure_schema(state)
    grant = state.one("SELECT everyone_json FROM invitation_grants WHERE id = ?", row["id"])
    with state.transaction():
        state.run("DELETE FROM space_invitations WHERE id = ?", row["id"])
        state.run("DELETE FROM invitation_grants WHERE id = ?", row["id"])
        if not accept:
            log_event(state, space["id"], caller_id, "invitation.declined", "invitation",
                      uuid_text(row["id"]))
            return web.Response(status=204)
        position = state.one("SELECT coalesce(max(position), -1) + 1 AS n FROM space_roles "
                             "WHERE space_id = ?", space["id"])["n"]
        state.run("INSERT INTO space_roles VALUES (?, ?, ?, ?, ?, ?, ?)", space["id"], caller_id,
                  position, row["role"], 0, 1 if row["role"] == "admin" else 0, None)
        extras = state.one("SELECT everyone_json FROM space_extras WHERE space_id = ?",
                           space["id"])
        if grant is not None and extras and extras["everyone_json"]:
            everyone = json.loads(extras["everyone_json"])
            everyone["members"].append({"userId": uuid_text(caller_id), "role": "member",
                                        "current": True})
            state.run("UPDATE space_extras SET everyone_json = ? WHERE space_id = ?",
                      json.dumps(everyone), space["id"])
            state.run("INSERT OR REPLACE INTO group_grants VALUES (?, ?, ?)",
                      uuid_bytes(everyone["id"]), caller_id, grant["everyone_json"])
        log_event(state, space["id"], caller_id, "invitation.accepted", "user", uuid_text(caller_id),
                  {"role": row["role"]})
    return web.Response(status=204)


@routes.post("/v1/invitations/{invitation_id}/accept")
async def accept(request):
    return await _answer(request, True)


@routes.post("/v1/invitations/{invitation_id}/decline")
async def decline(request):
    return await _answer(request, False)


def _cursor_position(text):
    try:
        decoded = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)).decode("ascii")
    except (ValueError, UnicodeDecodeError):
        raise invalid_request() from None
    if not decoded.startswith("before:") or not decoded[7:].isdigit():
        raise invalid_request()
    return int(decoded[7:])


@routes.get("/v1/spaces/{space_id}/audit")
async def audit(request):
    """Newest first, a page at a time, filtered by actor, target, category and dates."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    _managing(state, space, session["account_id"])
    _ensure_schema(state)
    query = request.query
    sql = "SELECT * FROM space_activity WHERE space_id = ?"
    args = [space["id"]]
    if "actor" in query:
        actor = uuid_bytes(query["actor"])
        if actor is None:
            raise invalid_request()
        sql += " AND actor_id = ?"
        args.append(actor)
    if "target" in query:
        sql += " AND target_id = ?"
        args.append(query["target"])
    if "category" in query:
        sql += " AND substr(action, 1, instr(action, '.') - 1) = ?"
        args.append(query["category"])
    if "from" in query:
        sql += " AND created_at >= ?"
        args.append(query["from"])
    if "to" in query:
        sql += " AND created_at <= ?"
        args.append(query["to"])
    if "cursor" in query:
        sql += " AND position < ?"
        args.append(_cursor_position(query["cursor"]))
    size = getattr(state, "audit_page_size", DEFAULT_AUDIT_PAGE)
    rows = state.all(sql + " ORDER BY position DESC LIMIT ?", *args, size + 1)
    events = [{"id": uuid_text(row["id"]),
               "actorId": uuid_text(row["actor_id"]) if row["actor_id"] else None,
               "action": row["action"], "targetType": row["target_type"],
               "targetId": row["target_id"], "createdAt": row["created_at"],
               "details": json.loads(row["details"]) if row["details"] else None}
              for row in rows[:size]]
    following = None
    if len(rows) > size:
        following = base64.urlsafe_b64encode(
            f"before:{rows[size - 1]['position']}".encode()).decode().rstrip("=")
    return answer({"events": events, "next": following})


@test_routes.post("/_test/audit")
async def audit_controls(request):
    """{"pageSize": n} sets the activity log's page size."""
    body = await read_body(request)
    size = body.uint("pageSize", 16)
    if size == 0:
        raise invalid_request()
    state_of(request).audit_page_size = size
    return web.Response(status=204)


@test_routes.get("/_test/space-activity/{space_id}")
async def activity(request):
    """{"actions": [action…]}: the space's events, oldest first."""
    state = state_of(request)
    _ensure_schema(state)
    space_id = uuid_bytes(request.match_info["space_id"])
    return answer({"actions": [row["action"] for row in state.all(
        "SELECT action FROM space_activity WHERE space_id = ? ORDER BY position", space_id)]})


@test_routes.post("/_test/space-activity/{space_id}")
async def add_activity(request):
    """{"events": [{actorId?, action, targetType?, targetId?, createdAt, details?}]} appends
    events to a space's log as given, times and details unchecked, so that a client meets any
    kind, any day and text that is not a time."""
    state = state_of(request)
    space_id = uuid_bytes(request.match_info["space_id"])
    events = (await read_object(request)).get("events")
    if not space_id or not isinstance(events, list):
        raise invalid_request()
    rows = []
    for event in events:
        if not isinstance(event, dict) or not isinstance(event.get("action"), str) or \
                not isinstance(event.get("createdAt"), str):
            raise invalid_request()
        actor = event.get("actorId")
        actor_id = uuid_bytes(actor) if isinstance(actor, str) else None
        if actor is not None and actor_id is None:
            raise invalid_request()
        texts = [event.get(key) for key in ("targetType", "targetId")]
        if any(text is not None and not isinstance(text, str) for text in texts):
            raise invalid_request()
        rows.append((actor_id, event["action"], texts[0], texts[1], event.get("details"),
                     event["createdAt"]))
    with state.transaction():
        for actor_id, action, target_type, target_id, details, created_at in rows:
            log_event(state, space_id, actor_id, action, target_type, target_id, details,
                      created_at)
    return web.Response(status=204)


@routes.put("/v1/spaces/{space_id}/members/{user_id}/confirmation")
async def confirm_member(request):
    """{"identityEpoch"} equal to the member's current one marks the member confirmed."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    _managing(state, space, caller_id)
    member_id = uuid_bytes(request.match_info["user_id"])
    if not member_id or not state.one(
            "SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?", space["id"],
            member_id):
        raise ApiFailure(404, "not_found")
    body = await read_body(request)
    if body.keys() != ["identityEpoch"]:
        raise invalid_request()
    if body.uint("identityEpoch", 64) != _identity_epoch(state, member_id):
        raise ApiFailure(409, "stale_identity")
    with state.transaction():
        state.run("UPDATE space_roles SET confirmed = 1 WHERE space_id = ? AND account_id = ?",
                  space["id"], member_id)
        log_event(state, space["id"], caller_id, "member.confirmed", "user", uuid_text(member_id))
    return web.Response(status=204)


@routes.delete("/v1/spaces/{space_id}/outside/{user_id}")
async def remove_outside_person(request):
    """A non-member's grants on the space's items go."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    _managing(state, space, caller_id)
    user_id = uuid_bytes(request.match_info["user_id"])
    member = user_id and state.one(
        "SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?", space["id"], user_id)
    held = [] if not user_id or member else state.all(
        "SELECT g.item_id FROM item_grants g JOIN items i ON i.id = g.item_id "
        "WHERE i.owner_type = 'space' AND i.owner_id = ? AND g.grantee_type = 'user' "
        "AND g.grantee_id = ?", space["id"], user_id)
    if not held:
        raise ApiFailure(404, "not_found")
    with state.transaction():
        for row in held:
            state.run("DELETE FROM item_grants WHERE item_id = ? AND grantee_type = 'user' AND "
                      "grantee_id = ?", row["item_id"], user_id)
            changes.log_removed(state, row["item_id"], user_id)
        log_event(state, space["id"], caller_id, "outside.removed", "user", uuid_text(user_id),
                  {"items": len(held)})
    return web.Response(status=204)


def _group_in_space(state, request):
    """The space and its group of the path, from the groups the space lists."""
    group_id = request.match_info["group_id"]
    for extras in state.all("SELECT * FROM space_extras"):
        groups = json.loads(extras["groups_json"])
        for position, group in enumerate(groups):
            if group["id"] == group_id:
                return extras["space_id"], groups, position, False
        if extras["everyone_json"] and json.loads(extras["everyone_json"])["id"] == group_id:
            return extras["space_id"], groups, None, True
    raise ApiFailure(404, "not_found")


def _may_manage_group(state, space_id, groups, position, caller_id):
    member = state.one("SELECT role FROM space_roles WHERE space_id = ? AND account_id = ?",
                       space_id, caller_id)
    if member and member["role"] in MANAGING_ROLES:
        return
    if position is not None and any(
            entry["userId"] == uuid_text(caller_id) and entry["role"] == "manager"
            for entry in groups[position].get("members", [])):
        return
    raise ApiFailure(403, "forbidden")


@routes.patch("/v1/groups/{group_id}")
async def rename_group(request):
    state = state_of(request)
    session = state.session_of(request)
    caller_id = session["account_id"]
    space_id, groups, position, everyone = _group_in_space(state, request)
    _may_manage_group(state, space_id, groups, position, caller_id)
    if everyone:
        raise ApiFailure(403, "forbidden")
    body = await read_body(request)
    if body.keys() != ["name"]:
        raise invalid_request()
    name = body.text("name")
    groups[position]["name"] = name
    with state.transaction():
        state.run("UPDATE space_extras SET groups_json = ? WHERE space_id = ?",
                  json.dumps(groups), space_id)
        log_event(state, space_id, caller_id, "group.renamed", "group", groups[position]["id"],
                  {"name": name})
    return web.Response(status=204)


@routes.delete("/v1/groups/{group_id}")
async def delete_group(request):
    state = state_of(request)
    session = state.session_of(request)
    caller_id = session["account_id"]
    space_id, groups, position, everyone = _group_in_space(state, request)
    _may_manage_group(state, space_id, groups, position, caller_id)
    if everyone:
        raise ApiFailure(403, "forbidden")
    removed = groups.pop(position)
    with state.transaction():
        state.run("UPDATE space_extras SET groups_json = ? WHERE space_id = ?",
                  json.dumps(groups), space_id)
        state.run("DELETE FROM group_grants WHERE group_id = ?", uuid_bytes(removed["id"]))
        log_event(state, space_id, caller_id, "group.deleted", "group", removed["id"])
    return web.Response(status=204)


@routes.get("/v1/spaces/{space_id}/members/{user_id}/items")
async def member_items(request):
    """The space items a member holds directly, with the permission and whether current."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    _managing(state, space, session["account_id"])
    user_id = uuid_bytes(request.match_info["user_id"])
    if user_id is None:
        raise ApiFailure(404, "not_found")
    items = [{"itemId": uuid_text(row["item_id"]), "permission": row["permission"],
              "current": row["item_key_epoch"] == row["key_epoch"], "via": {"type": "direct"}}
             for row in state.all(
                 "SELECT g.item_id, g.permission, g.item_key_epoch, i.key_epoch FROM item_grants g "
                 "JOIN items i ON i.id = g.item_id WHERE i.owner_type = 'space' AND "
                 "i.owner_id = ? AND g.grantee_type = 'user' AND g.grantee_id = ? "
                 "ORDER BY g.item_id", space["id"], user_id)]
    return answer({"items": items})


@routes.post("/v1/spaces/{space_id}/groups")
async def create_group(request):
    """A new group at key epoch 1, its key granted to the creator (its first member, a manager)
    and to the space at the space's current key epoch."""
    state = state_of(request)
    session = state.session_of(request)
    space = _space_of_path(state, request)
    caller_id = session["account_id"]
    _managing(state, space, caller_id)
    body = await read_body(request)
    if body.keys() != ["id", "name", "publicKey", "publicKeySignature", "key", "spaceKey"]:
        raise invalid_request()
    group_id = body.id("id")
    if group_id[6] >> 4 != 4 or group_id[8] >> 6 != 2:
        raise invalid_request()
    if state.one("SELECT 1 FROM group_keys WHERE group_id = ?", group_id):
        raise ApiFailure(409, "group_exists")
    name = _space_name(body)
    public_key = body.data("publicKey", length=32)
    signer = _signer(state, caller_id)
    if not verifies(signer, team_public_key_statement(group_id, 1, public_key),
                    body.data("publicKeySignature", length=64)):
        raise ApiFailure(400, "invalid_signature")
    own = body.record("key")
    space_grant = body.record("spaceKey")
    if (own.keys() != ["wrappedKey", "signature"]
            or space_grant.keys() != ["spaceKeyEpoch", "wrappedKey", "signature"]):
        raise invalid_request()
    if space_grant.uint("spaceKeyEpoch", 64) != space["key_epoch"]:
        raise ApiFailure(409, "stale_key")
    epoch = _identity_epoch(state, caller_id)
    own_wrapped = own.data("wrappedKey", at_least=48)
    space_wrapped = space_grant.data("wrappedKey", at_least=48)
    if not verifies(signer, team_key_grant_statement(group_id, 1, "user", caller_id, epoch,
                                                     own_wrapped, caller_id),
                    own.data("signature", length=64)):
        raise ApiFailure(400, "invalid_signature")
    if not verifies(signer, team_key_grant_statement(group_id, 1, "org", space["id"],
                                                     space["key_epoch"], space_wrapped,
                                                     caller_id),
                    space_grant.data("signature", length=64)):
        raise ApiFailure(400, "invalid_signature")
    extras = state.one("SELECT groups_json FROM space_extras WHERE space_id = ?", space["id"])
    groups = json.loads(extras["groups_json"])
    groups.append({"id": uuid_text(group_id), "name": name, "keyEpoch": 1,
                   "rotationPending": False,
                   "members": [{"userId": uuid_text(caller_id), "role": "manager",
                                "current": True}]})
    with state.transaction():
        state.run("UPDATE space_extras SET groups_json = ? WHERE space_id = ?", json.dumps(groups),
                  space["id"])
        state.run("INSERT INTO group_keys VALUES (?, ?, ?, ?, ?, ?)", group_id, space["id"],
                  public_key, body.data("publicKeySignature"), caller_id,
                  json.dumps({"keyEpoch": 1, "granteeKeyEpoch": space["key_epoch"],
                              "wrappedKey": b64url(space_wrapped),
                              "wrappedBy": uuid_text(caller_id),
                              "signature": b64url(space_grant.data("signature"))}))
        state.run("INSERT OR REPLACE INTO group_grants VALUES (?, ?, ?)", group_id, caller_id,
                  json.dumps({"keyEpoch": 1, "granteeKeyEpoch": epoch,
                              "wrappedKey": b64url(own_wrapped),
                              "wrappedBy": uuid_text(caller_id),
                              "signature": b64url(own.data("signature"))}))
        log_event(state, space["id"], caller_id, "group.created", "group", uuid_text(group_id),
                  {"name": name})
    return web.Response(status=204)
