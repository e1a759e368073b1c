#!/usr/bin/python3
"""Recomputes the crypto area's outputs with independent implementations.

Argon2id through Debian's argon2 command line, NFKD through Python's unicodedata and Unicode's
NormalizationTest.txt, HMAC, HKDF and SHA-2 through hashlib/hmac, and X25519, Ed25519 and
ChaCha20-Poly1305 through python3-cryptography (OpenSSL). The statements are rebuilt from their
field tables, and the wrapped keys are opened by a small RFC 9180 implementation of our own.

Usage: cross_check.py PATH_TO_crypto_cross_check_tool
"""

import bz2
import hashlib
import hmac
import subprocess
import sys
import unicodedata

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

NORMALIZATION_TEST = "/usr/share/unicode/NormalizationTest.txt.bz2"
failures = []


def check(name, ours, theirs):
    if ours != theirs:
        failures.append(f"{name}: ours {ours.hex() if isinstance(ours, bytes) else ours}, "
                        f"expected {theirs.hex() if isinstance(theirs, bytes) else theirs}")


def raw(public_key):
    return public_key.public_bytes(Encoding.Raw, PublicFormat.Raw)


# --- transcripts, HKDF and HPKE (RFC 9180 base mode, X25519, HKDF-SHA256, ChaCha20-Poly1305) ---

def field(value):
    if isinstance(value, str):
        value = value.encode()
    elif isinstance(value, int):
        value = value.to_bytes(8, "big")
    return len(value).to_bytes(4, "big") + value


def transcript(label, *values):
    return b"".join(field(v) for v in (label,) + values)


def hkdf_extract(salt, ikm):
    return hmac.new(salt or bytes(32), ikm, hashlib.sha256).digest()


def hkdf_expand(prk, info, length):
    out, block, counter = b"", b"", 1
    while len(out) < length:
        block = hmac.new(prk, block + info + bytes([counter]), hashlib.sha256).digest()
        out += block
        counter += 1
    return out[:length]


KEM_SUITE = b"KEM\x00\x20"
HPKE_SUITE = b"HPKE\x00\x20\x00\x01\x00\x03"


def labeled_extract(salt, suite, label, ikm):
    return hkdf_extract(salt, b"HPKE-v1" + suite + label + ikm)


def labeled_expand(prk, suite, label, info, length):
    return hkdf_expand(prk, length.to_bytes(2, "big") + b"HPKE-v1" + suite + label + info, length)


def hpke_open(secret, info, blob):
    enc, ciphertext = blob[:32], blob[32:]
    private = X25519PrivateKey.from_private_bytes(secret)
    dh = private.exchange(X25519PublicKey.from_public_bytes(enc))
    eae_prk = labeled_extract(b"", KEM_SUITE, b"eae_prk", dh)
    shared = labeled_expand(eae_prk, KEM_SUITE, b"shared_secret", enc + raw(private.public_key()), 32)
    context = (b"\x00" + labeled_extract(b"", HPKE_SUITE, b"psk_id_hash", b"")
               + labeled_extract(b"", HPKE_SUITE, b"info_hash", info))
    secret_prk = labeled_extract(shared, HPKE_SUITE, b"secret", b"")
    key = labeled_expand(secret_prk, HPKE_SUITE, b"key", context, 32)
    nonce = labeled_expand(secret_prk, HPKE_SUITE, b"base_nonce", context, 12)
    return ChaCha20Poly1305(key).decrypt(nonce, ciphertext, b"")


# --- the checks ------------------------------------------------------------------------------

def check_account_keys(out):
    salt = out["account.salt"].decode()
    secret_key, account = out["account.secret_key"], out["account.account_id"]
    for name in ("small", "default", "eight_lanes"):
        prefix = f"account.{name}."
        params = out[prefix + "params"]
        memory, iterations, lanes = (int.from_bytes(params[i:i + 8], "big") for i in (0, 8, 16))
        password = unicodedata.normalize("NFKD", out[prefix + "password"].decode()).encode()
        result = subprocess.run(
            ["argon2", salt, "-id", "-v", "13", "-t", str(iterations), "-k", str(memory),
             "-p", str(lanes), "-l", "32", "-r"],
            input=password, capture_output=True, check=True)
        password_hash = bytes.fromhex(result.stdout.decode().strip())
        check(prefix + "hash", out[prefix + "hash"], password_hash)
        prk = hkdf_extract(secret_key, password_hash)
        check(prefix + "unlock_key", out[prefix + "unlock_key"],
              hkdf_expand(prk, b"vorlamen/account-unlock/v1" + account, 32))
        seed = hkdf_expand(prk, b"vorlamen/login/v1" + account, 32)
        check(prefix + "login_public_key", out[prefix + "login_public_key"],
              raw(Ed25519PrivateKey.from_private_bytes(seed).public_key()))
    prk = hkdf_extract(b"", out["recovery.secret"])
    check("recovery.key", out["recovery.key"],
          hkdf_expand(prk, b"vorlamen/recovery-key/v1" + account, 32))
    seed = hkdf_expand(prk, b"vorlamen/recovery-login/v1" + account, 32)
    check("recovery.login_public_key", out["recovery.login_public_key"],
          raw(Ed25519PrivateKey.from_private_bytes(seed).public_key()))


def check_wraps(out):
    secret, key, item, id_, member = (out["wrap." + n] for n in ("secret", "key", "item_id", "id", "member"))
    infos = {f"wrap.item.{kind}": transcript("vorlamen/item-key/v1", item, 7, kind, id_, 3)
             for kind in ("user", "team", "org")}
    infos.update({f"wrap.team.{kind}": transcript("vorlamen/team-key/v1", id_, 7, kind, member, 3)
                  for kind in ("user", "org")})
    infos["wrap.org"] = transcript("vorlamen/org-key/v1", id_, 7, member, 3)
    for name, info in infos.items():
        blob = out[name]
        check(name + " length", len(blob), 80)
        try:
            check(name, hpke_open(secret, info, blob), key)
        except Exception as error:  # an InvalidTag, or a bad point
            failures.append(f"{name}: does not open ({type(error).__name__})")


def check_statements(out):
    g = lambda name: out["st." + name]
    account, device, item, other, invitation = (g(n) for n in ("account", "device", "item", "other", "invitation"))
    key_a, signer, challenge, email = g("key_a"), g("signer"), g("challenge"), g("email")
    digest = hashlib.sha256(g("wrapped")).digest()
    body_digest = hashlib.sha256(g("body")).digest()
    expected = {
        "identity": (transcript("vorlamen/identity/v1", account, 1, key_a, signer), 128),
        "login_key": (transcript("vorlamen/login-key/v1", account, 2, key_a), 93),
        "recovery_login_key": (transcript("vorlamen/recovery-login-key/v1", account, 3, key_a), 102),
        "login_proof": (transcript("vorlamen/login-proof/v1", challenge, account, device, key_a), None),
        "reauth": (transcript("vorlamen/reauth/v1", challenge, account, device), None),
        "reauth_empty": (transcript("vorlamen/reauth/v1", b"", account, device), None),
        "device_session": (transcript("vorlamen/device-session/v1", challenge, account, device), None),
        "recovery_start": (transcript("vorlamen/recovery-proof/v1", challenge, account, "start"), None),
        "recovery_keyset": (transcript("vorlamen/recovery-proof/v1", challenge, account, "keyset"), None),
        "recovery_complete": (transcript("vorlamen/recovery-proof/v1", challenge, account, "complete",
                                         device, key_a), None),
        "item_version": (transcript("vorlamen/item-version/v1", item, "org", other, 9, 2, account,
                                    body_digest), None),
        "item_conflict_version": (transcript("vorlamen/item-conflict-version/v1", item, "org", other,
                                             9, 2, account, body_digest), None),
        "item_access": (transcript("vorlamen/item-access/v1", item, "team", other, "edit", 2, 4,
                                   digest, account), None),
        "team_key_grant": (transcript("vorlamen/team-key-grant/v1", other, 5, "org", device, 6,
                                      digest, account), None),
        "org_key_grant": (transcript("vorlamen/org-key-grant/v1", other, 5, device, 6, digest,
                                     account), None),
        "team_public_key": (transcript("vorlamen/team-public-key/v1", other, 7, key_a), 99),
        "org_public_key": (transcript("vorlamen/org-public-key/v1", other, 8, key_a), 98),
        "org_invitation": (transcript("vorlamen/org-invitation/v1", invitation, other, 5, key_a,
                                      email, "admin", account), None),
        "backup_invitation": (transcript("vorlamen/backup-invitation/v1", invitation, item, email,
                                         account), None),
    }
    verifier = Ed25519PublicKey.from_public_bytes(signer)
    for name, (built, length) in expected.items():
        check(name + ".transcript", g(name + ".transcript"), built)
        if length is not None:
            check(name + " length", len(built), length)
        try:
            verifier.verify(g(name + ".signature"), built)
        except InvalidSignature:
            failures.append(f"{name}: the signature does not verify")
    identity = transcript("vorlamen/identity/v1", account, 1, g("identity_encryption_key"), signer)
    check("identity_encryption_key", g("identity_encryption_key"),
          raw(X25519PrivateKey.from_private_bytes(bytes(range(1, 33))).public_key()))
    try:
        verifier.verify(g("sign_identity"), identity)
    except InvalidSignature:
        failures.append("sign_identity: the signature does not verify")


def half_code(party):
    t = transcript("vorlamen/safety-code/v1", party[:16], party[16:48], party[48:80])
    h = hashlib.sha512(t).digest()
    for _ in range(5199):
        h = hashlib.sha512(h + t).digest()
    return "".join(f"{int.from_bytes(h[i:i + 5], 'big') % 100000:05d}" for i in range(0, 30, 5))


def check_safety_codes(out):
    a, b = out["safety.a"], out["safety.b"]
    first, second = (a, b) if a[:16] <= b[:16] else (b, a)
    check("safety code", out["safety.code"].decode(), half_code(first) + half_code(second))
    for index in range(3):
        prefix = f"fingerprint.{index}."
        digest = hmac.new(out[prefix + "salt"], b"vorlamen/password-fingerprint/v1" + out[prefix + "password"],
                          hashlib.sha256).digest()
        check(prefix + "value", out[prefix + "value"].decode(), digest[:16].hex())


def check_nfkd(tool):
    """Unicode 15's NormalizationTest: c5 == NFKD(c1..c5), and NFKD(X) == X for code points
    outside its part 1. ICU 72 and the file both carry Unicode 15."""
    cases = []
    listed = set()
    part = None
    with bz2.open(NORMALIZATION_TEST, "rt", encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("@"):
                part = line
                continue
            columns = [("".join(chr(int(cp, 16)) for cp in col.split())) for col in line.split(";")[:5]]
            if part == "@Part1":
                listed.add(columns[0])
            for source in columns:
                cases.append((source, columns[4]))
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF or chr(cp) in listed:
            continue
        cases.append((chr(cp), chr(cp)))
    request = "".join(source.encode().hex() + "\n" for source, _ in cases)
    result = subprocess.run([tool, "nfkd"], input=request.encode(), capture_output=True, check=True)
    answers = result.stdout.decode().split("\n")
    wrong = 0
    for (source, expected), answer in zip(cases, answers):
        if answer != expected.encode().hex():
            wrong += 1
            if wrong <= 5:
                failures.append(f"NFKD of {source.encode().hex()}: ours {answer}, "
                                f"expected {expected.encode().hex()}")
    if len(answers) < len(cases):
        failures.append(f"NFKD: {len(answers)} answers for {len(cases)} cases")
    if wrong:
        failures.append(f"NFKD: {wrong} of {len(cases)} cases differ")
    return len(cases)


def main():
    tool = sys.argv[1]
    report = subprocess.run([tool], capture_output=True, check=True).stdout.decode()
    out = {}
    for line in report.splitlines():
        name, _, value = line.partition(" ")
        out[name] = bytes.fromhex(value)
    check_account_keys(out)
    check_wraps(out)
    check_statements(out)
    check_safety_codes(out)
    nfkd_cases = check_nfkd(tool)
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        return 1
    print(f"cross-check passed ({len(out)} values, {nfkd_cases} NFKD cases)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
