#!/usr/bin/python3
"""Writes the stored-key cases of the passkey tests, one DER file each, named for what they are.

Run with Debian's python3 and python3-cryptography. The valid keys are random, so running it
again changes them; the tests only rely on what each file is.
"""
import os

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519, rsa

HERE = os.path.dirname(os.path.abspath(__file__))
P256_ORDER = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551


def pkcs8(key, encryption=serialization.NoEncryption()):
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             encryption)


def p256_scalar_only(scalar: bytes) -> bytes:
    """PKCS#8 of an EC key on prime256v1 holding only the scalar (RFC 5915 without publicKey)."""
    ec_private_key = bytes([0x30, 0x05 + len(scalar), 0x02, 0x01, 0x01, 0x04, len(scalar)]) + scalar
    algorithm = bytes.fromhex("301306072a8648ce3d020106082a8648ce3d030107")
    body = bytes([0x02, 0x01, 0x00]) + algorithm + bytes([0x04, len(ec_private_key)]) + ec_private_key
    return bytes([0x30, len(body)]) + body


def write(name, data):
    with open(os.path.join(HERE, name + ".der"), "wb") as f:
        f.write(data)


p256 = pkcs8(ec.generate_private_key(ec.SECP256R1()))
write("p256", p256)
write("p256_scalar_only", p256_scalar_only(bytes.fromhex("01" * 32)))
write("p256_scalar_one", p256_scalar_only((1).to_bytes(32, "big")))
write("p256_scalar_order_minus_one", p256_scalar_only((P256_ORDER - 1).to_bytes(32, "big")))
write("p256_scalar_zero", p256_scalar_only(bytes(32)))
write("p256_scalar_order", p256_scalar_only(P256_ORDER.to_bytes(32, "big")))
write("p256_scalar_all_ones", p256_scalar_only(b"\xff" * 32))
write("p256_scalar_33_bytes", p256_scalar_only(b"\x01" + bytes(31) + b"\x01"))
write("p256_trailing_byte", p256 + b"\x00")
write("p256_truncated", p256[:-1])
write("p256_encrypted", pkcs8(ec.generate_private_key(ec.SECP256R1()),
                              serialization.BestAvailableEncryption(b"password")))
write("p256_sec1_not_pkcs8", ec.generate_private_key(ec.SECP256R1()).private_bytes(
    serialization.Encoding.DER, serialization.PrivateFormat.TraditionalOpenSSL,
    serialization.NoEncryption()))
write("p384", pkcs8(ec.generate_private_key(ec.SECP384R1())))
write("secp256k1", pkcs8(ec.generate_private_key(ec.SECP256K1())))
write("rsa_2048", pkcs8(rsa.generate_private_key(65537, 2048)))
write("ed25519", pkcs8(ed25519.Ed25519PrivateKey.generate()))
write("garbage", b"this is not a key at all")
write("empty", b"")
