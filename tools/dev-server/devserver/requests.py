"""Reading request bodies: one JSON object, and its members by their types.

A body is UTF-8 JSON text nested at most 127 levels, with no lone surrogate and no key twice
in an object; anything else is refused with 400 "invalid_request".
"""

import array
import itertools
import json
import re

from .wire import b64url_decode, invalid_request, uuid_bytes

MAX_BODY_BYTES = 8 * 1024 * 1024
MAX_NESTING = 127  # levels read; one more is refused, as in the client's readers


async def read_body(request, nesting_limit=True):
    value = parse(await request.read(), nesting_limit)
    if not isinstance(value, dict):
        raise invalid_request()
    return value


def parse(raw, nesting_limit=True):
    # Python's parser recurses once per level: refuse deep text before it runs.
    if nesting_limit and nesting_depth(raw) > MAX_NESTING:
        raise invalid_request()
    try:
        value = json.loads(raw.decode("utf-8"), object_pairs_hook=_refuse_repeats)
    except (UnicodeDecodeError, ValueError, RecursionError):
        raise invalid_request()
    # json.loads keeps an unpaired \ud800 escape as a lone surrogate, which no text may hold.
    if _has_lone_surrogate(value):
        raise invalid_request()
    return value


_BRACKET_STEPS = bytes.maketrans(b"[{]}", b"\x01\x01\xff\xff")  # +1 and -1 as signed bytes
_NOT_BRACKETS = bytes(sorted(set(range(256)) - set(b"[]{}")))


def nesting_depth(raw):
    """How deep arrays and objects nest in JSON text; brackets inside strings do not count."""
    # Drop escaped backslashes, then escaped quotes: the quotes left delimit the strings, so
    # every other piece between them lies outside. Linear, whatever the text holds.
    unescaped = raw.replace(b"\\\\", b"").replace(b'\\"', b"")
    outside = b"".join(unescaped.split(b'"')[0::2])
    steps = array.array("b", outside.translate(_BRACKET_STEPS, _NOT_BRACKETS))
    return max(itertools.accumulate(steps), default=0)


def _refuse_repeats(pairs):
    members = {}
    for key, value in pairs:
        if key in members:
            raise ValueError("repeated key")
        members[key] = value
    return members


_SURROGATE = re.compile("[\ud800-\udfff]")


def _has_lone_surrogate(value):
    pending = [value]
    while pending:
        item = pending.pop()
        if isinstance(item, str):
            if _SURROGATE.search(item):
                return True
        elif isinstance(item, dict):
            pending.extend(item)
            pending.extend(item.values())
        elif isinstance(item, list):
            pending.extend(item)
    return False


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
