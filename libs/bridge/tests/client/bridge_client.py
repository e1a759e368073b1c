"""An extension's side of the vorlamen browser bridge, written from the protocol's description
alone with python3-cryptography: frames, the pairing commitment, the code and pairing key, the
proof, session keys and sealed frames with per-direction counters. It imports nothing of the
program it talks to."""

import base64
import hashlib
import hmac
import json
import struct

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

COMMITMENT_LABEL = b"vorlamen/bridge/commitment/v1"
PAIRING_LABEL = b"vorlamen/bridge/pairing/v1"
PAIRED_LABEL = b"vorlamen/bridge/paired/v1"
SESSION_LABEL = b"vorlamen/bridge/session/v1"
FRAME_LABEL = b"vorlamen/bridge/frame/v1"
MAX_FRAME = 1048576


def b64(data):
    return base64.b64encode(data).decode("ascii")


def unb64(text):
    data = base64.b64decode(text, validate=True)
    if b64(data) != text:
        raise ValueError("not canonical base64")
    return data


def frame(body):
    if len(body) > MAX_FRAME:
        raise ValueError("message is too large")
    return struct.pack("<I", len(body)) + body


def hkdf(ikm, salt, info, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=salt, info=info).derive(ikm)


def frame_iv(counter):
    return b"\0\0\0\0" + struct.pack(">Q", counter)


class Extension:
    """One extension: pairs, says hello and seals its requests."""

    def __init__(self, compressed=False):
        self.key = ec.generate_private_key(ec.SECP256R1())
        form = (serialization.PublicFormat.CompressedPoint if compressed
                else serialization.PublicFormat.UncompressedPoint)
        self.public = self.key.public_key().public_bytes(serialization.Encoding.X962, form)
        self.pair_nonce = bytes(range(32))
        self.code = None
        self.pairing_key = None
        self.pairing_id = None
        self.to_app = None
        self.from_app = None

    # --- pairing -------------------------------------------------------------------------
    def pair_start(self, client="Python client"):
        commitment = hashlib.sha256(COMMITMENT_LABEL + self.public + self.pair_nonce).digest()
        return {"type": "pair_start", "client": client, "commitment": b64(commitment)}

    def take_pair_reply(self, reply):
        assert reply["type"] == "pair_reply", reply
        app_public = unb64(reply["public_key"])
        app_nonce = unb64(reply["nonce"])
        assert len(app_public) == 65 and app_public[0] == 4, "an uncompressed point"
        assert len(app_nonce) == 32
        peer = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), app_public)
        shared = self.key.exchange(ec.ECDH(), peer)
        okm = hkdf(shared, self.pair_nonce + app_nonce, PAIRING_LABEL + self.public + app_public, 36)
        self.pairing_key = okm[:32]
        self.code = "%06d" % (struct.unpack(">I", okm[32:36])[0] % 1000000)

    def pair_reveal(self):
        return {"type": "pair_reveal", "public_key": b64(self.public), "nonce": b64(self.pair_nonce)}

    def take_pair_done(self, done):
        assert done["type"] == "pair_done", done
        pairing = done["pairing"]
        assert len(pairing) == 32 and all(c in "0123456789abcdef" for c in pairing)
        expected = hkdf(self.pairing_key, pairing.encode("ascii"), PAIRED_LABEL, 32)
        assert hmac.compare_digest(unb64(done["proof"]), expected), "the proof holds"
        self.pairing_id = pairing

    # --- session -------------------------------------------------------------------------
    def hello(self, notices=None, nonce=b"\x42" * 32):
        self.hello_nonce = nonce
        message = {"type": "hello", "pairing": self.pairing_id, "nonce": b64(nonce)}
        if notices is not None:
            message["notices"] = notices
        return message

    def take_hello_reply(self, reply):
        assert reply["type"] == "hello_reply", reply
        app_nonce = unb64(reply["nonce"])
        assert len(app_nonce) == 32
        okm = hkdf(self.pairing_key, self.hello_nonce + app_nonce, SESSION_LABEL, 64)
        # inbound (extension to application) first, then outbound
        self.to_app = [okm[:32], 0]
        self.from_app = [okm[32:], 0]

    def seal(self, plain):
        key, counter = self.to_app
        data = AESGCM(key).encrypt(frame_iv(counter), plain, FRAME_LABEL)
        self.to_app[1] += 1
        return {"type": "sealed", "data": b64(data)}

    def open(self, message):
        assert message["type"] == "sealed", message
        key, counter = self.from_app
        plain = AESGCM(key).decrypt(frame_iv(counter), unb64(message["data"]), FRAME_LABEL)
        self.from_app[1] += 1
        return plain


def encode(message):
    return json.dumps(message, separators=(",", ":")).encode("utf-8")
