#!/usr/bin/python3
"""A loopback stand-in of the error-reporting service, for the crash-report tests.

Usage: crash_sink.py EVENTS_FILE KEY

Listens on 127.0.0.1 on a port of its own and prints the port on its first line. Takes
POST /api/<project>/envelope/ only with Content-Type application/x-sentry-envelope and an
X-Sentry-Auth header naming KEY; reads the envelope itself (a header line with event_id and
sent_at, an item header line of type "event" whose length is the next line's byte count, then
that line) and appends each event as one JSON line to EVENTS_FILE. Anything else: 400, and a
line {"refused": why} instead.
"""
import asyncio
import json
import re
import sys

from aiohttp import web


def read_envelope(body):
    lines = body.split(b"\n")
    if len(lines) < 3:
        raise ValueError("fewer than three lines")
    header = json.loads(lines[0])
    if set(header) != {"event_id", "sent_at"}:
        raise ValueError(f"envelope header {header}")
    item = json.loads(lines[1])
    if item.get("type") != "event":
        raise ValueError(f"item header {item}")
    rest = body.split(b"\n", 2)[2]
    event = rest[: item["length"]]
    if len(event) != item["length"] or rest[item["length"]:] not in (b"", b"\n"):
        raise ValueError("the length does not match the event")
    event = json.loads(event)
    if event.get("event_id") != header["event_id"]:
        raise ValueError("the ids differ")
    return event


def main():
    events_file, key = sys.argv[1:3]

    def record(line):
        with open(events_file, "a", encoding="utf-8") as out:
            out.write(json.dumps(line) + "\n")

    async def envelope(request):
        auth = request.headers.get("X-Sentry-Auth", "")
        expected = re.fullmatch(
            r"Sentry sentry_version=7, sentry_key=(\w+), sentry_client=vorlamen/[0-9.]+", auth)
        if request.content_type != "application/x-sentry-envelope":
            record({"refused": "content type " + request.content_type})
            return web.Response(status=400)
        if not expected or expected.group(1) != key:
            record({"refused": "auth " + auth})
            return web.Response(status=400)
        try:
            event = read_envelope(await request.read())
        except (ValueError, KeyError, TypeError) as failure:
            record({"refused": str(failure)})
            return web.Response(status=400)
        record(event)
        return web.json_response({"id": event["event_id"]})

    async def start():
        app = web.Application()
        app.router.add_post(r"/api/{project:\w+}/envelope/", envelope)
        runner = web.AppRunner(app)
        await runner.setup()
        site = web.TCPSite(runner, "127.0.0.1", 0)
        await site.start()
        port = site._server.sockets[0].getsockname()[1]
        print(port, flush=True)
        await asyncio.Event().wait()

    asyncio.run(start())


if __name__ == "__main__":
    main()
