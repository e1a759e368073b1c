"""Wire forms of the API: base64url, ids, times, JSON answers and failures."""

import base64
import datetime
import json
import re
import uuid

from aiohttp import web

B64URL_ALPHABET = frozenset("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")


def b64url(data):
    return base64.urlsafe_b64encode(bytes(data)).rstrip(b"=").decode("ascii")


def b64url_decode(text):
    """Strict base64url without padding; None when the text is not in that exact form."""
    if not isinstance(text, str) or len(text) % 4 == 1:
        return None
    if any(c not in B64URL_ALPHABET for c in text):
        return None
    data = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    # Canonical form only: non-zero trailing bits would re-encode differently.
    return data if b64url(data) == text else None


def uuid_text(raw):
    return str(uuid.UUID(bytes=bytes(raw)))


_HYPHENATED = "([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})"
# The four text forms the client reads: 32 digits, hyphenated, hyphenated in braces, and
# hyphenated after "urn:uuid:" in any case. uuid.UUID alone is far laxer (any mix of "urn:",
# "uuid:" and braces, hyphens anywhere, underscores, signs, white space, non-ASCII digits).
_UUID_FORMS = re.compile(
    f"([0-9a-fA-F]{{32}})|{_HYPHENATED}|\\{{{_HYPHENATED}\\}}|(?i:urn:uuid:){_HYPHENATED}")


def uuid_bytes(text):
    """The 16 bytes of an id in one of its text forms, or None."""
    match = _UUID_FORMS.fullmatch(text) if isinstance(text, str) else None
    if match is None:
        return None
    return bytes.fromhex(match[match.lastindex].replace("-", ""))


def rfc3339(seconds):
    moment = datetime.datetime.fromtimestamp(seconds, tz=datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def answer(value, status=200):
    return web.json_response(value, status=status, dumps=compact)


class ApiFailure(Exception):
    """A refusal, answered as {"error": code} with its status."""

    def __init__(self, status, code):
        super().__init__(code)
        self.status = status
        self.code = code


def failure_response(status, code):
    return answer({"error": code}, status=status)


def invalid_request():
    return ApiFailure(400, "invalid_request")
