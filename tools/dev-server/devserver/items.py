"""Items as the server keeps them: one item, its access list and grants, and its history.

Items, grants, circles and history are placed by the /_test/ controls (seed_controls.py); here
they are read, and grants are put and removed. A caller sees an item through its own user grant,
or through a grant to a group or space that reaches it (grantees.py).
"""

from aiohttp import web

from . import changes, grantees, keepings, signals
from .people import person_json
from .records import (ACCESS, ACCESS_LIST, CIRCLE_KEY, ENTRY, ITEM, ITEM_RESPONSE, OWNER,
                      OWNER_REF, VERSION, VERSIONS, Record, record_answer)
from .requests import read_body
from .space_changes import item_event
from .state import state_of
from .statements import item_access_statement, verifies
from .wire import ApiFailure, b64url, invalid_request, rfc3339, uuid_bytes, uuid_text

PERMISSIONS = ("view", "edit", "manage")
GRANTEE_TYPES = ("user", "group", "space")
GRANT_MEMBERS = ("permission", "itemKeyEpoch", "granteeKeyEpoch", "wrappedKey", "signature")

routes = web.RouteTableDef()


def caller_grant(state, item_id, caller_id):
    return grantees.reaching_grant(state, item_id, caller_id)


def visible_item(request, state):
    """The item of the path and the caller's own grant on it; 404 without such a grant."""
    session = state.session_of(request)
    item_id = uuid_bytes(request.match_info["item_id"])
    item = item_id and state.one("SELECT * FROM items WHERE id = ?", item_id)
    grant = item and caller_grant(state, item_id, session["account_id"])
    if not grant:
        raise ApiFailure(404, "not_found")
    return session, item, grant


def grants_of(state, item_id):
    return state.all("SELECT * FROM item_grants WHERE item_id = ? ORDER BY rowid", item_id)


def is_owner_grant(item, grant):
    owner_kind = "user" if item["owner_type"] == "user" else "space"
    return grant["grantee_type"] == owner_kind and grant["grantee_id"] == item["owner_id"]


def item_json(state, item, grant):
    """The item with `grant`, the one reaching the caller, as "access"."""
    count = state.one("SELECT COUNT(*) AS n FROM item_grants WHERE item_id = ?", item["id"])["n"]
    own = grant["grantee_type"] == "user"
    access = Record(ACCESS, granteeType=grant["grantee_type"],
                    granteeId=None if own else uuid_text(grant["grantee_id"]),
                    permission=grant["permission"],
                    itemKeyEpoch=grant["item_key_epoch"],
                    granteeKeyEpoch=grant["grantee_key_epoch"],
                    wrappedKey=b64url(grant["wrapped_key"]), grantedBy=uuid_text(grant["granted_by"]),
                    signature=b64url(grant["signature"]))
    return Record(ITEM, id=uuid_text(item["id"]),
                  owner=Record(OWNER, type=item["owner_type"], id=uuid_text(item["owner_id"]),
                               deleted=False),
                  version=item["version"], keyEpoch=item["key_epoch"],
                  ciphertext=b64url(item["ciphertext"]), authorId=uuid_text(item["author_id"]),
                  signature=b64url(item["signature"]), updatedAt=item["updated_at"],
                  deletedAt=item["deleted_at"], rekeyPending=bool(item["rekey_pending"]),
                  accessCount=count, level=item["level"], access=access)


def circle_key_json(row):
    return Record(CIRCLE_KEY, id=uuid_text(row["id"]), name=row["name"], keyEpoch=row["key_epoch"],
                  publicKey=b64url(row["public_key"]),
                  publicKeySignature=b64url(row["public_key_signature"]),
                  signedBy=uuid_text(row["signed_by"]), system=bool(row["system"]),
                  members=row["members"])


def access_list(state, item, grant):
    """Every grant, the people who hold or made user grants, the circles that hold grants."""
    entries, people, circles = [], [], {"group": [], "space": []}
    for row in grants_of(state, item["id"]):
        entries.append(Record(
            ENTRY, granteeType=row["grantee_type"], granteeId=uuid_text(row["grantee_id"]),
            permission=row["permission"], itemKeyEpoch=row["item_key_epoch"],
            granteeKeyEpoch=row["grantee_key_epoch"], wrappedKey=b64url(row["wrapped_key"]),
            grantedBy=uuid_text(row["granted_by"]), signature=b64url(row["signature"]),
            owner=is_owner_grant(item, row)))
        holders = [row["granted_by"]]
        if row["grantee_type"] == "user":
            holders.insert(0, row["grantee_id"])
        else:
            circle = grantees.circle(state, row["grantee_type"], row["grantee_id"])
            if circle is not None:
                circles[row["grantee_type"]].append(circle_key_json(circle))
        for person_id in holders:
            if person_id not in people and state.one("SELECT 1 FROM accounts WHERE id = ?",
                                                     person_id):
                people.append(person_id)
    return Record(ACCESS_LIST, item=item_json(state, item, grant), entries=entries,
                  people=[person_json(state, person_id) for person_id in people],
                  groups=circles["group"], spaces=circles["space"])


def grantee_key_epoch(state, grantee_type, grantee_id):
    """The current key epoch of a grantee, or None when the server does not know it."""
    if grantee_type == "user":
        row = state.one("SELECT identity_epoch AS epoch FROM accounts WHERE id = ?", grantee_id)
        return None if row is None else row["epoch"]
    circle = grantees.circle(state, grantee_type, grantee_id)
    return None if circle is None else circle["key_epoch"]


def grantee_of_path(request):
    grantee_type = request.match_info["grantee_type"]
    grantee_id = uuid_bytes(request.match_info["grantee_id"])
    if grantee_type not in GRANTEE_TYPES or grantee_id is None:
        raise ApiFailure(404, "not_found")
    return grantee_type, grantee_id


@routes.get("/v1/items/{item_id}")
async def get_item(request):
    state = state_of(request)
    _, item, grant = visible_item(request, state)
    return record_answer(request, Record(ITEM_RESPONSE, item=item_json(state, item, grant)))


@routes.get("/v1/items/{item_id}/access")
async def get_access(request):
    state = state_of(request)
    _, item, grant = visible_item(request, state)
    return record_answer(request, access_list(state, item, grant))


@routes.put("/v1/items/{item_id}/access/{grantee_type}/{grantee_id}")
async def put_grant(request):
    state = state_of(request)
    session, item, grant = visible_item(request, state)
    if grant["permission"] != "manage":
        raise ApiFailure(403, "forbidden")
    grantee_type, grantee_id = grantee_of_path(request)
    body = await read_body(request, *GRANT_MEMBERS)
    if body.keys() != list(GRANT_MEMBERS):
        raise invalid_request()
    permission = body.text("permission")
    if permission not in PERMISSIONS:
        raise invalid_request()
    item_key_epoch = body.uint("itemKeyEpoch", 64)
    key_epoch = body.uint("granteeKeyEpoch", 64)
    wrapped_key = body.data("wrappedKey", at_least=33)
    signature = body.data("signature")
    caller_id = session["account_id"]
    if grantee_type == "user" and grantee_id == caller_id:
        raise ApiFailure(400, "invalid_grantee")
    current_epoch = grantee_key_epoch(state, grantee_type, grantee_id)
    if current_epoch is None:
        raise ApiFailure(404, "not_found")
    if item_key_epoch != item["key_epoch"] or key_epoch != current_epoch:
        raise ApiFailure(409, "stale_key")
    identity = state.one("SELECT signing_public_key FROM accounts WHERE id = ?", caller_id)
    statement = item_access_statement(item["id"], grantee_type, grantee_id, permission,
                                      item_key_epoch, key_epoch, wrapped_key, caller_id)
    if len(signature) != 64 or not verifies(identity["signing_public_key"], statement, signature):
        raise ApiFailure(400, "invalid_signature")
    state.run("INSERT INTO item_grants VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
              "ON CONFLICT (item_id, grantee_type, grantee_id) DO UPDATE SET "
              "permission = excluded.permission, item_key_epoch = excluded.item_key_epoch, "
              "grantee_key_epoch = excluded.grantee_key_epoch, "
              "wrapped_key = excluded.wrapped_key, granted_by = excluded.granted_by, "
              "signature = excluded.signature", item["id"], grantee_type, grantee_id, permission,
              item_key_epoch, key_epoch, wrapped_key, caller_id, signature)
    if grantee_type == "user":
        keepings.retire_granted(state, item["id"], caller_id, grantee_id)
        # Given by someone, the grant no longer rests on the grantee's membership.
        grantees.forget_membership_grants(state, item["id"], grantee_id)
    changes.log_item(state, item["id"])
    item_event(state, item["owner_type"], item["owner_id"], item["id"], caller_id, "item.shared",
               {"granteeType": grantee_type, "granteeId": uuid_text(grantee_id),
                "permission": permission})
    signals.item_changed(request, item["id"])
    return record_answer(request, access_list(state, item, grant))


@routes.delete("/v1/items/{item_id}/access/{grantee_type}/{grantee_id}")
async def delete_grant(request):
    state = state_of(request)
    session, item, grant = visible_item(request, state)
    grantee_type, grantee_id = grantee_of_path(request)
    own = grantee_type == "user" and grantee_id == session["account_id"]
    if not state.one("SELECT 1 FROM item_grants WHERE item_id = ? AND grantee_type = ? AND "
                     "grantee_id = ?", item["id"], grantee_type, grantee_id):
        raise ApiFailure(404, "not_found")
    if grant["permission"] != "manage" and not own:
        raise ApiFailure(403, "forbidden")
    signals.item_changed(request, item["id"])  # before the grant goes: its holder hears too
    reached = grantees.holders(state, grantee_type, grantee_id)
    state.run("DELETE FROM item_grants WHERE item_id = ? AND grantee_type = ? AND grantee_id = ?",
              item["id"], grantee_type, grantee_id)
    if grantee_type == "user":
        grantees.forget_membership_grants(state, item["id"], grantee_id)
    # The pull lists the id as removed only to those no other grant still reaches.
    for account_id in reached:
        changes.log_removed(state, item["id"], account_id)
    changes.log_item(state, item["id"])
    item_event(state, item["owner_type"], item["owner_id"], item["id"], session["account_id"],
               *(("item.left",) if own else
                 ("item.unshared", {"granteeType": grantee_type,
                                    "granteeId": uuid_text(grantee_id)})))
    if own:
        return web.Response(status=204)
    return record_answer(request, access_list(state, item, grant))


@routes.get("/v1/items/{item_id}/versions")
async def get_versions(request):
    state = state_of(request)
    _, item, _ = visible_item(request, state)
    versions = []
    for row in state.all("SELECT * FROM item_versions WHERE item_id = ? ORDER BY position",
                         item["id"]):
        owner = None
        if row["owner_type"] is not None:
            owner = Record(OWNER_REF, type=row["owner_type"], id=uuid_text(row["owner_id"]))
        versions.append(Record(
            VERSION, id=uuid_text(row["id"]), kind=row["kind"], version=row["version"],
            keyEpoch=row["key_epoch"], ciphertext=b64url(row["ciphertext"]),
            authorId=uuid_text(row["author_id"]),
            signedBy=uuid_text(row["signed_by"]) if row["signed_by"] is not None else None,
            owner=owner, signature=b64url(row["signature"]), createdAt=row["created_at"]))
    return record_answer(request, Record(VERSIONS, versions=versions))


def editable_item(request, state):
    """The item of the path and the caller's grant, which must allow editing (403 otherwise)."""
    session, item, grant = visible_item(request, state)
    if grant["permission"] not in ("edit", "manage"):
        raise ApiFailure(403, "forbidden")
    return session, item, grant


def set_deleted_at(request, state, deleted_at):
    session, item, grant = editable_item(request, state)
    state.run("UPDATE items SET deleted_at = ? WHERE id = ?", deleted_at, item["id"])
    changes.log_item(state, item["id"])
    item_event(state, item["owner_type"], item["owner_id"], item["id"], session["account_id"],
               "item.restored" if deleted_at is None else "item.trashed")
    signals.item_changed(request, item["id"])
    item = state.one("SELECT * FROM items WHERE id = ?", item["id"])
    return record_answer(request, Record(ITEM_RESPONSE, item=item_json(state, item, grant)))


@routes.delete("/v1/items/{item_id}")
async def trash_item(request):
    """Puts the item in the trash at the server's time; the version is kept."""
    state = state_of(request)
    return set_deleted_at(request, state, rfc3339(state.now()))


@routes.post("/v1/items/{item_id}/restore")
async def restore_item(request):
    state = state_of(request)
    body = await read_body(request)
    if body.keys():
        raise invalid_request()
    return set_deleted_at(request, state, None)
