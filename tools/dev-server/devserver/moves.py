"""Items moved between a personal vault and a space.

POST v1/items/{id}/move takes the caller's personal item into a space it belongs to: the item
keeps its key, its next version is owned by the space, the key is granted to the space at manage
and to the space's everyone group at view, and personal manage grants of people outside the space
come down to edit. POST v1/items/{id}/move-out takes a space's item to the caller's personal vault
or into another space under the next item key: every stored body is sealed again, and only the
grants in the body stay; whoever held the item through a grant that went has it "removed".

Every statement is checked against the caller's identity key over the statement built here.
"""

import json

from aiohttp import web

from . import changes, grantees, signals
from .item_push import append_history, check_signed, conflict_answer, pushed_item, read_conflict, \
    signing_key_of
from .items import GRANTEE_TYPES, PERMISSIONS, caller_grant, grants_of
from .requests import read_body
from .space_changes import item_event
from .state import state_of
from .statements import item_access_statement, item_version_statement, verifies
from .wire import ApiFailure, invalid_request, rfc3339, uuid_bytes

routes = web.RouteTableDef()

GRANT_MEMBERS = ("granteeKeyEpoch", "wrappedKey", "signature")


def _item_and_grant(state, request, caller_id):
    item_id = uuid_bytes(request.match_info["item_id"])
    item = item_id and state.one("SELECT * FROM items WHERE id = ?", item_id)
    grant = item and caller_grant(state, item_id, caller_id)
    if not grant:
        raise ApiFailure(404, "not_found")
    return item, grant


def _space_joined_by(state, space_id, caller_id):
    """The space, when the caller is one of its members; 403 otherwise. A move wraps the item's
    key for the space's public key and its everyone group, so the caller needs no space key:
    plain members hold none after they join or after a rotation."""
    space = state.one("SELECT * FROM space_details WHERE id = ?", space_id)
    member = space and state.one("SELECT 1 FROM space_roles WHERE space_id = ? AND "
                                 "account_id = ?", space_id, caller_id)
    if not member:
        raise ApiFailure(403, "forbidden")
    return space


def _everyone_of(state, space_id):
    """The space's everyone group as {"id", "keyEpoch"}, or None."""
    extras = state.one("SELECT everyone_json FROM space_extras WHERE space_id = ?", space_id)
    if extras is None or not extras["everyone_json"]:
        return None
    group = json.loads(extras["everyone_json"])
    return {"id": uuid_bytes(group["id"]), "keyEpoch": group["keyEpoch"]}


def _members(state, space_id):
    return {row["account_id"] for row in state.all(
        "SELECT account_id FROM space_roles WHERE space_id = ?", space_id)}


def _holders(state, item_id):
    """Every account that reaches the item: its user grantees and the members of its spaces."""
    held = set()
    for grant in grants_of(state, item_id):
        if grant["grantee_type"] == "user":
            held.add(grant["grantee_id"])
        elif grant["grantee_type"] == "space":
            held |= _members(state, grant["grantee_id"])
    return held


def _replace_grant(state, item_id, grantee_type, grantee_id, permission, item_key_epoch,
                   grantee_key_epoch, wrapped, granted_by, signature):
    state.run("INSERT INTO item_grants VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
              "ON CONFLICT (item_id, grantee_type, grantee_id) DO UPDATE SET "
              "permission = excluded.permission, item_key_epoch = excluded.item_key_epoch, "
              "grantee_key_epoch = excluded.grantee_key_epoch, "
              "wrapped_key = excluded.wrapped_key, granted_by = excluded.granted_by, "
              "signature = excluded.signature", item_id, grantee_type, grantee_id, permission,
              item_key_epoch, grantee_key_epoch, wrapped, granted_by, signature)


def _circle_grant(key, item, grantee_type, grantee_id, permission, key_epoch, caller_id, record):
    """A grant of the item's present key to a circle at `key_epoch`, checked."""
    if record.uint("granteeKeyEpoch", 64) != key_epoch:
        raise ApiFailure(409, "stale_key")
    wrapped = record.data("wrappedKey", at_least=33)
    signature = record.data("signature")
    check_signed(key, item_access_statement(item["id"], grantee_type, grantee_id, permission,
                                            item["key_epoch"], key_epoch, wrapped, caller_id),
                 signature)
    return (item["id"], grantee_type, grantee_id, permission, item["key_epoch"], key_epoch,
            wrapped, caller_id, signature)


def _edit_verifies(key, item_id, row, caller_id, signature):
    """An edit statement over the grant's existing wrapped key and epochs."""
    return len(signature) == 64 and verifies(
        key, item_access_statement(item_id, "user", row["grantee_id"], "edit",
                                   row["item_key_epoch"], row["grantee_key_epoch"],
                                   row["wrapped_key"], caller_id), signature)


@routes.post("/v1/items/{item_id}/move")
async def move_into_space(request):
    state = state_of(request)
    caller_id = state.session_of(request)["account_id"]
    item, grant = _item_and_grant(state, request, caller_id)
    item_id = item["id"]
    body = await read_body(request)
    if item["owner_type"] != "user" or item["owner_id"] != caller_id:
        raise ApiFailure(403, "forbidden")
    space_id = body.id("spaceId")
    space = _space_joined_by(state, space_id, caller_id)
    if body.uint("baseVersion", 63) != item["version"]:
        return conflict_answer(state, "version_conflict", item, grant)
    version = item["version"] + 1
    if body.uint("version", 63) != version:
        raise invalid_request()
    if body.uint("keyEpoch", 64) != item["key_epoch"]:
        return conflict_answer(state, "stale_key")
    key = signing_key_of(state, caller_id)
    ciphertext = body.data("ciphertext", at_least=24)
    signature = body.data("signature")
    check_signed(key, item_version_statement(item_id, "space", space_id, version,
                                             item["key_epoch"], caller_id, ciphertext), signature)
    new_grants = [_circle_grant(key, item, "space", space_id, "manage", space["key_epoch"],
                                caller_id, body.record("spaceAccess", *GRANT_MEMBERS))]
    everyone = _everyone_of(state, space_id)
    everyone_access = body.optional_record("everyoneAccess", *GRANT_MEMBERS)
    if (everyone is None) != (everyone_access is None):
        return conflict_answer(state, "stale_circles")
    if everyone is not None:
        new_grants.append(_circle_grant(key, item, "group", everyone["id"], "view",
                                        everyone["keyEpoch"], caller_id, everyone_access))

    members = _members(state, space_id)
    to_downgrade = {row["grantee_id"]: row for row in grants_of(state, item_id)
                    if row["grantee_type"] == "user" and row["permission"] == "manage"
                    and row["grantee_id"] not in members}
    downgrades = body.records("downgrades", "granteeId", "signature")
    named = [downgrade.id("granteeId") for downgrade in downgrades]
    if sorted(named) != sorted(to_downgrade):
        return conflict_answer(state, "access_changed")
    edits = []
    for grantee_id, downgrade in zip(named, downgrades):
        row = to_downgrade[grantee_id]
        edit_signature = downgrade.data("signature")
        if not _edit_verifies(key, item_id, row, caller_id, edit_signature):
            return conflict_answer(state, "access_changed")
        edits.append((caller_id, edit_signature, item_id, grantee_id))

    with state.transaction():
        # The versions kept so far were owned by the caller; they say so from now on.
        state.run("UPDATE item_versions SET owner_type = 'user', owner_id = ? WHERE item_id = ? "
                  "AND owner_type IS NULL", caller_id, item_id)
        append_history(state, item_id, "version", item["version"], item["key_epoch"],
                       item["ciphertext"], item["author_id"], None, item["signature"], "user",
                       caller_id)
        state.run("UPDATE items SET owner_type = 'space', owner_id = ?, version = ?, "
                  "ciphertext = ?, author_id = ?, signature = ?, updated_at = ? WHERE id = ?",
                  space_id, version, ciphertext, caller_id, signature, rfc3339(state.now()),
                  item_id)
        for values in new_grants:
            _replace_grant(state, *values)
        for values in edits:
            state.run("UPDATE item_grants SET permission = 'edit', granted_by = ?, signature = ? "
                      "WHERE item_id = ? AND grantee_type = 'user' AND grantee_id = ?", *values)
        changes.log_item(state, item_id)
        grantees.note_membership_grant(state, item_id, caller_id)
        item_event(state, "space", space_id, item_id, caller_id, "item.moved")
    signals.item_changed(request, item_id)
    return pushed_item(state, request, item_id, caller_id)


def _grantee_epoch(state, grantee_type, grantee_id, new_owner, everyone):
    """The key epoch a new grant must name, or None for a grantee the move cannot grant."""
    if grantee_type == "user":
        row = state.one("SELECT identity_epoch FROM accounts WHERE id = ?", grantee_id)
        return None if row is None else row["identity_epoch"]
    if grantee_type == "space" and new_owner == ("space", grantee_id):
        return state.one("SELECT key_epoch FROM space_details WHERE id = ?",
                         grantee_id)["key_epoch"]
    if grantee_type == "group" and everyone is not None and everyone["id"] == grantee_id:
        return everyone["keyEpoch"]
    return None


@routes.post("/v1/items/{item_id}/move-out")
async def move_out_of_space(request):
    state = state_of(request)
    caller_id = state.session_of(request)["account_id"]
    item, grant = _item_and_grant(state, request, caller_id)
    item_id = item["id"]
    body = await read_body(request)
    if item["owner_type"] != "space" or grant["permission"] != "manage":
        raise ApiFailure(403, "forbidden")
    space_id = body.optional_id("spaceId")
    everyone = None
    if space_id is not None:
        if space_id == item["owner_id"]:
            raise ApiFailure(403, "forbidden")
        _space_joined_by(state, space_id, caller_id)
        new_owner = ("space", space_id)
        everyone = _everyone_of(state, space_id)
    else:
        new_owner = ("user", caller_id)
    old_owner = (item["owner_type"], item["owner_id"])
    if body.uint("baseVersion", 63) != item["version"]:
        return conflict_answer(state, "version_conflict", item, grant)
    version = item["version"] + 1
    if body.uint("version", 63) != version:
        raise invalid_request()
    epoch = item["key_epoch"] + 1
    if body.uint("keyEpoch", 64) != epoch:
        return conflict_answer(state, "stale_key")
    history = state.all("SELECT * FROM item_versions WHERE item_id = ? ORDER BY position",
                        item_id)
    resealed = body.records("history")
    if sorted(sealed.id("id") for sealed in resealed) != sorted(row["id"] for row in history):
        return conflict_answer(state, "history_changed")

    key = signing_key_of(state, caller_id)
    ciphertext = body.data("ciphertext", at_least=24)
    signature = body.data("signature")
    check_signed(key, item_version_statement(item_id, *new_owner, version, epoch, caller_id,
                                             ciphertext), signature)
    conflict = read_conflict(state, body, {"id": item_id, "owner_type": new_owner[0],
                                           "owner_id": new_owner[1]}, caller_id, epoch)
    previous = body.record("previous", "ciphertext", "signature")
    previous_body = previous.data("ciphertext", at_least=24)
    previous_signature = previous.data("signature")
    check_signed(key, item_version_statement(item_id, *new_owner, item["version"], epoch,
                                             item["author_id"], previous_body),
                 previous_signature)

    new_grants, granted = [], set()
    for entry in body.records("access"):
        grantee = (entry.text("granteeType"), entry.id("granteeId"))
        permission = entry.text("permission")
        if grantee[0] not in GRANTEE_TYPES or permission not in PERMISSIONS or grantee in granted:
            raise invalid_request()
        grantee_epoch = _grantee_epoch(state, *grantee, new_owner, everyone)
        if grantee_epoch is None:
            return conflict_answer(state, "access_changed")
        if entry.uint("granteeKeyEpoch", 64) != grantee_epoch:
            return conflict_answer(state, "stale_key")
        wrapped = entry.data("wrappedKey", at_least=33)
        grant_signature = entry.data("signature")
        check_signed(key, item_access_statement(item_id, *grantee, permission, epoch,
                                                grantee_epoch, wrapped, caller_id),
                     grant_signature)
        granted.add(grantee)
        new_grants.append((item_id, *grantee, permission, epoch, grantee_epoch, wrapped,
                           caller_id, grant_signature))
    if not any(values[1:4] == (*new_owner, "manage") for values in new_grants):
        return conflict_answer(state, "access_changed")

    rows = {row["id"]: row for row in history}
    new_history = []
    for sealed in resealed:
        row = rows[sealed.id("id")]
        sealed_body = sealed.data("ciphertext", at_least=24)
        sealed_signature = sealed.data("signature")
        version_owner = ((row["owner_type"], row["owner_id"]) if row["owner_type"] is not None
                         else old_owner)
        if version_owner == old_owner:
            version_owner = new_owner
        check_signed(key, item_version_statement(item_id, *version_owner, row["version"], epoch,
                                                 row["author_id"], sealed_body,
                                                 conflict=row["kind"] == "conflict"),
                     sealed_signature)
        new_history.append((epoch, sealed_body, caller_id, sealed_signature, *version_owner,
                            item_id, row["position"]))

    with state.transaction():
        before = _holders(state, item_id)
        state.run("DELETE FROM item_grants WHERE item_id = ?", item_id)
        for values in new_grants:
            _replace_grant(state, *values)
        for values in new_history:
            state.run("UPDATE item_versions SET key_epoch = ?, ciphertext = ?, signed_by = ?, "
                      "signature = ?, owner_type = ?, owner_id = ? WHERE item_id = ? AND "
                      "position = ?", *values)
        append_history(state, item_id, "version", item["version"], epoch, previous_body,
                       item["author_id"], caller_id, previous_signature, *new_owner)
        if conflict is not None:
            append_history(state, item_id, *conflict, *new_owner)
        state.run("UPDATE items SET owner_type = ?, owner_id = ?, version = ?, key_epoch = ?, "
                  "ciphertext = ?, author_id = ?, signature = ?, updated_at = ?, "
                  "rekey_pending = 0 WHERE id = ?", *new_owner, version, epoch, ciphertext,
                  caller_id, signature, rfc3339(state.now()), item_id)
        after = {values[2] for values in new_grants if values[1] == "user"}
        for account_id in before - after:
            changes.log_removed(state, item_id, account_id)
        changes.log_item(state, item_id)
        grantees.forget_membership_grants(state, item_id)
        if new_owner[0] == "space" and caller_id in after:
            grantees.note_membership_grant(state, item_id, caller_id)
        item_event(state, *old_owner, item_id, caller_id, "item.moved_out")
        item_event(state, *new_owner, item_id, caller_id, "item.moved")
    signals.item_changed(request, item_id)
    return pushed_item(state, request, item_id, caller_id)
