"""Items pushed by their clients: a new item or the next version (PUT v1/items/{id}), and the
whole item sealed again under its next key (POST v1/items/{id}/rekey).

Every version, conflict copy, grant and history statement is checked against the caller's
identity key over the statement built here; a replaced version joins the item's history.
"""

import uuid

from aiohttp import web

from . import changes, grantees, signals
from .items import PERMISSIONS, caller_grant, grants_of, item_json
from .records import ITEM_RESPONSE, VERSION, Record, record_answer
from .requests import members_once, read_body
from .space_changes import item_event
from .state import state_of
from .statements import item_access_statement, item_version_statement, verifies
from .wire import ApiFailure, answer, b64url, invalid_request, rfc3339, uuid_bytes, uuid_text

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()

OWNED_MEMBERS = ("ownerAccess", "owner", "creatorAccess")


def conflict_answer(state, code, item=None, grant=None):
    body = {"error": code}
    if item is not None:
        body["item"] = item_json(state, item, grant)
    return answer(body, status=409)


def signing_key_of(state, account_id):
    return state.one("SELECT signing_public_key FROM accounts WHERE id = ?",
                     account_id)["signing_public_key"]


def check_signed(key, statement, signature):
    if len(signature) != 64 or not verifies(key, statement, signature):
        raise ApiFailure(400, "invalid_signature")


def read_grant(state, key, item_id, grantee_type, grantee_id, key_epoch, caller_id, body):
    """A new item's grant for one grantee, checked: "manage" at item key epoch 1."""
    grant = body.record(key, "granteeKeyEpoch", "wrappedKey", "signature")
    grantee_epoch = grant.uint("granteeKeyEpoch", 64)
    wrapped = grant.data("wrappedKey", at_least=33)
    signature = grant.data("signature")
    if grantee_epoch != key_epoch:
        raise ApiFailure(409, "stale_key")
    check_signed(signing_key_of(state, caller_id),
                 item_access_statement(item_id, grantee_type, grantee_id, "manage", 1,
                                       grantee_epoch, wrapped, caller_id), signature)
    return (item_id, grantee_type, grantee_id, "manage", 1, grantee_epoch, wrapped, caller_id,
            signature)


def read_conflict(state, body, item, caller_id, key_epoch):
    """The conflict copy of a push, checked, as its history values; None without one."""
    conflict = body.optional_record("conflict", "baseVersion", "ciphertext", "signature")
    if conflict is None:
        return None
    base = conflict.uint("baseVersion", 63)
    ciphertext = conflict.data("ciphertext", at_least=24)
    signature = conflict.data("signature")
    check_signed(signing_key_of(state, caller_id),
                 item_version_statement(item["id"], item["owner_type"], item["owner_id"], base,
                                        key_epoch, caller_id, ciphertext, conflict=True),
                 signature)
    return ("conflict", base, key_epoch, ciphertext, caller_id, caller_id, signature)


def append_history(state, item_id, kind, version, key_epoch, ciphertext, author_id, signed_by,
                   signature, owner_type=None, owner_id=None):
    position = state.one("SELECT COALESCE(MAX(position) + 1, 0) AS n FROM item_versions WHERE "
                         "item_id = ?", item_id)["n"]
    state.run("INSERT INTO item_versions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", item_id,
              position, uuid.uuid4().bytes, kind, version, key_epoch, ciphertext, author_id,
              signed_by, owner_type, owner_id, signature, rfc3339(state.now()))


def pushed_item(state, request, item_id, caller_id):
    item = state.one("SELECT * FROM items WHERE id = ?", item_id)
    return record_answer(request, Record(ITEM_RESPONSE, item=item_json(
        state, item, caller_grant(state, item_id, caller_id))))


def new_item(state, request, item_id, caller_id, body):
    existing = state.one("SELECT * FROM items WHERE id = ?", item_id)
    if existing is not None:
        grant = caller_grant(state, item_id, caller_id)
        return conflict_answer(state, "item_exists", existing if grant else None, grant)
    if body.uint("version", 63) != 1 or body.uint("keyEpoch", 64) != 1:
        raise invalid_request()
    ciphertext = body.data("ciphertext", at_least=24)
    signature = body.data("signature")
    owner = body.optional_record("owner", "type", "id")
    account = state.one("SELECT identity_epoch FROM accounts WHERE id = ?", caller_id)
    grants = []
    if owner is None:
        owner_type, owner_id = "user", caller_id
        if "creatorAccess" in body.keys():
            raise invalid_request()
        grants.append(read_grant(state, "ownerAccess", item_id, "user", caller_id,
                                 account["identity_epoch"], caller_id, body))
    else:
        owner_type, owner_id = owner.text("type"), owner.id("id")
        # Any member of the space may save a new item into it.
        space = state.one("SELECT key_epoch FROM space_details WHERE id = ?", owner_id)
        member = state.one("SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?",
                           owner_id, caller_id)
        if owner_type != "space" or space is None or member is None:
            raise ApiFailure(403, "forbidden")
        grants.append(read_grant(state, "ownerAccess", item_id, "space", owner_id,
                                 space["key_epoch"], caller_id, body))
        grants.append(read_grant(state, "creatorAccess", item_id, "user", caller_id,
                                 account["identity_epoch"], caller_id, body))
    check_signed(signing_key_of(state, caller_id),
                 item_version_statement(item_id, owner_type, owner_id, 1, 1, caller_id,
                                        ciphertext), signature)
    with state.transaction():
        state.run("INSERT INTO items VALUES (?, ?, ?, 1, 1, ?, ?, ?, ?, NULL, 0, NULL)", item_id,
                  owner_type, owner_id, ciphertext, caller_id, signature, rfc3339(state.now()))
        for grant in grants:
            state.run("INSERT INTO item_grants VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", *grant)
        changes.log_item(state, item_id)
        if owner_type == "space":
            grantees.note_membership_grant(state, item_id, caller_id)
        item_event(state, owner_type, owner_id, item_id, caller_id, "item.created")
    signals.item_changed(request, item_id)
    return pushed_item(state, request, item_id, caller_id)


def editable(state, item_id, caller_id):
    """The item and the caller's grant; 404 when the caller cannot see it, 403 below edit."""
    item = state.one("SELECT * FROM items WHERE id = ?", item_id)
    grant = item and caller_grant(state, item_id, caller_id)
    if not grant:
        raise ApiFailure(404, "not_found")
    if grant["permission"] not in ("edit", "manage"):
        raise ApiFailure(403, "forbidden")
    return item, grant


def next_version(state, item, grant, body):
    """baseVersion and version of a push to `item`: the answer to send instead, or None."""
    if body.uint("baseVersion", 63) != item["version"]:
        return conflict_answer(state, "version_conflict", item, grant)
    if body.uint("version", 63) != item["version"] + 1:
        raise invalid_request()
    if any(key in body.keys() for key in OWNED_MEMBERS):
        raise invalid_request()
    return None


@routes.put("/v1/items/{item_id}")
async def put_item(request):
    state = state_of(request)
    caller_id = state.session_of(request)["account_id"]
    item_id = uuid_bytes(request.match_info["item_id"])
    if item_id is None:
        raise ApiFailure(404, "not_found")
    body = await read_body(request)
    if body.uint("baseVersion", 63) == 0:
        return new_item(state, request, item_id, caller_id, body)
    item, grant = editable(state, item_id, caller_id)
    if item["rekey_pending"]:
        return conflict_answer(state, "rekey_required")
    refused = next_version(state, item, grant, body)
    if refused is not None:
        return refused
    if body.uint("keyEpoch", 64) != item["key_epoch"]:
        return conflict_answer(state, "stale_key")
    version = item["version"] + 1
    ciphertext = body.data("ciphertext", at_least=24)
    signature = body.data("signature")
    check_signed(signing_key_of(state, caller_id),
                 item_version_statement(item_id, item["owner_type"], item["owner_id"], version,
                                        item["key_epoch"], caller_id, ciphertext), signature)
    conflict = read_conflict(state, body, item, caller_id, item["key_epoch"])
    with state.transaction():
        append_history(state, item_id, "version", item["version"], item["key_epoch"],
                       item["ciphertext"], item["author_id"], None, item["signature"])
        if conflict is not None:
            append_history(state, item_id, *conflict)
        state.run("UPDATE items SET version = ?, ciphertext = ?, author_id = ?, signature = ?, "
                  "updated_at = ? WHERE id = ?", version, ciphertext, caller_id, signature,
                  rfc3339(state.now()), item_id)
        changes.log_item(state, item_id)
    signals.item_changed(request, item_id)
    return pushed_item(state, request, item_id, caller_id)


@routes.post("/v1/items/{item_id}/rekey")
async def rekey_item(request):
    state = state_of(request)
    caller_id = state.session_of(request)["account_id"]
    item_id = uuid_bytes(request.match_info["item_id"])
    if item_id is None:
        raise ApiFailure(404, "not_found")
    body = await read_body(request)
    item, grant = editable(state, item_id, caller_id)
    refused = next_version(state, item, grant, body)
    if refused is not None:
        return refused
    epoch = item["key_epoch"] + 1
    if body.uint("keyEpoch", 64) != epoch:
        return conflict_answer(state, "stale_key")
    key = signing_key_of(state, caller_id)
    owner = (item["owner_type"], item["owner_id"])

    grants = {(row["grantee_type"], row["grantee_id"]): row for row in grants_of(state, item_id)}
    access = []
    for entry in body.records("access"):
        grantee = (entry.text("granteeType"), entry.id("granteeId"))
        access.append((grantee, entry))
    if sorted(grantee for grantee, _ in access) != sorted(grants):
        return conflict_answer(state, "access_changed")
    history = state.all("SELECT * FROM item_versions WHERE item_id = ? ORDER BY position",
                        item_id)
    resealed = body.records("history")
    if sorted(version.id("id") for version in resealed) != sorted(row["id"] for row in history):
        return conflict_answer(state, "history_changed")

    version = item["version"] + 1
    ciphertext = body.data("ciphertext", at_least=24)
    signature = body.data("signature")
    check_signed(key, item_version_statement(item_id, *owner, version, epoch, caller_id,
                                             ciphertext), signature)
    conflict = read_conflict(state, body, item, caller_id, epoch)
    previous = body.record("previous", "ciphertext", "signature")
    previous_body = previous.data("ciphertext", at_least=24)
    previous_signature = previous.data("signature")
    check_signed(key, item_version_statement(item_id, *owner, item["version"], epoch,
                                             item["author_id"], previous_body),
                 previous_signature)
    new_grants = []
    for (grantee_type, grantee_id), entry in access:
        permission = entry.text("permission")
        if permission not in PERMISSIONS:
            raise invalid_request()
        grantee_epoch = entry.uint("granteeKeyEpoch", 64)
        wrapped = entry.data("wrappedKey", at_least=33)
        grant_signature = entry.data("signature")
        check_signed(key, item_access_statement(item_id, grantee_type, grantee_id, permission,
                                                epoch, grantee_epoch, wrapped, caller_id),
                     grant_signature)
        new_grants.append((permission, epoch, grantee_epoch, wrapped, caller_id, grant_signature,
                           item_id, grantee_type, grantee_id))
    rows = {row["id"]: row for row in history}
    new_history = []
    for sealed in resealed:
        row = rows[sealed.id("id")]
        sealed_body = sealed.data("ciphertext", at_least=24)
        sealed_signature = sealed.data("signature")
        version_owner = ((row["owner_type"], row["owner_id"]) if row["owner_type"] is not None
                         else owner)
        check_signed(key, item_version_statement(item_id, *version_owner, row["version"], epoch,
                                                 row["author_id"], sealed_body,
                                                 conflict=row["kind"] == "conflict"),
                     sealed_signature)
        new_history.append((epoch, sealed_body, caller_id, sealed_signature, item_id,
                            row["position"]))
    with state.transaction():
        for values in new_grants:
            state.run("UPDATE item_grants SET permission = ?, item_key_epoch = ?, "
                      "grantee_key_epoch = ?, wrapped_key = ?, granted_by = ?, signature = ? "
                      "WHERE item_id = ? AND grantee_type = ? AND grantee_id = ?", *values)
        for values in new_history:
            state.run("UPDATE item_versions SET key_epoch = ?, ciphertext = ?, signed_by = ?, "
                      "signature = ? WHERE item_id = ? AND position = ?", *values)
        append_history(state, item_id, "version", item["version"], epoch, previous_body,
                       item["author_id"], caller_id, previous_signature)
        if conflict is not None:
            append_history(state, item_id, *conflict)
        state.run("UPDATE items SET version = ?, key_epoch = ?, ciphertext = ?, author_id = ?, "
                  "signature = ?, updated_at = ?, rekey_pending = 0 WHERE id = ?", version, epoch,
                  ciphertext, caller_id, signature, rfc3339(state.now()), item_id)
        changes.log_item(state, item_id)
    signals.item_changed(request, item_id)
    return pushed_item(state, request, item_id, caller_id)


@test_routes.post("/_test/items/{item_id}/rekey-pending")
async def mark_rekey_pending(request):
    """Marks the item for re-keying, as the service does when a grantee loses access."""
    state = state_of(request)
    item_id = uuid_bytes(request.match_info["item_id"])
    if item_id is None or state.run("UPDATE items SET rekey_pending = 1 WHERE id = ?",
                                    item_id).rowcount != 1:
        raise ApiFailure(404, "not_found")
    return web.Response(status=204)


@test_routes.get("/_test/items/{item_id}/history")
async def raw_history(request):
    """The item's history as stored, in order, with the signer of each entry."""
    state = state_of(request)
    item_id = uuid_bytes(request.match_info["item_id"])
    if item_id is None:
        raise invalid_request()
    rows = state.all("SELECT * FROM item_versions WHERE item_id = ? ORDER BY position", item_id)
    return answer({"versions": [dict(Record(
        VERSION, id=uuid_text(row["id"]), kind=row["kind"], version=row["version"],
        keyEpoch=row["key_epoch"], ciphertext=b64url(row["ciphertext"]),
        authorId=uuid_text(row["author_id"]),
        signedBy=uuid_text(row["signed_by"]) if row["signed_by"] is not None else None,
        owner=None, signature=b64url(row["signature"]), createdAt=row["created_at"]))
        for row in rows]})


@test_routes.post("/_test/spaces")
async def place_space(request):
    """{"space": a circle record, "members": [{"id"}]}: a space and who belongs to it, kept in the
    tables a space made through the API is kept in, each member a confirmed "member" without the
    space's key."""
    state = state_of(request)
    body = await read_body(request)
    space = body.record("space")
    space_id = space.id("id")
    members = [member for _, member in members_once(body.records("members"), "id")]
    with state.transaction():
        state.run("DELETE FROM space_roles WHERE space_id = ?", space_id)
        state.run("INSERT OR REPLACE INTO space_details VALUES (?, ?, NULL, ?, ?, ?, ?, '{}', 0, 0)",
                  space_id, space.text("name"), space.uint("keyEpoch", 64),
                  space.data("publicKey"), space.data("publicKeySignature"),
                  space.id("signedBy"))
        state.run("INSERT OR IGNORE INTO space_extras VALUES (?, '[]', NULL, '[]')", space_id)
        for position, member in enumerate(members):
            state.run("INSERT INTO space_roles VALUES (?, ?, ?, 'member', 1, 0, NULL)", space_id,
                      member, position)
    return web.Response(status=204)
