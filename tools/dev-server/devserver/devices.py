"""The account's devices: the list and removal."""

from aiohttp import web

from . import changes, signals
from .state import state_of
from .wire import ApiFailure, answer, rfc3339, uuid_bytes, uuid_text

LOCATIONS = {"pt-BR": "Rede local", "pt": "Rede local"}

routes = web.RouteTableDef()


@routes.delete("/v1/devices/{device_id}")
async def delete_device(request):
    state = state_of(request)
    session = state.session_of(request)
    device_id = uuid_bytes(request.match_info["device_id"])
    device = device_id and state.one(
        "SELECT id FROM devices WHERE id = ? AND account_id = ? AND revoked = 0", device_id,
        session["account_id"])
    if not device:
        raise ApiFailure(404, "not_found")
    if device_id != session["device_id"]:
        state.require_reauth(session)
    state.run("UPDATE devices SET revoked = 1 WHERE id = ?", device_id)
    state.run("UPDATE sessions SET revoked = 1 WHERE device_id = ?", device_id)
    signals.devices_removed(request, [device_id])
    changes.log_changed(state, session["account_id"], "device")
    signals.account_changed(request, session["account_id"])
    return web.Response(status=204)


@routes.get("/v1/devices")
async def devices(request):
    state = state_of(request)
    session = state.session_of(request)
    location = LOCATIONS.get(request.query.get("locale", ""), "Local network")
    rows = state.all("SELECT * FROM devices WHERE account_id = ? AND revoked = 0 "
                     "ORDER BY created_at, id", session["account_id"])
    listed = []
    for row in rows:
        listed.append({
            "id": uuid_text(row["id"]),
            "name": row["name"],
            "platform": row["platform"],
            "createdAt": rfc3339(row["created_at"]),
            "lastSeenAt": rfc3339(row["last_seen_at"]) if row["last_seen_at"] else None,
            "osVersion": row["os_version"],
            "lastIp": row["last_ip"],
            "lastLocation": location if row["last_ip"] else None,
            "current": row["id"] == session["device_id"],
        })
    return answer({"devices": listed})
