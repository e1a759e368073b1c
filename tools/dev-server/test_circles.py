#!/usr/bin/python3
"""Tests of the circle fixture module: its HPKE seal against RFC 9180, its written form against
the records' rules, and the committed fixture against what it makes today."""

import base64
import json
import os
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devserver import circles, statements  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "libs", "sync", "tests", "data", "circle_fixture.json")


def b64decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


class Hpke(unittest.TestCase):
    # RFC 9180, appendix A.2.1: mode base, DHKEM(X25519, HKDF-SHA256), HKDF-SHA256,
    # ChaCha20-Poly1305, the first encryption.
    def test_rfc9180_a21_vector(self):
        h = bytes.fromhex
        info = h("4f6465206f6e2061204772656369616e2055726e")
        ikm_e = h("909a9b35d3dc4713a5e72a4da274b55d3d3821a37e5d099e74a647db583a904b")
        sk_r = h("8057991eef8f1f1af18f4a9491d16a1ce333f695d4db8e38da75975c4478e0fb")
        pk_r = h("4310ee97d88cc1f088a5576c77ab0cf5c3ac797f3d95139c6c84b5429c59662a")
        plaintext = h("4265617574792069732074727574682c20747275746820626561757479")
        aad = h("436f756e742d30")
        self.assertEqual(circles.raw_secret(circles.derive_key_pair(ikm_e)),
                         h("f4ec9b33b792c372c1d2c2063507b684ef925b8c75a42dbcbf57d63ccd381600"))
        enc, ciphertext = circles.seal(pk_r, info, plaintext, ikm_e, aad)
        self.assertEqual(enc, h("1afa08d3dec047a643885163f1180476fa7ddb54c6a8029ea33f95796bf2ac4a"))
        self.assertEqual(ciphertext, h("1c5250d8034ec2b784ba2cfd69dbdb8af406cfe3ff938e131f0def8c8b"
                                       "60b4db21993c62ce81883d2dd1b51a28"))
        self.assertEqual(circles.open_sealed(sk_r, info, enc, ciphertext, aad), plaintext)


class WrittenForm(unittest.TestCase):
    def test_texts_escape_only_quotes_backslashes_and_controls(self):
        text = "\"\\\b\t\n\f\r\x00\x01\x1f\x7f é 😀"
        self.assertEqual(circles.dumps({"n": text}),
                         '{"n":"\\"\\\\\\b\\t\\n\\f\\r\\u0000\\u0001\\u001f\x7f é 😀"}')

    def test_records_have_every_field_in_order(self):
        data = json.loads(circles.fixture_text())
        for space in data["spaces"]:
            self.assertEqual(tuple(space), circles.SPACE_KEYS)
            self.assertEqual(tuple(space["policies"]), circles.POLICY_KEYS)
        for group in data["groups"]:
            self.assertEqual(tuple(group), circles.GROUP_KEYS)
        texts = [circles.dumps(s) for s in data["spaces"]]
        self.assertEqual(texts, data["spaceTexts"])

    def test_id_forms_name_one_id(self):
        data = json.loads(circles.fixture_text())
        for form, written in data["idForms"]:
            self.assertEqual(uuid.UUID(form), uuid.UUID(written))
            self.assertEqual(str(uuid.UUID(form)), written)


class Fixture(unittest.TestCase):
    def test_committed_fixture_is_current(self):
        with open(FIXTURE, encoding="utf-8") as committed:
            self.assertEqual(committed.read(), circles.fixture_text())

    def test_signatures_and_grants_hold(self):
        data = json.loads(circles.fixture_text())
        account = data["account"]
        a_id = uuid.UUID(account["id"]).bytes
        a_secret = b64decode(account["encryptionSecret"])
        signers = {uuid.UUID(c["id"]).bytes: b64decode(c["signingPublicKey"])
                   for c in data["contacts"]}
        for space in data["spaces"]:
            sid = uuid.UUID(space["id"]).bytes
            public = b64decode(space["publicKey"])
            self.assertTrue(statements.verifies(
                signers[uuid.UUID(space["signedBy"]).bytes],
                circles.org_public_key_statement(sid, space["keyEpoch"], public),
                b64decode(space["publicKeySignature"])))
            grant = space["key"]
            wrapped = b64decode(grant["wrappedKey"])
            info = circles.org_key_statement(sid, space["keyEpoch"], a_id,
                                             grant["granteeKeyEpoch"])
            secret = circles.open_sealed(a_secret, info, wrapped[:32], wrapped[32:])
            self.assertEqual(circles.b64(secret), data["spaceKeys"][space["id"]]["key"])
            self.assertEqual(circles.raw_public(
                circles.X25519PrivateKey.from_private_bytes(secret)), public)


if __name__ == "__main__":
    unittest.main()
