"""Named records of an account: opaque sealed documents with a version, replaced one version at a
time. A push names the version it was based on; any other base is refused with the stored record,
so the client can merge and push again."""

from aiohttp import web

from . import changes, signals
from .records import RECORD, RECORD_RESPONSE, RECORDS, Record, record_answer
from .requests import read_body
from .state import state_of
from .wire import answer, b64url, invalid_request, uuid_bytes

routes = web.RouteTableDef()


PUSH_MEMBERS = ("baseVersion", "version", "ciphertext")


def record_json(row):
    return Record(RECORD, name=row["name"], version=row["version"],
                  ciphertext=b64url(row["ciphertext"]))


def stored_record(state, account_id, name):
    return state.one("SELECT * FROM named_records WHERE account_id = ? AND name = ?", account_id,
                     name)


@routes.put("/v1/records/{name}")
async def put_record(request):
    state = state_of(request)
    session = state.session_of(request)
    account_id = session["account_id"]
    name = request.match_info["name"]
    body = await read_body(request, *PUSH_MEMBERS)
    base = body.uint("baseVersion", 63)
    version = body.uint("version", 63)
    ciphertext = body.data("ciphertext", at_least=24)
    with state.transaction():
        stored = stored_record(state, account_id, name)
        current = stored["version"] if stored else 0
        if base != current:
            return answer({"error": "version_conflict", "record": record_json(stored)}
                          if stored else {"error": "version_conflict"}, status=409)
        if version != base + 1:
            raise invalid_request()
        state.run("INSERT OR REPLACE INTO named_records VALUES (?, ?, ?, ?)", account_id, name,
                  version, ciphertext)
        changes.log_record(state, account_id, name)
        stored = stored_record(state, account_id, name)
    signals.account_changed(request, account_id)
    return record_answer(request, Record(RECORD_RESPONSE, record=record_json(stored)))


@routes.get("/v1/records")
async def records(request):
    state = state_of(request)
    account_id = state.session_of(request)["account_id"]
    rows = state.all("SELECT * FROM named_records WHERE account_id = ? ORDER BY name", account_id)
    return record_answer(request, Record(RECORDS, records=[record_json(row) for row in rows]))


test_routes = web.RouteTableDef()


@test_routes.get("/_test/records/{account_id}")
async def raw_records(request):
    """Every stored record of an account, by name, as the client sealed it."""
    state = state_of(request)
    account_id = uuid_bytes(request.match_info["account_id"])
    if account_id is None:
        raise invalid_request()
    rows = state.all("SELECT * FROM named_records WHERE account_id = ? ORDER BY name", account_id)
    return answer({"records": [dict(record_json(row)) for row in rows]})
