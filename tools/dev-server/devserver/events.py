"""Usage events: each posted event object is taken and answered with nothing."""

from aiohttp import web

from .requests import read_object

routes = web.RouteTableDef()


@routes.post("/v1/events")
async def post_event(request):
    # Read by the usual rules, so a malformed body still gets its 400; the event is not kept.
    await read_object(request)
    return web.Response(status=204)
