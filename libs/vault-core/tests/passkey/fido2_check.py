#!/usr/bin/python3
"""Checks our passkey answers with python3-fido2's relying-party server and python3-cryptography.

Usage: fido2_check.py PASSKEY_TOOL KEYS_DIR

1. A credential built as the bridge builds one (zero AAGUID, the 77-byte COSE key,
   flags 0x5D) in our attestation object, with our "webauthn.create" client data, registers.
2. Our assertions for it authenticate, flags 0x1D and 0x19; 0x19 is refused when the server
   requires user verification, and a changed signature is refused.
3. Every stored key (.der file) in KEYS_DIR gives code 2 or a signature that python3-cryptography
   verifies with the key's public key (the fuzz target's regression check).
"""
import os
import subprocess
import sys
import tempfile

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec

try:
    from fido2.client import ClientData
    from fido2.ctap2 import AttestationObject, AttestedCredentialData, AuthenticatorData
    from fido2.server import Fido2Server
    from fido2.utils import websafe_decode
    from fido2.webauthn import PublicKeyCredentialRpEntity
except ImportError:
    print("python3-fido2 is not installed", file=sys.stderr)
    sys.exit(77)

TOOL = sys.argv[1]
KEYS = sys.argv[2]
RP_ID = "example.com"
ORIGIN = "https://example.com"


def tool(*args):
    out = subprocess.run([TOOL, *args], check=True, capture_output=True, text=True).stdout
    return out.split("\n")[:-1]


def assertion(key_file, sign_count, challenge, verified, rp_id=RP_ID, origin=ORIGIN):
    lines = tool("assert", rp_id, origin, key_file, str(sign_count), challenge.hex(),
                 "1" if verified else "0")
    if lines[0].startswith("error "):
        return int(lines[0][6:])
    client_data, auth_data, signature = (bytes.fromhex(line) for line in lines[:3])
    return client_data, auth_data, signature, int(lines[3])


def cose_key(public_key):
    numbers = public_key.public_numbers()
    return (bytes.fromhex("a5010203262001215820") + numbers.x.to_bytes(32, "big") +
            bytes.fromhex("225820") + numbers.y.to_bytes(32, "big"))


def registration_data(rp_id, credential_id, public_key):
    rp_hash = hashes.Hash(hashes.SHA256())
    rp_hash.update(rp_id.encode())
    data = (rp_hash.finalize() + bytes([0x5D]) + bytes(4) + bytes(16) +
            len(credential_id).to_bytes(2, "big") + credential_id + cose_key(public_key))
    assert len(data) == 164, len(data)
    return data


def check_fido2(workdir):
    private_key = ec.generate_private_key(ec.SECP256R1())
    key_file = os.path.join(workdir, "key.der")
    with open(key_file, "wb") as f:
        f.write(private_key.private_bytes(serialization.Encoding.DER,
                                          serialization.PrivateFormat.PKCS8,
                                          serialization.NoEncryption()))
    credential_id = os.urandom(32)

    server = Fido2Server(PublicKeyCredentialRpEntity(RP_ID, "Example"))
    _, state = server.register_begin({"id": b"user", "name": "alice", "displayName": "Alice"},
                                     user_verification="preferred")
    challenge = websafe_decode(state["challenge"])
    client_data = bytes.fromhex(tool("client-data", "webauthn.create", challenge.hex(), ORIGIN)[0])
    auth_data = registration_data(RP_ID, credential_id, private_key.public_key())
    attestation = bytes.fromhex(tool("attestation", auth_data.hex())[0])
    assert attestation.startswith(bytes.fromhex("a363666d74646e6f6e6567")), attestation[:12].hex()
    registered = server.register_complete(state, ClientData(client_data),
                                          AttestationObject(attestation))
    credential = registered.credential_data
    assert isinstance(credential, AttestedCredentialData)
    assert credential.credential_id == credential_id

    for verified, requirement, accepted in [(True, "required", True), (False, "preferred", True),
                                            (False, "required", False), (True, "discouraged", True)]:
        _, state = server.authenticate_begin([credential], user_verification=requirement)
        challenge = websafe_decode(state["challenge"])
        client_data, auth_data, signature, count = assertion(key_file, 0, challenge, verified)
        assert auth_data[32] == (0x1D if verified else 0x19), hex(auth_data[32])
        assert count == 0
        try:
            server.authenticate_complete(state, [credential], credential_id,
                                         ClientData(client_data), AuthenticatorData(auth_data),
                                         signature)
            ok = True
        except ValueError:
            ok = False
        assert ok == accepted, (verified, requirement)

    _, state = server.authenticate_begin([credential])
    challenge = websafe_decode(state["challenge"])
    client_data, auth_data, signature, _ = assertion(key_file, 7, challenge, True)
    assert auth_data[33:37] == bytes([0, 0, 0, 8])
    changed = bytearray(signature)
    changed[-1] ^= 1
    try:
        server.authenticate_complete(state, [credential], credential_id, ClientData(client_data),
                                     AuthenticatorData(auth_data), bytes(changed))
        raise AssertionError("a changed signature was accepted")
    except (ValueError, InvalidSignature):
        pass


def check_stored_keys():
    challenge = bytes(range(32))
    checked = 0
    for name in sorted(os.listdir(KEYS)):
        if not name.endswith(".der"):
            continue
        path = os.path.join(KEYS, name)
        answer = assertion(path, 3, challenge, True)
        if answer == 2:
            continue
        client_data, auth_data, signature, count = answer
        assert count == 4, (name, count)
        with open(path, "rb") as f:
            key = serialization.load_der_private_key(f.read(), password=None)
        assert isinstance(key, ec.EllipticCurvePrivateKey) and key.curve.name == "secp256r1", name
        digest = hashes.Hash(hashes.SHA256())
        digest.update(client_data)
        key.public_key().verify(signature, auth_data + digest.finalize(), ec.ECDSA(hashes.SHA256()))
        checked += 1
    assert checked > 0, "no stored key signed"


def main():
    with tempfile.TemporaryDirectory() as workdir:
        check_fido2(workdir)
    check_stored_keys()
    print("passkey answers agree with python3-fido2 and python3-cryptography")


if __name__ == "__main__":
    main()
