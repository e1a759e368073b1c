#!/usr/bin/python3
"""Writes the access_view target's corpus: access lists whose signatures verify in the target's
fixed vault (the granter's seed and ids are the target's), so that fuzzing starts past every
check, and a few that each break one. Uses the dev server's statements and PyNaCl."""

import base64
import hashlib
import json
import pathlib
import sys
import uuid

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tools" / "dev-server"))

from nacl.signing import SigningKey  # noqa: E402

from devserver import statements  # noqa: E402
from devserver.circles import team_public_key_statement  # noqa: E402

SELF = bytes([0xac, 0xc0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
              0x0d, 0x0e])
GRANTER = bytes([0x47] * 8 + [0x87] + [0x47] * 7)
GRANTER_KEY = SigningKey(bytes([0x6b] * 32))
BEA_KEY = SigningKey(bytes([0x5b] * 32))
BEA = bytes([0x5b] * 6 + [0x45, 0x5b, 0x9b] + [0x5b] * 7)
ITEM = bytes([0x11] * 6 + [0x41, 0x11, 0x91] + [0x11] * 7)
GROUP = bytes([0x22] * 6 + [0x42, 0x22, 0xa2] + [0x22] * 7)


def b64(data):
    return base64.urlsafe_b64encode(bytes(data)).rstrip(b"=").decode()


def text(raw):
    return str(uuid.UUID(bytes=raw))


def entry(grantee_type, grantee_id, permission, wrapped, owner=False):
    signature = GRANTER_KEY.sign(statements.item_access_statement(
        ITEM, grantee_type, grantee_id, permission, 1, 1, wrapped, GRANTER)).signature
    return {"granteeType": grantee_type, "granteeId": text(grantee_id),
            "permission": permission, "itemKeyEpoch": 1, "granteeKeyEpoch": 1,
            "wrappedKey": b64(wrapped), "grantedBy": text(GRANTER), "signature": b64(signature),
            "owner": owner}


def access_list():
    ciphertext = bytes(range(80))
    item_signature = GRANTER_KEY.sign(statements.item_version_statement(
        ITEM, "user", GRANTER, 3, 1, GRANTER, ciphertext)).signature
    wrapped = bytes(range(32, 32 + 80))
    own = entry("user", SELF, "edit", wrapped)
    access = {key: own[key] for key in ("granteeType", "permission", "itemKeyEpoch",
                                        "granteeKeyEpoch", "wrappedKey", "grantedBy",
                                        "signature")}
    access["granteeId"] = None
    item = {"id": text(ITEM), "owner": {"type": "user", "id": text(GRANTER), "deleted": False},
            "version": 3, "keyEpoch": 1, "ciphertext": b64(ciphertext),
            "authorId": text(GRANTER), "signature": b64(item_signature),
            "updatedAt": "2024-03-01T12:00:00Z", "deletedAt": None, "rekeyPending": False,
            "accessCount": 4, "level": "edit", "access": access}
    bea_encryption = bytes([0x33] * 32)
    bea_signing = bytes(BEA_KEY.verify_key)
    bea = {"id": text(BEA), "email": "bea@fuzz.example", "identityEpoch": 1,
           "encryptionPublicKey": b64(bea_encryption), "signingPublicKey": b64(bea_signing),
           "identitySignature": b64(BEA_KEY.sign(statements.identity_statement(
               BEA, 1, bea_encryption, bea_signing)).signature),
           "member": None, "name": "Bea", "avatarVersion": 0}
    group_key = bytes([0x44] * 32)
    group = {"id": text(GROUP), "name": "Design", "keyEpoch": 1, "publicKey": b64(group_key),
             "publicKeySignature": b64(GRANTER_KEY.sign(
                 team_public_key_statement(GROUP, 1, group_key)).signature),
             "signedBy": text(GRANTER), "system": False, "members": 2}
    return {"item": item,
            "entries": [entry("user", GRANTER, "manage", wrapped, owner=True), own,
                        entry("user", BEA, "view", wrapped), entry("group", GROUP, "view", wrapped)],
            "people": [bea], "groups": [group], "spaces": []}


def corpus():
    whole = access_list()
    yield "signed", whole
    broken = json.loads(json.dumps(whole))
    broken["entries"][2]["permission"] = "edit"
    yield "entry_signature_mismatch", broken
    broken = json.loads(json.dumps(whole))
    broken["groups"][0]["system"] = True
    yield "everyone_group", broken
    broken = json.loads(json.dumps(whole))
    broken["item"]["version"] = 4
    yield "item_unsigned", broken
    yield "array_form", [whole["item"], whole["entries"], whole["people"]]


def main():
    for name, value in corpus():
        (HERE / "corpus" / (name + ".json")).write_text(json.dumps(value) + "\n")


if __name__ == "__main__":
    main()
