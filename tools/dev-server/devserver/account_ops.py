"""Account operations: deleting the account, its language, places lookup, feedback, purging an
item, and the test controls that read what they stored."""

import uuid

from aiohttp import web

from . import changes, grantees, signals

from .requests import read_body, read_object
from .space_changes import item_event
from .state import state_of
from .wire import ApiFailure, answer, b64url, invalid_request, rfc3339, uuid_bytes, uuid_text

LOCALES = ("en", "pt-BR")

# A small built-in table in place of an outside maps service: (id, main text, secondary text,
# address). Lookups match the typed input's start against the main text, without regard to case.
PLACES = (
    ("place-1", "1 Harbour Street", "Porto, Portugal", {
        "line1": "1 Harbour Street", "city": "Porto", "region": "Porto",
        "postalCode": "4000-001", "country": "Portugal", "countryCode": "PT"}),
    ("place-2", "12 Mill Lane", "Leeds, United Kingdom", {
        "line1": "12 Mill Lane", "district": "City Centre", "city": "Leeds",
        "region": "West Yorkshire", "postalCode": "LS1 4AB", "country": "United Kingdom",
        "countryCode": "GB"}),
    ("place-3", "120 Avenida Paulista", "", {
        "line1": "Avenida Paulista, 120", "district": "Bela Vista", "city": "São Paulo",
        "region": "SP", "postalCode": "01310-000", "country": "Brasil", "countryCode": "BR"}),
    # Two streets that share their first four characters, so one typed prefix lists both; the
    # second has no postal code.
    ("place-4", "Rua Augusta, 1500", "São Paulo - SP, Brasil", {
        "line1": "Rua Augusta, 1500", "district": "Consolação", "city": "São Paulo",
        "region": "SP", "postalCode": "01304-001", "country": "Brasil", "countryCode": "BR"}),
    ("place-5", "Rua Augusta, 274", "Lisboa, Portugal", {
        "line1": "Rua Augusta, 274", "district": "Baixa", "city": "Lisboa", "region": "Lisboa",
        "postalCode": "", "country": "Portugal", "countryCode": "PT"}),
)

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()


def put_recovery(state, account_id, wait):
    """A pending recovery of the account, available `wait` seconds from now; its available time."""
    ensure_tables(state)
    now = state.now()
    state.run("INSERT OR REPLACE INTO recoveries VALUES (?, ?, ?, ?)", account_id,
              uuid.uuid4().bytes, now, now + wait)
    return now + wait


def pending_recovery_json(state, account_id):
    """The account's pending recovery as sync answers carry it, or None."""
    ensure_tables(state)
    row = state.one("SELECT * FROM recoveries WHERE account_id = ?", account_id)
    if row is None:
        return None
    return {"id": uuid_text(row["id"]), "createdAt": rfc3339(row["created_at"]),
            "availableAt": rfc3339(row["available_at"])}


def ensure_tables(state):
    state.db.executescript("""
        CREATE TABLE IF NOT EXISTS feedback (
            position INTEGER PRIMARY KEY, account_id BLOB NOT NULL, description TEXT NOT NULL,
            app_version TEXT NOT NULL, os TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS recoveries (
            account_id BLOB PRIMARY KEY, id BLOB NOT NULL, created_at REAL NOT NULL,
            available_at REAL NOT NULL);
        CREATE TABLE IF NOT EXISTS removed_items (
            account_id BLOB NOT NULL, item_id BLOB NOT NULL, PRIMARY KEY (account_id, item_id));
    """)


async def exact_strings(request, *members):
    """A body that is an object of exactly these members, each a string."""
    body = await read_object(request)
    if set(body) != set(members) or not all(isinstance(body[m], str) for m in members):
        raise invalid_request()
    return body


async def empty_object(request):
    body = await read_body(request)
    if body.keys():
        raise invalid_request()


@routes.delete("/v1/account")
async def delete_account(request):
    state = state_of(request)
    session = state.session_of(request)
    state.require_reauth(session)
    account_id = session["account_id"]
    devices = [row["id"] for row in state.all("SELECT id FROM devices WHERE account_id = ?",
                                              account_id)]
    with state.transaction():
        # The accounts row stays so that others still read the person, marked deleted.
        state.run("INSERT OR IGNORE INTO deleted_accounts VALUES (?)", account_id)
        state.run("DELETE FROM sessions WHERE account_id = ?", account_id)
        state.run("DELETE FROM devices WHERE account_id = ?", account_id)
    signals.devices_removed(request, devices)
    return web.Response(status=204)


@routes.put("/v1/account/locale")
async def put_locale(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await exact_strings(request, "locale")
    if body["locale"] not in LOCALES:
        raise invalid_request()
    state.run("UPDATE accounts SET locale = ? WHERE id = ?", body["locale"],
              session["account_id"])
    return web.Response(status=204)


@routes.post("/v1/places/suggest")
async def suggest_places(request):
    state = state_of(request)
    state.session_of(request)
    body = await exact_strings(request, "input", "session", "language")
    typed = body["input"].strip().casefold()
    found = []
    if typed:
        for place_id, main, secondary, _ in PLACES:
            if main.casefold().startswith(typed):
                suggestion = {"id": place_id, "main": main}
                if secondary:
                    suggestion["secondary"] = secondary
                found.append(suggestion)
    return answer({"suggestions": found})


@routes.post("/v1/places/address")
async def place_address(request):
    state = state_of(request)
    state.session_of(request)
    body = await exact_strings(request, "id", "session", "language")
    for place_id, _, _, address in PLACES:
        if place_id == body["id"]:
            return answer({"address": address})
    raise ApiFailure(404, "not_found")


@routes.post("/v1/feedback")
async def feedback(request):
    state = state_of(request)
    session = state.session_of(request)
    body = await exact_strings(request, "description", "appVersion", "os")
    if not body["description"].strip():
        raise invalid_request()
    ensure_tables(state)
    state.run("INSERT INTO feedback (account_id, description, app_version, os) "
              "VALUES (?, ?, ?, ?)", session["account_id"], body["description"],
              body["appVersion"], body["os"])
    return web.Response(status=204)


@routes.post("/v1/items/{item_id}/purge")
async def purge_item(request):
    state = state_of(request)
    session = state.session_of(request)
    await empty_object(request)
    item_id = uuid_bytes(request.match_info["item_id"])
    item = item_id and state.one("SELECT id, owner_type, owner_id FROM items WHERE id = ?",
                                 item_id)
    grant = item and grantees.own_grant(state, item_id, session["account_id"])
    if not grant:
        raise ApiFailure(404, "not_found")
    if grant["permission"] != "manage":
        raise ApiFailure(403, "forbidden")
    ensure_tables(state)
    with state.transaction():
        holders = state.all("SELECT grantee_id FROM item_grants WHERE item_id = ? AND "
                            "grantee_type = 'user'", item_id)
        for holder in holders:
            state.run("INSERT OR IGNORE INTO removed_items VALUES (?, ?)", holder["grantee_id"],
                      item_id)
            changes.log_removed(state, item_id, holder["grantee_id"])
        state.run("DELETE FROM item_grants WHERE item_id = ?", item_id)
        state.run("DELETE FROM item_versions WHERE item_id = ?", item_id)
        state.run("DELETE FROM items WHERE id = ?", item_id)
        grantees.forget_membership_grants(state, item_id)
        item_event(state, item["owner_type"], item["owner_id"], item_id, session["account_id"],
                   "item.purged")
    return web.Response(status=204)


@routes.post("/v1/account/recovery/cancel")
async def cancel_recovery(request):
    state = state_of(request)
    session = state.session_of(request)
    await empty_object(request)
    ensure_tables(state)
    removed = state.run("DELETE FROM recoveries WHERE account_id = ?", session["account_id"])
    if removed.rowcount == 0:
        raise ApiFailure(404, "not_found")
    return web.Response(status=204)


@test_routes.post("/_test/recovery")
async def place_recovery(request):
    """A pending recovery of the account of {"email"}, available {"in"} seconds from now."""
    state = state_of(request)
    body = await read_object(request)
    row = state.one("SELECT id FROM accounts WHERE email = ?", body.get("email"))
    wait = body.get("in", 0)
    if row is None or isinstance(wait, bool) or not isinstance(wait, (int, float)):
        raise invalid_request()
    ensure_tables(state)
    put_recovery(state, row["id"], wait)
    return web.Response(status=204)


@test_routes.get("/_test/feedback")
async def stored_feedback(request):
    state = state_of(request)
    ensure_tables(state)
    rows = state.all("SELECT * FROM feedback ORDER BY position")
    return answer({"feedback": [{"description": row["description"],
                                 "appVersion": row["app_version"], "os": row["os"]}
                                for row in rows]})


@test_routes.get("/_test/account")
async def stored_account(request):
    """An account's keyset version, salt, locale and whether it is deleted, by e-mail."""
    state = state_of(request)
    row = state.one("SELECT * FROM accounts WHERE email = ?", request.query.get("email", ""))
    if row is None:
        raise ApiFailure(404, "not_found")
    deleted = state.one("SELECT 1 FROM deleted_accounts WHERE id = ?", row["id"]) is not None
    devices = state.one("SELECT count(*) AS n FROM devices WHERE account_id = ? AND revoked = 0",
                        row["id"])["n"]
    return answer({"keysetVersion": row["keyset_version"], "salt": b64url(row["salt"]),
                   "locale": row["locale"], "deleted": deleted, "devices": devices})


@test_routes.get("/_test/removed")
async def removed_items(request):
    """The purged item ids an account's device has yet to hear of, by account id (UUID text)."""
    state = state_of(request)
    ensure_tables(state)
    account_id = uuid_bytes(request.query.get("account", ""))
    rows = state.all("SELECT item_id FROM removed_items WHERE account_id = ? ORDER BY item_id",
                     account_id)
    return answer({"removed": [b64url(row["item_id"]) for row in rows]})
