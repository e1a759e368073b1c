"""Signed statements, built as the client builds them, and their check.

Each field is a 4-byte big-endian length and the bytes, the label first; ids are their 16 raw
bytes and numbers 8 bytes big-endian.
"""

import hashlib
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


# The words statements use for grantees: a group is a "team", a space an "org".
GRANTEE_WORDS = {"user": "user", "group": "team", "space": "org"}


def item_access_statement(item_id, grantee_type, grantee_id, permission, item_key_epoch,
                          grantee_key_epoch, wrapped_key, granted_by):
    return transcript("vorlamen/item-access/v1", item_id,
                      GRANTEE_WORDS[grantee_type].encode("utf-8"), grantee_id,
                      permission.encode("utf-8"), u64(item_key_epoch), u64(grantee_key_epoch),
                      hashlib.sha256(bytes(wrapped_key)).digest(), granted_by)


def backup_invitation_statement(invitation_id, item_id, email, inviter_id):
    return transcript("vorlamen/backup-invitation/v1", invitation_id, item_id,
                      email.encode("utf-8"), inviter_id)


def org_invitation_statement(invitation_id, space_id, key_epoch, public_key, email, role,
                             inviter_id):
    return transcript("vorlamen/org-invitation/v1", invitation_id, space_id, u64(key_epoch),
                      public_key, email.encode("utf-8"), role.encode("utf-8"), inviter_id)


def verifies(public_key, message, signature):
    try:
        VerifyKey(bytes(public_key)).verify(message, bytes(signature))
        return True
    except (BadSignatureError, ValueError, TypeError):
        return False


# The words version statements use for owners: a space is an "org".
OWNER_WORDS = {"user": "user", "space": "org"}


def item_version_statement(item_id, owner_type, owner_id, version, key_epoch, author_id, body,
                           conflict=False):
    label = "vorlamen/item-conflict-version/v1" if conflict else "vorlamen/item-version/v1"
    return transcript(label, item_id, OWNER_WORDS[owner_type].encode("utf-8"), owner_id,
                      u64(version), u64(key_epoch), author_id,
                      hashlib.sha256(bytes(body)).digest())


def recovery_proof_statement(challenge, account_id, purpose, device_id=None, device_key=None):
    fields = [challenge, account_id, purpose.encode("utf-8")]
    if purpose == "complete":
        fields += [device_id, device_key]
    return transcript("vorlamen/recovery-proof/v1", *fields)
