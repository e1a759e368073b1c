"""Controls over how API requests are answered, served only with --test: answers held back for a
while, the highest number of requests in flight at once, and records in their array form."""

import asyncio
import collections
import time

from aiohttp import web

from .requests import read_object
from .wire import ApiFailure

routes = web.RouteTableDef()


class Traffic:
    MAX_SPANS = 1000

    def __init__(self):
        self.holds = {}  # path prefix -> {rest of the path: seconds}
        self.spans = collections.deque(maxlen=self.MAX_SPANS)  # [path, start, end or None]
        self.array_prefixes = set()

    def hold_for(self, path):
        for prefix, seconds in self.holds.items():
            if path.startswith(prefix) and path[len(prefix):] in seconds:
                return seconds[path[len(prefix):]]
        return 0

    def wants_array_form(self, path):
        return any(path.startswith(prefix) for prefix in self.array_prefixes)

    def highest_in_flight(self, prefix):
        """The most requests under `prefix` that were being answered at one moment."""
        events = []
        for path, start, end in self.spans:
            if path.startswith(prefix):
                events.append((start, 1))
                events.append((end if end is not None else float("inf"), -1))
        highest = current = 0
        # At equal times an end comes before a start: those requests did not overlap.
        for _, step in sorted(events, key=lambda event: (event[0], event[1])):
            current += step
            highest = max(highest, current)
        return highest

    def clear(self):
        self.spans.clear()


def traffic_of(request):
    return request.app["traffic"]


@web.middleware
async def hold_and_time(request, handler):
    """Holds an API request back when a test asked for it, and records how long it was open."""
    if request.path.startswith("/_test/"):
        return await handler(request)
    traffic = traffic_of(request)
    span = [request.path, time.monotonic(), None]
    traffic.spans.append(span)
    try:
        seconds = traffic.hold_for(request.path)
        if seconds:
            await asyncio.sleep(seconds)
        return await handler(request)
    finally:
        span[2] = time.monotonic()


@routes.post("/_test/hold")
async def hold(request):
    """{"prefix": path prefix, "seconds": {rest of the path: seconds}} replaces that prefix's holds;
    an empty map removes them."""
    body = await read_object(request)
    prefix, seconds = body.get("prefix"), body.get("seconds")
    if (not isinstance(prefix, str) or not isinstance(seconds, dict) or not all(
            isinstance(value, (int, float)) and not isinstance(value, bool) and value >= 0
            for value in seconds.values())):
        raise ApiFailure(400, "invalid_request")
    if seconds:
        traffic_of(request).holds[prefix] = dict(seconds)
    else:
        traffic_of(request).holds.pop(prefix, None)
    return web.Response(status=204)


@routes.get("/_test/in-flight")
async def in_flight(request):
    prefix = request.query.get("prefix", "")
    return web.json_response({"highest": traffic_of(request).highest_in_flight(prefix)})


@routes.post("/_test/array-form")
async def set_array_form(request):
    """{"prefix": path prefix, "on": true or false}."""
    body = await read_object(request)
    prefix, on = body.get("prefix"), body.get("on")
    if not isinstance(prefix, str) or not isinstance(on, bool):
        raise ApiFailure(400, "invalid_request")
    prefixes = traffic_of(request).array_prefixes
    if on:
        prefixes.add(prefix)
    else:
        prefixes.discard(prefix)
    return web.Response(status=204)
