"""Signed statements, built as the client builds them, and their check.

Each field is a 4-byte big-endian length and the bytes, the label first; ids are their 16 raw
bytes and numbers 8 bytes big-endian.
"""

import struct

from nacl.exceptions import BadSignatureError
from nacl.signing import VerifyKey


def transcript(label, *fields):
    out = bytearray()
    for field in (label.encode("utf-8"),) + fields:
        out += struct.pack(">I", len(field)) + bytes(field)
    return bytes(out)


def u64(value):
    return struct.pack(">Q", value)


def identity_statement(account_id, epoch, encryption_key, signing_key):
    return transcript("vorlamen/identity/v1", account_id, u64(epoch), encryption_key, signing_key)


def login_key_statement(account_id, version, login_key):
    return transcript("vorlamen/login-key/v1", account_id, u64(version), login_key)


def recovery_login_key_statement(account_id, version, recovery_key):
    return transcript("vorlamen/recovery-login-key/v1", account_id, u64(version), recovery_key)


def login_proof_statement(challenge, account_id, device_id, device_key):
    return transcript("vorlamen/login-proof/v1", challenge, account_id, device_id, device_key)


def reauth_statement(challenge, account_id, device_id):
    return transcript("vorlamen/reauth/v1", challenge, account_id, device_id)


def device_session_statement(challenge, account_id, device_id):
    return transcript("vorlamen/device-session/v1", challenge, account_id, device_id)


def verifies(public_key, message, signature):
    try:
        VerifyKey(bytes(public_key)).verify(message, bytes(signature))
        return True
    except (BadSignatureError, ValueError, TypeError):
        return False
