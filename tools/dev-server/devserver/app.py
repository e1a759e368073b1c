"""The aiohttp application: routes, and every failure answered as {"error": code}, aiohttp's own
refusals included."""

import re
import sys
import traceback

from aiohttp import web, web_protocol

from . import (account_ops, auth, devices, events, invitations, item_push, items, manifest,
               keepings, named_records, people, recovery, recovery_code, seed_controls, signals,
               space_changes, spaces, sync, test_controls, traffic)
from . import moves
from .requests import MAX_BODY_BYTES
from .wire import ApiFailure, failure_response

# aiohttp refuses a body that reaches its limit, so the limit is one byte past ours.
CLIENT_MAX_SIZE = MAX_BODY_BYTES + 1


@web.middleware
async def conventions(request, handler):
    try:
        # Read here, inside the error handling, so that an oversized body gets an ErrorJson.
        await request.read()
        return await handler(request)
    except ApiFailure as failure:
        return failure_response(failure.status, failure.code)
    except web.HTTPNotFound:
        return failure_response(404, "not_found")
    except web.HTTPMethodNotAllowed:
        return failure_response(405, "method_not_allowed")
    except web.HTTPRequestEntityTooLarge:
        return failure_response(413, "too_large")
    except web.HTTPClientError as refusal:
        # aiohttp's own refusal from inside a handler (a WebSocket handshake without its
        # headers, for one): the client's doing, not a fault here.
        return failure_response(refusal.status, "invalid_request")
    except Exception:  # a fault of this server: say so on stderr, still answer in form
        traceback.print_exc(file=sys.stderr)
        return failure_response(500, "internal_error")


class Protocol(web_protocol.RequestHandler):
    """aiohttp's own refusals, of a request it could not read (a header over its limits, a
    broken request line), answered as {"error": code} too. A refusal is the client's doing, so
    it is not logged; a fault of this server still is."""

    def handle_error(self, request, status=500, exc=None, message=None):
        if status >= 500:
            self.log_exception("Error handling request", exc_info=exc)
        if request.writer.output_size > 0:
            raise ConnectionError("an answer was already under way")
        if status >= 500:
            code = "internal_error"
        elif status in (413, 431):
            code = "too_large"
        else:
            code = "invalid_request"
        response = failure_response(status, code)
        response.force_close()
        return response


def protocol_of(server, loop, **options):
    """A connection's protocol, as aiohttp's `web.Server` makes one, with the refusals above."""
    return Protocol(server, loop=loop, **options)


# An id in a path is read by the reader of ids in bodies, in every form it takes; aiohttp's plain
# "{name}" stops at braces, so the braced form never reached it.
_PATH_ID = re.compile(r"\{(\w+_id)\}")


def _ids_in_every_form(table):
    return [web.RouteDef(route.method, _PATH_ID.sub(r"{\1:[^/]+}", route.path), route.handler,
                         route.kwargs) for route in table]


def make_app(state, test_controls_on):
    middlewares = [conventions]
    if test_controls_on:
        # Held answers and the in-flight count cover scripted answers too.
        middlewares.append(traffic.hold_and_time)
        middlewares.append(test_controls.log_and_script)
    app = web.Application(middlewares=middlewares, client_max_size=CLIENT_MAX_SIZE)
    app["state"] = state
    app["hub"] = signals.Hub()

    def add_routes(table):
        app.add_routes(_ids_in_every_form(table))

    add_routes(auth.routes)
    add_routes(devices.routes)
    add_routes(people.routes)
    add_routes(items.routes)
    add_routes(item_push.routes)
    add_routes(invitations.routes)
    add_routes(named_records.routes)
    add_routes(events.routes)
    add_routes(sync.routes)
    add_routes(manifest.routes)
    add_routes(spaces.routes)
    add_routes(space_changes.routes)
    add_routes(signals.routes)
    add_routes(account_ops.routes)
    add_routes(recovery.routes)
    add_routes(recovery_code.routes)
    add_routes(keepings.routes)
    add_routes(moves.routes)
    if test_controls_on:
        app["controls"] = test_controls.Controls()
        app["traffic"] = traffic.Traffic()
        add_routes(test_controls.routes)
        add_routes(traffic.routes)
        add_routes(seed_controls.routes)
        add_routes(named_records.test_routes)
        add_routes(item_push.test_routes)
        app["sync_controls"] = sync.SyncControls()
        add_routes(sync.test_routes)
        add_routes(spaces.test_routes)
        add_routes(space_changes.test_routes)
        add_routes(signals.test_routes)
        add_routes(account_ops.test_routes)
        add_routes(recovery.test_routes)
    return app
