"""GET v1/sync: the changes an account can see after a cursor, page by page, from the change log
(changes.py); and its test controls."""

import json

from aiohttp import web

from . import account_ops, changes, keepings
from .invitations import backup_invitation_json
from .items import caller_grant, item_json
from .named_records import record_json, stored_record
from .people import person_json
from .records import BACKUP, SYNC, Record, record_answer
from .requests import read_object
from .spaces import seeded_spaces
from .state import state_of
from .wire import ApiFailure, answer, b64url, uuid_bytes, uuid_text

DEFAULT_PAGE_SIZE = 500
U64_MAX = (1 << 64) - 1

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()


class SyncControls:
    def __init__(self):
        self.page_size = DEFAULT_PAGE_SIZE
        self.gone_next = 0  # answers of GET v1/sync still to be 410


def controls_of(request):
    controls = request.app.get("sync_controls")
    return controls if controls is not None else SyncControls()


def account_state(state, account_id):
    """What every page and the manifest carry whole: recovery, backup, spaces and groups."""
    invitations = [backup_invitation_json(row, state) for row in state.all(
        "SELECT * FROM backup_invitations WHERE inviter = ? ORDER BY rowid", account_id)]
    return {"recovery": account_ops.pending_recovery_json(state, account_id),
            "backup": Record(BACKUP, invitations=invitations,
                             keeping=keepings.keepings_of(state, account_id)),
            "spaces": seeded_spaces(state, account_id), "groups": _groups(state, account_id, False),
            "everyone": _groups(state, account_id, True)}


def _groups(state, account_id, system):
    """The groups of the account's spaces made through the API, ordinary ones or the everyone
    groups, with the account's own grant when it has one and the grant to the space. An ordinary
    group is listed only to its members."""
    listed = []
    for member in state.all("SELECT space_id FROM space_roles WHERE account_id = ? ORDER BY rowid",
                            account_id):
        extras = state.one("SELECT * FROM space_extras WHERE space_id = ?", member["space_id"])
        if extras is None:
            continue
        if system:
            groups = [json.loads(extras["everyone_json"])] if extras["everyone_json"] else []
        else:
            groups = json.loads(extras["groups_json"])
        for group in groups:
            group_id = uuid_bytes(group["id"])
            keys = state.one("SELECT * FROM group_keys WHERE group_id = ?", group_id)
            role = next((entry["role"] for entry in group.get("members", [])
                         if entry["userId"] == uuid_text(account_id)), None)
            if keys is None or (not system and role is None):
                continue
            grant = state.one("SELECT grant_json FROM group_grants WHERE group_id = ? AND "
                              "account_id = ?", group_id, account_id)
            listed.append({
                "id": group["id"], "spaceId": uuid_text(keys["space_id"]), "name": group["name"],
                "keyEpoch": group["keyEpoch"], "publicKey": b64url(keys["public_key"]),
                "publicKeySignature": b64url(keys["public_key_signature"]),
                "signedBy": uuid_text(keys["signed_by"]),
                "rotationPending": bool(group.get("rotationPending", False)), "role": role,
                "key": json.loads(grant["grant_json"]) if grant else None,
                "spaceKey": json.loads(keys["space_grant_json"]), "system": system})
    return listed


def read_cursor(request):
    text = request.query.get("cursor", "")
    # Decimal u64: digits only, no sign, no leading zeros.
    if not text.isascii() or not text.isdigit() or (len(text) > 1 and text[0] == "0"):
        raise ApiFailure(400, "invalid_request")
    cursor = int(text)
    if cursor > U64_MAX:
        raise ApiFailure(400, "invalid_request")
    return cursor


@routes.get("/v1/sync")
async def sync(request):
    state = state_of(request)
    account_id = state.session_of(request)["account_id"]
    cursor = read_cursor(request)
    controls = controls_of(request)
    if controls.gone_next > 0:
        controls.gone_next -= 1
        raise ApiFailure(410, "cursor_expired")
    if cursor < changes.pruned_through(state):
        raise ApiFailure(410, "cursor_expired")
    # Log numbers fit SQLite's integers; a cursor above them all has nothing after it.
    rows = changes.entries_after(state, account_id, min(cursor, (1 << 63) - 1),
                                 controls.page_size + 1)
    more = len(rows) > controls.page_size
    rows = rows[:controls.page_size]
    items, removed, records, changed, people = [], [], [], [], []
    seen = set()
    for row in rows:
        kind, target = row["kind"], row["target"]
        if (kind, target) in seen:
            continue
        seen.add((kind, target))
        if kind == "item":
            item = state.one("SELECT * FROM items WHERE id = ?", target)
            grant = item and caller_grant(state, target, account_id)
            if grant:
                items.append(item_json(state, item, grant))
        elif kind == "removed":
            if not caller_grant(state, target, account_id):
                removed.append(uuid_text(target))
        elif kind == "record":
            stored = stored_record(state, account_id, target.decode("utf-8"))
            if stored is not None:
                records.append(record_json(stored))
        elif kind == "changed":
            changed.append(target.decode("utf-8"))
        elif kind == "person":
            if state.one("SELECT 1 FROM accounts WHERE id = ?", target):
                people.append(person_json(state, target))
    page = Record(SYNC, cursor=rows[-1]["seq"] if rows else cursor, more=more, items=items,
                  removed=removed, records=records, changed=changed, people=people,
                  **account_state(state, account_id))
    return record_answer(request, page)


@test_routes.post("/_test/sync")
async def set_sync_controls(request):
    """{"gone": n} answers the next n GET v1/sync with 410; {"pageSize": n} sets the page size;
    {"prune": true} forgets the log so far. Answers the log's last number."""
    state, body = state_of(request), await read_object(request)
    controls = request.app["sync_controls"]
    if not body or not set(body) <= {"gone", "pageSize", "prune"}:
        raise ApiFailure(400, "invalid_request")
    for key in ("gone", "pageSize"):
        value = body.get(key)
        if key in body and (not isinstance(value, int) or isinstance(value, bool) or value < 0
                            or (key == "pageSize" and value == 0)):
            raise ApiFailure(400, "invalid_request")
    if "gone" in body:
        controls.gone_next = body["gone"]
    if "pageSize" in body:
        controls.page_size = body["pageSize"]
    if body.get("prune") is True:
        changes.prune(state)
    return answer({"cursor": changes.last_seq(state)})


@test_routes.post("/_test/items/{item_id}/tamper")
async def tamper(request):
    """{"part": "ciphertext" or "signature"}: flips the last bit of that stored value, unlogged."""
    state, body = state_of(request), await read_object(request)
    item_id = uuid_bytes(request.match_info["item_id"])
    part = body.get("part")
    item = item_id and state.one("SELECT * FROM items WHERE id = ?", item_id)
    if not item or part not in ("ciphertext", "signature"):
        raise ApiFailure(400, "invalid_request")
    value = bytearray(item[part])
    value[-1] ^= 1
    state.run(f"UPDATE items SET {part} = ? WHERE id = ?", bytes(value), item_id)
    return web.Response(status=204)
