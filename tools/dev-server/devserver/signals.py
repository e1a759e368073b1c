"""The signal hub: POST v1/signals/ticket hands a signed-in device a one-connection ticket, and
GET v1/signals/listen upgrades to a WebSocket on which the hub answers each text "ping" with
"pong" and sends "sync" whenever a change another device made becomes visible to the account.

With --test the controls under /_test/hub shape the hub's behaviour for tests: silence, early
closes, refused handshakes, handshakes that never finish, messages to one device, and the
handshake headers and messages seen."""

import asyncio
import secrets

from aiohttp import WSCloseCode, WSMsgType, web

from .requests import read_object
from .state import state_of
from .wire import ApiFailure, answer, b64url, b64url_decode, uuid_bytes, uuid_text

routes = web.RouteTableDef()
test_routes = web.RouteTableDef()

TICKET_SECONDS = 60
MAX_LOGGED = 1000


# A removed device's connection ends as a refusal, not a normal close.
REVOKED_CODE, REVOKED_TEXT = WSCloseCode.POLICY_VIOLATION, b"device_revoked"


class Hub:
    def __init__(self):
        self.tickets = {}  # ticket -> (account id, device id, expires at)
        self.open = []  # [account id, device id, WebSocketResponse]
        self.revoked = set()  # id() of the open WebSockets of removed devices, still to close
        self.ticket_url = None  # a test's replacement for the ticket answer's "url"
        self.silent = False
        self.close_after_ms = None
        self.refusal = None  # (status, body text)
        self.stall = False
        self.handshakes = []  # [[name, value], ...] per handshake, in arrival order
        self.messages = []  # {"device", "direction": "in" | "out", "type", "text"}

    def log(self, device_id, direction, kind, text):
        self.messages.append({"device": uuid_text(device_id), "direction": direction,
                              "type": kind, "text": text})
        del self.messages[:-MAX_LOGGED]

    def send(self, connection, payload):
        """Queues one message: text for a str, binary for bytes."""
        _, device_id, ws = connection
        binary = isinstance(payload, bytes)
        self.log(device_id, "out", "binary" if binary else "text",
                 payload.decode("utf-8", "replace") if binary else payload)
        sending = ws.send_bytes(payload) if binary else ws.send_str(payload)
        asyncio.ensure_future(_quietly(sending))

    def reset(self):
        self.ticket_url = None
        self.silent = False
        self.close_after_ms = None
        self.refusal = None
        self.stall = False
        self.handshakes.clear()
        self.messages.clear()


async def _quietly(sending):
    try:
        await sending
    except (ConnectionError, RuntimeError):
        pass


def hub_of(request):
    return request.app["hub"]


def _acting_device(request):
    """The device id of a Bearer request, without the bookkeeping of a session check."""
    header = request.headers.get("Authorization", "")
    if not header.startswith("Bearer ") or not header.isascii():
        return None
    row = state_of(request).one("SELECT device_id FROM sessions WHERE token = ?",
                                header[len("Bearer "):])
    return row["device_id"] if row else None


def _notify(request, audience):
    """Sends "sync" to every open connection of the accounts in `audience`, except the
    connection of the device that made the request."""
    hub = hub_of(request)
    acting = _acting_device(request)
    for connection in list(hub.open):
        account_id, device_id, _ = connection
        if account_id in audience and device_id != acting:
            hub.send(connection, "sync")


def item_changed(request, item_id):
    """A change of an item was accepted: the accounts holding a grant on it are told."""
    rows = state_of(request).all(
        "SELECT grantee_id FROM item_grants WHERE item_id = ? AND grantee_type = 'user'", item_id)
    _notify(request, {bytes(row["grantee_id"]) for row in rows})


def devices_removed(request, device_ids):
    """The devices were removed: their unused tickets are void and their open connections are
    closed, so that nothing more reaches them."""
    hub = hub_of(request)
    gone = {bytes(device_id) for device_id in device_ids}
    for ticket in [t for t, (_, device_id, _) in hub.tickets.items() if device_id in gone]:
        del hub.tickets[ticket]
    for connection in list(hub.open):
        _, device_id, ws = connection
        if device_id in gone:
            hub.open.remove(connection)
            # This close only ends the handler's read; the handler itself sends the code, since
            # otherwise the end of the response closes first with 1000.
            hub.revoked.add(id(ws))
            asyncio.ensure_future(_quietly(ws.close(code=REVOKED_CODE, message=REVOKED_TEXT)))


def account_changed(request, account_id):
    """A change that only the account itself can see was accepted."""
    _notify(request, {bytes(account_id)})


@routes.post("/v1/signals/ticket")
async def new_ticket(request):
    state = state_of(request)
    session = state.session_of(request)
    if await request.read():
        raise ApiFailure(400, "invalid_request")
    hub = hub_of(request)
    now = state.now()
    for stale in [t for t, (_, _, expires) in hub.tickets.items() if expires <= now]:
        del hub.tickets[stale]
    ticket = b64url(secrets.token_bytes(32))
    hub.tickets[ticket] = (bytes(session["account_id"]), bytes(session["device_id"]),
                           now + TICKET_SECONDS)
    url = hub.ticket_url or f"{request.url.scheme}://{request.host}/v1/signals/"
    return answer({"url": url, "ticket": ticket})


@routes.get("/v1/signals/listen")
async def listen(request):
    hub = hub_of(request)
    hub.handshakes.append([[name.decode("latin-1"), value.decode("latin-1")]
                           for name, value in request.raw_headers])
    del hub.handshakes[:-MAX_LOGGED]
    if hub.stall:
        # Never answers the upgrade; the client gives up on its own deadline.
        await asyncio.sleep(3600)
    if hub.refusal is not None:
        status, text = hub.refusal
        return web.Response(status=status, text=text, content_type="text/plain")
    header = request.headers.get("Authorization", "")
    ticket = header[len("Bearer "):] if header.startswith("Bearer ") else None
    # One use: a ticket is gone once presented, whether or not it was still valid.
    issued = hub.tickets.pop(ticket, None) if ticket is not None else None
    if issued is None or state_of(request).now() >= issued[2]:
        raise ApiFailure(401, "unauthorized")
    account_id, device_id, _ = issued
    device = state_of(request).one("SELECT revoked FROM devices WHERE id = ?", device_id)
    if device is None or device["revoked"]:
        raise ApiFailure(401, "device_revoked")
    ws = web.WebSocketResponse(autoping=True)
    await ws.prepare(request)
    connection = [account_id, device_id, ws]
    hub.open.append(connection)
    closer = None
    if hub.close_after_ms is not None:
        closer = asyncio.ensure_future(_close_later(ws, hub.close_after_ms / 1000))
    try:
        async for message in ws:
            if message.type == WSMsgType.TEXT:
                hub.log(device_id, "in", "text", message.data)
                if message.data == "ping" and not hub.silent:
                    hub.send(connection, "pong")
            elif message.type == WSMsgType.BINARY:
                hub.log(device_id, "in", "binary", message.data.decode("utf-8", "replace"))
    finally:
        if connection in hub.open:
            hub.open.remove(connection)
        if closer is not None:
            closer.cancel()
        if id(ws) in hub.revoked:
            hub.revoked.discard(id(ws))
            await _quietly(ws.close(code=REVOKED_CODE, message=REVOKED_TEXT))
    return ws


async def _close_later(ws, seconds):
    await asyncio.sleep(seconds)
    await ws.close()


@test_routes.post("/_test/hub")
async def shape_hub(request):
    """Any of {"silent": bool, "closeAfterMs": n or null, "refuse": {"status", "text"} or null,
    "stall": bool, "ticketUrl": text or null}; {"reset": true} first restores the defaults and
    empties the logs."""
    hub, body = hub_of(request), await read_object(request)
    if body.get("reset"):
        hub.reset()
    if "silent" in body:
        hub.silent = bool(body["silent"])
    if "closeAfterMs" in body:
        hub.close_after_ms = body["closeAfterMs"]
    if "refuse" in body:
        refuse = body["refuse"]
        hub.refusal = (int(refuse["status"]), str(refuse.get("text", ""))) if refuse else None
    if "stall" in body:
        hub.stall = bool(body["stall"])
    if "ticketUrl" in body:
        hub.ticket_url = body["ticketUrl"]
    return web.Response(status=204)


@test_routes.post("/_test/hub/send")
async def send_to_device(request):
    """{"device": id, "text": text} or {"device": id, "binary": base64url}: one message to each
    open connection of that device."""
    hub, body = hub_of(request), await read_object(request)
    device_id = uuid_bytes(body.get("device"))
    if device_id is None:
        raise ApiFailure(400, "invalid_request")
    for connection in list(hub.open):
        if connection[1] == device_id:
            if "binary" in body:
                raw = b64url_decode(body["binary"])
                if raw is None:
                    raise ApiFailure(400, "invalid_request")
                hub.send(connection, raw)
            else:
                hub.send(connection, str(body.get("text", "")))
    return web.Response(status=204)


@test_routes.post("/_test/hub/close")
async def close_all(request):
    for _, _, ws in list(hub_of(request).open):
        await ws.close()
    return web.Response(status=204)


@test_routes.get("/_test/hub")
async def hub_log(request):
    """The handshake headers, the messages seen and the devices connected now."""
    hub = hub_of(request)
    return answer({"handshakes": hub.handshakes, "messages": hub.messages,
                   "open": [uuid_text(device_id) for _, device_id, _ in hub.open]})
