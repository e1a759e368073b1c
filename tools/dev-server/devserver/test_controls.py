"""The controls under /_test/, served only with --test: clock, e-mail codes, scripted answers,
the request log and the connection count."""

import asyncio
import collections
import time

from aiohttp import web

from .requests import read_object
from .state import state_of
from .wire import ApiFailure, answer, b64url_decode, compact, uuid_bytes

routes = web.RouteTableDef()


class RequestLog:
    """The latest API requests, bounded in count and in body bytes; the oldest go first."""

    MAX_ENTRIES = 1000
    MAX_BODY_BYTES = 16 * 1024 * 1024

    def __init__(self):
        self._entries = collections.deque()  # (entry, body size)
        self._body_bytes = 0

    def add(self, entry, body_size):
        self._entries.append((entry, body_size))
        self._body_bytes += body_size
        while len(self._entries) > self.MAX_ENTRIES or self._body_bytes > self.MAX_BODY_BYTES:
            _, dropped = self._entries.popleft()
            self._body_bytes -= dropped

    def entries(self):
        return [entry for entry, _ in self._entries]

    def clear(self):
        self._entries.clear()
        self._body_bytes = 0


class Controls:
    def __init__(self):
        self.scripts = {}  # (METHOD, path) -> list of scripted answers
        self.drops = {}  # (METHOD, path) -> how many more requests are applied but not answered
        self.log = RequestLog()
        self.connections = 0


def controls_of(request):
    return request.app["controls"]


@web.middleware
async def log_and_script(request, handler):
    """Logs each API request, then serves the next answer scripted for it, if any."""
    if request.path.startswith("/_test/"):
        return await handler(request)
    controls = controls_of(request)
    raw = await request.read()
    controls.log.add({
        "method": request.method,
        "path": request.raw_path,
        "authorized": request.headers.get("Authorization", "").startswith("Bearer "),
        "userAgent": request.headers.get("User-Agent"),
        "accept": request.headers.get("Accept"),
        "contentType": request.headers.get("Content-Type"),
        "body": raw.decode("utf-8", errors="replace"),
    }, len(raw))
    key = (request.method, request.raw_path.split("?", 1)[0])
    spec = next_scripted(controls.scripts, key, raw.decode("utf-8", errors="replace"))
    if spec is not None:
        if spec.get("applied"):
            await apply_only(request, handler)
        return await scripted_answer(request, spec)
    if controls.drops.get(key):
        controls.drops[key] -= 1
        return await applied_without_answer(request, handler)
    return await handler(request)


def path_matches(pattern, path):
    """A scripted path matches whole: each "*" segment stands for any one segment."""
    wanted, given = pattern.split("/"), path.split("/")
    return len(wanted) == len(given) and all(w in ("*", g) for w, g in zip(wanted, given))


def next_scripted(scripts, key, body):
    """Takes the first answer queued for the request: exact paths before patterns, and within a
    queue the first whose "ifBody" is absent or found in the request's body."""
    method, path = key
    queues = [scripts[key]] if key in scripts else []
    queues += [queued for (m, pattern), queued in scripts.items()
               if m == method and pattern != path and "*" in pattern.split("/")
               and path_matches(pattern, path)]
    for queued in queues:
        for index, spec in enumerate(queued):
            if spec.get("ifBody") is None or spec["ifBody"] in body:
                return queued.pop(index)
    return None


async def apply_only(request, handler):
    """Runs the handler so that its changes stay; its answer, or its refusal, is not sent."""
    try:
        await handler(request)
    except ApiFailure:
        pass


async def applied_without_answer(request, handler):
    """Runs the handler, so that its changes stay, then closes the connection unanswered."""
    await apply_only(request, handler)
    request.transport.close()
    return web.Response(status=204)


@routes.get("/_test/clock")
async def get_clock(request):
    return answer({"now": state_of(request).now()})


@routes.post("/_test/clock")
async def set_clock(request):
    state, body = state_of(request), await read_object(request)
    if isinstance(body.get("now"), (int, float)):
        state.clock_offset = body["now"] - time.time()
    elif isinstance(body.get("advance"), (int, float)):
        state.clock_offset += body["advance"]
    else:
        raise ApiFailure(400, "invalid_request")
    return answer({"now": state.now()})


@routes.post("/_test/devices/{id}")
async def set_device(request):
    """Sets what the devices list says of one device: "lastSeenAt" (seconds on the server's
    clock), "platform", "name" and "osVersion", each only when given."""
    state, body = state_of(request), await read_object(request)
    device_id = uuid_bytes(request.match_info["id"])
    if device_id is None or state.one("SELECT id FROM devices WHERE id = ?", device_id) is None:
        raise ApiFailure(404, "not_found")
    columns = {"lastSeenAt": ("last_seen_at", (int, float)), "platform": ("platform", str),
               "name": ("name", str), "osVersion": ("os_version", str)}
    if not body or set(body) - set(columns):
        raise ApiFailure(400, "invalid_request")
    for key, value in body.items():
        column, kind = columns[key]
        if not isinstance(value, kind) or isinstance(value, bool):
            raise ApiFailure(400, "invalid_request")
        state.run(f"UPDATE devices SET {column} = ? WHERE id = ?", value, device_id)
    return web.Response(status=204)


@routes.get("/_test/email-code")
async def last_email_code(request):
    state = state_of(request)
    """The last code sent to ?email=, of ?purpose= ("signup" or "recovery") when it is given."""
    email = request.query.get("email", "")
    purpose = request.query.get("purpose")
    if purpose is None:
        row = state.one("SELECT code FROM email_codes WHERE email = ? ORDER BY issued_at DESC",
                        email)
    else:
        row = state.one("SELECT code FROM email_codes WHERE email = ? AND purpose = ? "
                        "ORDER BY issued_at DESC", email, purpose)
    if row is None:
        raise ApiFailure(404, "not_found")
    return answer({"code": row["code"]})


SCRIPT_KEYS = frozenset(("status", "body", "text", "raw", "size", "chunked", "stall", "cut",
                         "location", "headers", "applied", "ifBody"))


@routes.post("/_test/script")
async def script(request):
    """Queues the next answers of a method and path (the request path without its query).

    Each answer: "status" (default 200) and one body source, "body" (a JSON value, written
    compact), "text", "raw" (base64url bytes) or "size" (that many bytes of "a"); then "chunked"
    (no Content-Length), "stall" (seconds between the headers and the body), "cut" (send only
    that many bytes of the body, then drop the connection), "location" and "headers". With
    "applied": true the request's own handler runs first, so that its changes stay, and the
    scripted answer is sent in place of its answer. With "ifBody" (a string) an answer serves
    only a request whose body holds that text; later answers of the queue may serve first. A
    path segment "*" matches any one segment, for paths that hold ids a test cannot know.
    """
    # No nesting limit here: a test may script an answer deeper than the client reads.
    body = await read_object(request, nesting_limit=False)
    method, path, answers = body.get("method"), body.get("path"), body.get("answers")
    if (not isinstance(method, str) or not isinstance(path, str) or not isinstance(answers, list)
            or not all(isinstance(a, dict) and set(a) <= SCRIPT_KEYS
                       and isinstance(a.get("ifBody", ""), str) for a in answers)):
        raise ApiFailure(400, "invalid_request")
    controls_of(request).scripts.setdefault((method.upper(), path), []).extend(answers)
    return web.Response(status=204)


@routes.post("/_test/drop-answer")
async def drop_answer(request):
    """The next {"count"} (default 1) requests of a method and path are applied by their
    handler, and then the connection is closed without an answer."""
    body = await read_object(request)
    method, path, count = body.get("method"), body.get("path"), body.get("count", 1)
    if (not isinstance(method, str) or not isinstance(path, str) or isinstance(count, bool)
            or not isinstance(count, int) or count < 0):
        raise ApiFailure(400, "invalid_request")
    controls_of(request).drops[(method.upper(), path)] = count
    return web.Response(status=204)


@routes.get("/_test/requests")
async def request_log(request):
    return answer({"requests": controls_of(request).log.entries()})


@routes.delete("/_test/requests")
async def clear_request_log(request):
    """Clears the request log and the record of requests in flight."""
    controls_of(request).log.clear()
    request.app["traffic"].clear()
    return web.Response(status=204)


@routes.get("/_test/connections")
async def connections(request):
    return answer({"connections": controls_of(request).connections})


async def scripted_answer(request, spec):
    status = spec.get("status", 200)
    if "body" in spec:
        body = compact(spec["body"]).encode("utf-8")
    elif "text" in spec:
        body = spec["text"].encode("utf-8")
    elif "raw" in spec:
        body = b64url_decode(spec["raw"]) or b""
    else:
        body = None
    size = len(body) if body is not None else int(spec.get("size", 0))
    response = web.StreamResponse(status=status)
    for name, value in spec.get("headers", {}).items():
        response.headers[name] = value
    if "location" in spec:
        response.headers["Location"] = spec["location"]
    if "body" in spec:
        response.content_type = "application/json"
    if spec.get("chunked"):
        response.enable_chunked_encoding()
    elif status not in (204, 304):
        response.content_length = size
    try:
        await response.prepare(request)
        if spec.get("stall"):
            await asyncio.sleep(float(spec["stall"]))
        sent = min(size, int(spec["cut"])) if "cut" in spec else size
        chunk = 1 << 20
        for offset in range(0, sent, chunk):
            count = min(chunk, sent - offset)
            await response.write(body[offset:offset + count] if body is not None else b"a" * count)
        if "cut" in spec:
            request.transport.close()
            return response
        await response.write_eof()
    except (ConnectionError, asyncio.CancelledError):
        pass
    return response
