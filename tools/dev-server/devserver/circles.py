"""Spaces and groups with their key pairs and signed grants, made the way the service makes them.

Each circle (a space or a group) has an X25519 key pair per key epoch. Its public key is signed
with the signer's Ed25519 identity key (PyNaCl) over the circle's public-key statement; its secret
key reaches a member, or a group's space, as a grant: the key sealed with RFC 9180 HPKE in base
mode (DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20-Poly1305) to the grantee's X25519 key,
with the wrap statement as info, and the grant statement over the SHA-256 of the wrapped key
signed by the granter. Records are written as compact JSON with every field in the records'
order, none left out.

`fixture()` builds the circles the client's key ring tests open; everything in it follows from
fixed labels, so that it can be made again and compared byte for byte:

    /usr/bin/python3 -m devserver.circles --write PATH | --check PATH
    /usr/bin/python3 -m devserver.circles --key-ring-fuzz-seed PATH
"""

import argparse
import base64
import hashlib
import hmac
import json
import sys
import uuid

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.serialization import (Encoding, NoEncryption, PrivateFormat,
                                                          PublicFormat)
from nacl.signing import SigningKey

from .statements import transcript, u64


def b64(data):
    return base64.urlsafe_b64encode(bytes(data)).rstrip(b"=").decode("ascii")

# --- RFC 9180, mode base, DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20-Poly1305 ---------

KEM_SUITE = b"KEM\x00\x20"
HPKE_SUITE = b"HPKE\x00\x20\x00\x01\x00\x03"


def _extract(salt, ikm):
    return hmac.new(salt or bytes(32), ikm, hashlib.sha256).digest()


def _expand(prk, info, length):
    out, block, counter = b"", b"", 1
    while len(out) < length:
        block = hmac.new(prk, block + info + bytes([counter]), hashlib.sha256).digest()
        out += block
        counter += 1
    return out[:length]


def _labeled_extract(salt, suite, label, ikm):
    return _extract(salt, b"HPKE-v1" + suite + label + ikm)


def _labeled_expand(prk, suite, label, info, length):
    return _expand(prk, length.to_bytes(2, "big") + b"HPKE-v1" + suite + label + info, length)


def raw_public(private):
    return private.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def derive_key_pair(ikm):
    """DeriveKeyPair of DHKEM(X25519, HKDF-SHA256) (RFC 9180, section 7.1.3)."""
    prk = _labeled_extract(b"", KEM_SUITE, b"dkp_prk", ikm)
    return X25519PrivateKey.from_private_bytes(_labeled_expand(prk, KEM_SUITE, b"sk", b"", 32))


def _key_schedule(shared, info):
    context = (b"\x00" + _labeled_extract(b"", HPKE_SUITE, b"psk_id_hash", b"")
               + _labeled_extract(b"", HPKE_SUITE, b"info_hash", info))
    secret = _labeled_extract(shared, HPKE_SUITE, b"secret", b"")
    return (_labeled_expand(secret, HPKE_SUITE, b"key", context, 32),
            _labeled_expand(secret, HPKE_SUITE, b"base_nonce", context, 12))


def _shared_secret(dh, enc, recipient_public):
    prk = _labeled_extract(b"", KEM_SUITE, b"eae_prk", dh)
    return _labeled_expand(prk, KEM_SUITE, b"shared_secret", enc + recipient_public, 32)


def seal(recipient_public, info, plaintext, ephemeral_ikm, aad=b""):
    """SetupBaseS and one Seal: (enc, ciphertext with its tag). The ephemeral key pair is
    DeriveKeyPair(ephemeral_ikm)."""
    ephemeral = derive_key_pair(ephemeral_ikm)
    enc = raw_public(ephemeral)
    dh = ephemeral.exchange(X25519PublicKey.from_public_bytes(recipient_public))
    key, nonce = _key_schedule(_shared_secret(dh, enc, recipient_public), info)
    return enc, ChaCha20Poly1305(key).encrypt(nonce, plaintext, aad)


def open_sealed(recipient_secret, info, enc, ciphertext, aad=b""):
    private = X25519PrivateKey.from_private_bytes(recipient_secret)
    dh = private.exchange(X25519PublicKey.from_public_bytes(enc))
    key, nonce = _key_schedule(_shared_secret(dh, enc, raw_public(private)), info)
    return ChaCha20Poly1305(key).decrypt(nonce, ciphertext, aad)


# --- statements ---------------------------------------------------------------------------------

def org_public_key_statement(space_id, epoch, public_key):
    return transcript("vorlamen/org-public-key/v1", space_id, u64(epoch), public_key)


def team_public_key_statement(group_id, epoch, public_key):
    return transcript("vorlamen/team-public-key/v1", group_id, u64(epoch), public_key)


def org_key_statement(space_id, epoch, member_id, member_epoch):
    return transcript("vorlamen/org-key/v1", space_id, u64(epoch), member_id, u64(member_epoch))


def team_key_statement(group_id, epoch, holder_kind, holder_id, holder_epoch):
    return transcript("vorlamen/team-key/v1", group_id, u64(epoch), holder_kind.encode(),
                      holder_id, u64(holder_epoch))


def org_key_grant_statement(space_id, epoch, member_id, member_epoch, wrapped, granter):
    return transcript("vorlamen/org-key-grant/v1", space_id, u64(epoch), member_id,
                      u64(member_epoch), hashlib.sha256(wrapped).digest(), granter)


def team_key_grant_statement(group_id, epoch, holder_kind, holder_id, holder_epoch, wrapped,
                             granter):
    return transcript("vorlamen/team-key-grant/v1", group_id, u64(epoch), holder_kind.encode(),
                      holder_id, u64(holder_epoch), hashlib.sha256(wrapped).digest(), granter)


# --- people and circles -------------------------------------------------------------------------

def _seed(label):
    return hashlib.sha256(b"vorlamen circle fixture/" + label.encode()).digest()


def _id(label):
    return uuid.UUID(bytes=_seed("id/" + label)[:16], version=4).bytes


class Person:
    """An account: id, identity epoch, X25519 and Ed25519 keys and a record key."""

    def __init__(self, label, email, epoch=1, key_label=None):
        self.id = _id("person/" + label)
        self.email = email
        self.epoch = epoch
        keys = key_label or label
        self.encryption_secret = raw_secret(derive_key_pair(_seed("enc/" + keys)))
        self.encryption_public = raw_public(derive_key_pair(_seed("enc/" + keys)))
        self.signing = SigningKey(_seed("sign/" + keys))
        self.record_key = _seed("record/" + keys)

    @property
    def signing_public(self):
        return bytes(self.signing.verify_key)

    def sign(self, message):
        return self.signing.sign(message).signature


def raw_secret(private):
    return private.private_bytes(Encoding.Raw, PrivateFormat.Raw, NoEncryption())


class Circle:
    """One circle's key pair at one epoch."""

    def __init__(self, label, epoch):
        self.label = label
        self.id = _id("circle/" + label.split("@")[0])
        self.epoch = epoch
        private = derive_key_pair(_seed(f"circle/{label}/{epoch}"))
        self.secret = raw_secret(private)
        self.public = raw_public(private)


def _ikm(*parts):
    return _seed("ephemeral/" + "/".join(str(p) for p in parts))


def space_grant(space, member, granter, member_epoch=None, recipient_public=None,
                wrap_secret=None):
    """The space's key wrapped for `member` and signed by `granter`."""
    member_epoch = member.epoch if member_epoch is None else member_epoch
    info = org_key_statement(space.id, space.epoch, member.id, member_epoch)
    enc, ciphertext = seal(recipient_public or member.encryption_public, info,
                           wrap_secret or space.secret, _ikm(space.label, member.email))
    wrapped = enc + ciphertext
    signature = granter.sign(org_key_grant_statement(space.id, space.epoch, member.id,
                                                     member_epoch, wrapped, granter.id))
    return {"keyEpoch": space.epoch, "granteeKeyEpoch": member_epoch,
            "wrappedKey": wrapped, "wrappedBy": granter.id, "signature": signature}


def group_grant(group, holder_kind, holder_id, holder_epoch, holder_public, granter):
    info = team_key_statement(group.id, group.epoch, holder_kind, holder_id, holder_epoch)
    enc, ciphertext = seal(holder_public, info, group.secret,
                           _ikm(group.label, holder_kind, holder_epoch))
    wrapped = enc + ciphertext
    signature = granter.sign(team_key_grant_statement(group.id, group.epoch, holder_kind,
                                                      holder_id, holder_epoch, wrapped,
                                                      granter.id))
    # keyEpoch: the epoch of the key the group's key is wrapped for (a space's), else the
    # group's own epoch.
    key_epoch = holder_epoch if holder_kind == "org" else group.epoch
    return {"keyEpoch": key_epoch,
            "granteeKeyEpoch": holder_epoch if holder_kind == "user" else None,
            "wrappedKey": wrapped, "wrappedBy": granter.id, "signature": signature}


def space_record(space, name, role, signer, plan=None, policies=None, key=None,
                 rotation_pending=False, everyone_pending=False, public=None):
    public = space.public if public is None else public
    return {"id": space.id, "name": name, "role": role, "keyEpoch": space.epoch,
            "publicKey": public,
            "publicKeySignature": signer.sign(org_public_key_statement(space.id, space.epoch,
                                                                       public)),
            "signedBy": signer.id, "rotationPending": rotation_pending, "plan": plan,
            "policies": policies or {}, "key": key, "everyonePending": everyone_pending}


def group_record(group, space, name, signer, role=None, key=None, space_key=None,
                 system=False, rotation_pending=False):
    return {"id": group.id, "spaceId": space.id, "name": name, "keyEpoch": group.epoch,
            "publicKey": group.public,
            "publicKeySignature": signer.sign(team_public_key_statement(group.id, group.epoch,
                                                                        group.public)),
            "signedBy": signer.id, "rotationPending": rotation_pending, "role": role,
            "key": key, "spaceKey": space_key, "system": system}


# --- the written form ---------------------------------------------------------------------------

POLICY_KEYS = ("confirmMembers", "memberExport", "defaultToSpace")
GRANT_KEYS = ("keyEpoch", "granteeKeyEpoch", "wrappedKey", "wrappedBy", "signature")
SPACE_KEYS = ("id", "name", "role", "keyEpoch", "publicKey", "publicKeySignature", "signedBy",
              "rotationPending", "plan", "policies", "key", "everyonePending")
GROUP_KEYS = ("id", "spaceId", "name", "keyEpoch", "publicKey", "publicKeySignature", "signedBy",
              "rotationPending", "role", "key", "spaceKey", "system")
ID_KEYS = ("id", "spaceId", "signedBy", "wrappedBy")


def _value(key, value):
    if value is None or isinstance(value, (bool, int, str)):
        return value
    if key in ID_KEYS:
        return str(uuid.UUID(bytes=bytes(value)))
    return b64(bytes(value))


def _grant_json(grant):
    if grant is None:
        return None
    return {key: _value(key, grant[key]) for key in GRANT_KEYS}


def record_json(record, keys):
    """The record as a JSON-ready dict in `keys` order: ids as hyphenated lower-case text, bytes
    as base64url without padding, every policy written."""
    out = {}
    for key in keys:
        value = record[key]
        if key in ("key", "spaceKey"):
            out[key] = _grant_json(value)
        elif key == "policies":
            out[key] = {name: bool(value.get(name, False)) for name in POLICY_KEYS}
        else:
            out[key] = _value(key, value)
    return out


def space_json(record):
    return record_json(record, SPACE_KEYS)


def group_json(record):
    return record_json(record, GROUP_KEYS)


def dumps(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


# --- the fixture --------------------------------------------------------------------------------

def _person_json(person, with_secrets):
    out = {"id": str(uuid.UUID(bytes=person.id)), "email": person.email,
           "identityEpoch": person.epoch,
           "encryptionPublicKey": b64(person.encryption_public),
           "signingPublicKey": b64(person.signing_public)}
    if with_secrets:
        out.update({"encryptionSecret": b64(person.encryption_secret),
                    "signingSeed": b64(bytes(person.signing)),
                    "recordKey": b64(person.record_key)})
    return out


def fixture():
    """Account A's view: its keys, its contacts, the circles the server sends it, the keys its
    ring must hold, and one space broken in each way the ring must refuse."""
    a = Person("a", "a@example.com")
    b = Person("b", "b@example.com", epoch=2)
    c = Person("c", "c@example.com")
    # P's trusted identity is the one A saw first; P's current one is only offered to A.
    p_old = Person("p", "p@example.com", key_label="p-old")
    p_new = Person("p", "p@example.com", epoch=2, key_label="p-new")

    family, work, club = Circle("family", 4), Circle("work", 2), Circle("club", 2)
    club_before = Circle("club", 1)
    kids, everyone, leads, night = (Circle("kids", 3), Circle("everyone", 1), Circle("leads", 5),
                                    Circle("night", 1))
    cooks, bakers = Circle("cooks", 2), Circle("bakers", 1)
    family_later = Circle("family@later", 5)

    name = "Família \"Q\" \\ \t\n\b\f\r\x01\x1f\x7f 家 😀"
    spaces = [
        space_record(family, name, "owner", b, plan="family",
                     policies={"confirmMembers": True}, key=space_grant(family, a, b)),
        space_record(work, "Work", "admin", b, plan="business",
                     policies={"memberExport": True, "defaultToSpace": True},
                     key=space_grant(work, a, b), everyone_pending=True),
        space_record(club, "Club", "member", b, key=space_grant(club, a, b),
                     everyone_pending=True, rotation_pending=True),
    ]
    tampered = group_grant(leads, "user", a.id, a.epoch, a.encryption_public, b)
    tampered["signature"] = bytes([tampered["signature"][0] ^ 1]) + tampered["signature"][1:]
    groups = [
        group_record(kids, family, "Kids", b, role="member",
                     key=group_grant(kids, "user", a.id, a.epoch, a.encryption_public, b)),
        group_record(everyone, work, "Everyone", b, system=True,
                     space_key=group_grant(everyone, "org", work.id, work.epoch, work.public, b)),
        group_record(cooks, work, "Cooks", b, role="manager",
                     key=group_grant(cooks, "user", a.id, a.epoch, a.encryption_public, b)),
        # Its own grant does not verify; the one to its space does.
        group_record(leads, work, "Leads", c, role="Admin", key=tampered,
                     space_key=group_grant(leads, "org", work.id, work.epoch, work.public, b)),
        # Wrapped for the club's key before its rotation: no key until it names epoch 2.
        group_record(night, club, "Night", b,
                     space_key=group_grant(night, "org", club.id, 1, club_before.public, b)),
        # Signed by P, whose current key A has not accepted.
        group_record(bakers, club, "Bakers", p_new, role="member",
                     key=group_grant(bakers, "user", a.id, a.epoch, a.encryption_public, b)),
    ]
    # The same space cached a second time under another row, at a later epoch.
    later = space_record(family_later, name, "owner", b, plan="family",
                         key=space_grant(family_later, a, b))

    def family_with(**changes):
        record = dict(spaces[0])
        record.update(changes)
        return record

    good = spaces[0]["key"]
    other = Circle("family@other", 4)
    broken = {
        "unknown role": family_with(role="Owner"),
        "pending signer": space_record(family, name, "owner", p_new, plan="family",
                                       key=space_grant(family, a, b)),
        "no key": family_with(key=None),
        "older grant": family_with(key=_grant_at_epoch(family, 3, a, b)),
        "no grantee epoch": family_with(key=dict(good, granteeKeyEpoch=None)),
        "32-byte wrapped key": family_with(key=dict(good, wrappedKey=good["wrappedKey"][:32])),
        "63-byte signature": family_with(key=dict(good, signature=good["signature"][:63])),
        "unknown granter": family_with(key=space_grant(family, a, Person("x", "x@example.com"))),
        "tampered grant signature": family_with(
            key=dict(good, signature=bytes([good["signature"][0] ^ 0x80]) + good["signature"][1:])),
        "wrapped for another member": family_with(
            key=space_grant(family, a, b, recipient_public=c.encryption_public)),
        "another public key": space_record(family, name, "owner", b, plan="family",
                                           key=space_grant(family, a, b),
                                           public=other.public),
    }
    return {
        "account": _person_json(a, True),
        "contacts": [
            _person_json(b, False), _person_json(c, False),
            dict(_person_json(p_old, False), changed=_person_json(p_new, False)),
        ],
        "spaces": [space_json(s) for s in spaces],
        "groups": [group_json(g) for g in groups],
        "laterSpace": space_json(later),
        "brokenSpaces": {label: space_json(s) for label, s in broken.items()},
        "spaceKeys": {str(uuid.UUID(bytes=s.id)): {"key": b64(s.secret), "epoch": s.epoch}
                      for s in (family, work, club)},
        "groupKeys": {str(uuid.UUID(bytes=g.id)): {"key": b64(g.secret), "epoch": g.epoch}
                      for g in (kids, everyone, cooks, leads)},
        "laterSpaceKey": b64(family_later.secret),
        "spaceTexts": [dumps(space_json(s)) for s in spaces],
        # The other text forms of an id, each with the form written back (Python's uuid.UUID).
        "idForms": [[form, str(uuid.UUID(form))] for form in _id_forms(family.id)],
        "groupTexts": [dumps(group_json(g)) for g in groups],
    }


def _id_forms(raw):
    value = uuid.UUID(bytes=raw)
    return [str(value).upper(), value.hex, value.hex.upper(), "{" + str(value) + "}",
            value.urn, "urn:uuid:" + str(value).upper()]


def _grant_at_epoch(space, grant_epoch, member, granter):
    """A grant of the space's key of another epoch, as the space had it then."""
    then = Circle(space.label.split("@")[0] + f"@epoch{grant_epoch}", grant_epoch)
    then.id = space.id
    return space_grant(then, member, granter)


class _FixedPerson(Person):
    """An account given by its raw keys (the fuzz targets' scratch account)."""

    def __init__(self, raw_id, encryption_secret, signing_seed):
        self.id = raw_id
        self.email = "fuzz@example.com"
        self.epoch = 1
        self.encryption_secret = encryption_secret
        self.encryption_public = raw_public(X25519PrivateKey.from_private_bytes(encryption_secret))
        self.signing = SigningKey(signing_seed)
        self.record_key = bytes(32)


def key_ring_fuzz_seed():
    """An input of the key ring's fuzz target: a space of the scratch account signed and granted
    by itself, with a group reachable through its own grant and one through the space."""
    me = _FixedPerson(bytes.fromhex("acc0010203040506 0708090a0b0c0d0e".replace(" ", "")),
                      bytes([0x10]) * 32, bytes([0x11]) * 32)
    space, own, through = Circle("fuzz-space", 2), Circle("fuzz-own", 1), Circle("fuzz-through", 3)
    rows = [
        ("space", space.id, space_json(space_record(space, "S", "admin", me,
                                                    key=space_grant(space, me, me)))),
        ("group", own.id, group_json(group_record(
            own, space, "O", me, role="member",
            key=group_grant(own, "user", me.id, me.epoch, me.encryption_public, me)))),
        ("group", through.id, group_json(group_record(
            through, space, "T", me, system=True,
            space_key=group_grant(through, "org", space.id, space.epoch, space.public, me)))),
    ]
    out = bytearray([0])  # no contacts
    for kind, raw_id, record in rows:
        text = dumps(record).encode()
        out += bytes([len(kind)]) + kind.encode() + bytes([len(raw_id)]) + raw_id
        out += len(text).to_bytes(2, "little") + text
    return bytes(out)


def fixture_text():
    return json.dumps(fixture(), ensure_ascii=False, indent=1) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--write", metavar="PATH")
    group.add_argument("--check", metavar="PATH")
    group.add_argument("--key-ring-fuzz-seed", metavar="PATH")
    args = parser.parse_args(argv)
    if args.key_ring_fuzz_seed:
        with open(args.key_ring_fuzz_seed, "wb") as out:
            out.write(key_ring_fuzz_seed())
        return 0
    text = fixture_text()
    if args.write:
        with open(args.write, "w", encoding="utf-8") as out:
            out.write(text)
        return 0
    with open(args.check, encoding="utf-8") as committed:
        if committed.read() != text:
            print(f"{args.check} is not what devserver.circles makes today", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
