"""Reading request bodies by the rules the client reads the server's answers with.

A body is UTF-8 JSON text of at most 8 MiB (more is answered 413 "too_large"), nested at most
127 levels, with no lone surrogate, NaN or Infinity and no key twice in an object. A record is
an object, or, when its members have a declared order, an array of exactly that many values.
Unknown members are skipped; a required member must be present and not null; every member
must have its JSON type. Whatever breaks a rule is refused with 400 "invalid_request".
"""

import array
import itertools
import json
import re

from .wire import b64url_decode, invalid_request, uuid_bytes

MAX_BODY_BYTES = 8 * 1024 * 1024
MAX_NESTING = 127  # levels read; one more is refused, as in the client's readers


async def read_body(request, *members):
    """The body as a record; `members`, in their declared order, allow the array form."""
    return Body(parse(await request.read()), members)


async def read_object(request, nesting_limit=True):
    """The body as a plain JSON object."""
    value = parse(await request.read(), nesting_limit)
    if not isinstance(value, dict):
        raise invalid_request()
    return value


def parse(raw, nesting_limit=True):
    # Python's parser recurses once per level: refuse deep text before it runs.
    if nesting_limit and nesting_depth(raw) > MAX_NESTING:
        raise invalid_request()
    try:
        value = json.loads(raw.decode("utf-8"), object_pairs_hook=_refuse_repeats,
                           parse_constant=_refuse_constant)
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


def _refuse_constant(name):
    raise ValueError(f"{name} is not JSON")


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


class Body:
    """One record of a request; each reader refuses a member that is missing or malformed."""

    def __init__(self, value, members=()):
        if isinstance(value, list) and members and len(value) == len(members):
            value = dict(zip(members, value))
        if not isinstance(value, dict):
            raise invalid_request()
        self._members = value

    def _required(self, key):
        value = self._members.get(key)
        if value is None:
            raise invalid_request()
        return value

    def text(self, key):
        value = self._required(key)
        if not isinstance(value, str):
            raise invalid_request()
        return value

    def optional_text(self, key):
        """A text, or None when the member is absent or null."""
        value = self._members.get(key)
        if value is not None and not isinstance(value, str):
            raise invalid_request()
        return value

    def text_or_null(self, key):
        """A member that must be written, as a text or as null (None)."""
        if key not in self._members:
            raise invalid_request()
        return self.optional_text(key)

    def data(self, key, length=None, at_least=None):
        """Base64url bytes, optionally of an exact or least length."""
        value = b64url_decode(self._required(key))
        if (value is None or (length is not None and len(value) != length)
                or (at_least is not None and len(value) < at_least)):
            raise invalid_request()
        return value

    def id(self, key):
        value = uuid_bytes(self._required(key))
        if value is None:
            raise invalid_request()
        return value

    def uint(self, key, bits):
        value = self._required(key)
        if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < 1 << bits:
            raise invalid_request()
        return value

    def record(self, key, *members):
        return Body(self._required(key), members)

    def flag(self, key, default=False):
        """A boolean; `default` when the member is absent (null is refused)."""
        if key not in self._members:
            return default
        value = self._members[key]
        if not isinstance(value, bool):
            raise invalid_request()
        return value

    def optional_id(self, key):
        """An id, or None when the member is absent or null."""
        if self._members.get(key) is None:
            return None
        return self.id(key)

    def optional_record(self, key, *members):
        """A record, or None when the member is absent or null."""
        if self._members.get(key) is None:
            return None
        return self.record(key, *members)

    def records(self, key, *members):
        """A list of records; an empty list when the member is absent (null is refused)."""
        if key not in self._members:
            return []
        value = self._members[key]
        if not isinstance(value, list):
            raise invalid_request()
        return [Body(element, members) for element in value]

    def keys(self):
        """The member names, in the order they came."""
        return list(self._members)


def members_once(records, key):
    """(record, id) for each record of a member list, in order, the id read from `key`; a person
    listed twice is refused as an unreadable list."""
    seen = set()
    listed = []
    for record in records:
        member_id = record.id(key)
        if member_id in seen:
            raise invalid_request()
        seen.add(member_id)
        listed.append((record, member_id))
    return listed
