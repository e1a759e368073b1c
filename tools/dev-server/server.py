#!/usr/bin/python3
"""A local stand-in for the service's server, for tests and local runs.

    server.py --db PATH|:memory: [--test] [--port N] [--cert PEM --key PEM]
              [--recovery-wait SECONDS] [--print-mail]

Listens on 127.0.0.1 (a free port unless --port is given) and prints its base URL,
"http://127.0.0.1:PORT/", as the first line on standard output; with --cert and --key it serves
https (and the signal hub wss) with that certificate chain and key, and prints
"https://127.0.0.1:PORT/". State lives in SQLite. --recovery-wait sets the wait before a started
recovery may be completed (86400 s by default), so that a recovery can be tried locally.
With --print-mail each e-mail code it issues goes to standard error as "mail to ADDRESS: CODE",
so that a person can sign up against it.
With --test the controls under /_test/ are served (clock, e-mail codes, scripted answers,
request log, connection count, held answers, requests in flight, the array form, and placed
people, items and invitations); without it they answer 404 like any unknown path.
"""

import argparse
import asyncio
import os
import signal
import ssl
import sys

from aiohttp import web

from devserver.app import make_app, protocol_of
from devserver.state import State


async def serve(args):
    state = State(args.db)
    state.recovery_wait = args.recovery_wait
    state.print_mail = args.print_mail
    app = make_app(state, args.test)
    controls = app.get("controls")
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    loop = asyncio.get_running_loop()

    def connection():
        if controls is not None:
            controls.connections += 1
        return protocol_of(runner.server, loop, access_log=None)

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
    server = await loop.create_server(connection, "127.0.0.1", args.port, ssl=tls)
    port = server.sockets[0].getsockname()[1]
    print(f"{'https' if tls else 'http'}://127.0.0.1:{port}/", flush=True)
    stop = asyncio.Event()
    for signum in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(signum, stop.set)
    await stop.wait()
    server.close()
    await runner.cleanup()


def main():
    parser = argparse.ArgumentParser(description="Local stand-in for the service's server.")
    parser.add_argument("--db", required=True, help="SQLite database path, or :memory:")
    parser.add_argument("--test", action="store_true", help="serve the /_test/ controls")
    parser.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    parser.add_argument("--cert", help="PEM certificate chain: serve https and wss")
    parser.add_argument("--key", help="PEM private key of --cert")
    parser.add_argument("--recovery-wait", type=float, default=86400, metavar="SECONDS",
                        help="wait before a started recovery may be completed (default 86400)")
    parser.add_argument("--print-mail", action="store_true",
                        help="write each issued e-mail code to standard error")
    args = parser.parse_args()
    if not args.recovery_wait >= 0:
        parser.error("--recovery-wait takes a number of seconds, 0 or more")
    if bool(args.cert) != bool(args.key):
        parser.error("--cert and --key go together")
    if args.db != ":memory:":
        os.makedirs(os.path.dirname(os.path.abspath(args.db)), exist_ok=True)
    asyncio.run(serve(args))


if __name__ == "__main__":
    sys.exit(main())
