"""Reading request bodies: one JSON object, and its members by their types."""

import json

from .wire import b64url_decode, invalid_request, uuid_bytes

MAX_BODY_BYTES = 8 * 1024 * 1024


def _refuse_repeats(pairs):
    members = {}
    for key, value in pairs:
        if key in members:
            raise ValueError("repeated key")
        members[key] = value
    return members


async def read_body(request):
    raw = await request.read()
    try:
        value = json.loads(raw.decode("utf-8"), object_pairs_hook=_refuse_repeats)
    except (UnicodeDecodeError, ValueError):
        raise invalid_request()
    if not isinstance(value, dict):
        raise invalid_request()
    return value


def want_text(body, key, optional=False):
    value = body.get(key)
    if value is None and optional:
        return None
    if not isinstance(value, str):
        raise invalid_request()
    return value


def want_bytes(body, key, length=None, at_least=None):
    value = b64url_decode(body.get(key))
    if value is None:
        raise invalid_request()
    if length is not None and len(value) != length:
        raise invalid_request()
    if at_least is not None and len(value) < at_least:
        raise invalid_request()
    return value


def want_id(body, key):
    value = uuid_bytes(body.get(key))
    if value is None:
        raise invalid_request()
    return value


def want_uint(body, key, bits):
    value = body.get(key)
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < (1 << bits):
        raise invalid_request()
    return value


def want_object(body, key):
    value = body.get(key)
    if not isinstance(value, dict):
        raise invalid_request()
    return value
