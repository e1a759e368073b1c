"""The aiohttp application: routes, and every failure answered as {"error": code}."""

from aiohttp import web

from . import auth, devices, test_controls
from .requests import MAX_BODY_BYTES
from .wire import ApiFailure, failure_response


@web.middleware
async def conventions(request, handler):
    if not request.path.startswith("/_test/"):
        controls = test_controls.controls_of(request)
        raw = await request.read()
        controls.requests.append({
            "method": request.method,
            "path": request.raw_path,
            "authorized": request.headers.get("Authorization", "").startswith("Bearer "),
            "userAgent": request.headers.get("User-Agent"),
            "accept": request.headers.get("Accept"),
            "contentType": request.headers.get("Content-Type"),
            "body": raw.decode("utf-8", errors="replace"),
        })
        queued = controls.scripts.get((request.method, request.raw_path.split("?", 1)[0]))
        if queued:
            return await test_controls.scripted_answer(request, queued.pop(0))
    try:
        return await handler(request)
    except ApiFailure as failure:
        return failure_response(failure.status, failure.code)
    except web.HTTPNotFound:
        return failure_response(404, "not_found")
    except web.HTTPMethodNotAllowed:
        return failure_response(405, "method_not_allowed")
    except web.HTTPRequestEntityTooLarge:
        return failure_response(413, "too_large")


def make_app(state, test_controls_on):
    app = web.Application(middlewares=[conventions], client_max_size=MAX_BODY_BYTES)
    app["state"] = state
    app["controls"] = test_controls.Controls()
    app.add_routes(auth.routes)
    app.add_routes(devices.routes)
    if test_controls_on:
        app.add_routes(test_controls.routes)
    return app
