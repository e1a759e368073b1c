"""Wire forms of the API: base64url, ids, times, JSON answers and failures."""

import base64
import datetime
import json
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


def uuid_bytes(text):
    if not isinstance(text, str):
        return None
    try:
        return uuid.UUID(text).bytes
    except ValueError:
        return None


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
