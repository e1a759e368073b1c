#!/usr/bin/python3
"""An independent reader and writer of the encrypted backup, for the tests.

  backup_reference.py open FILE PASSWORD
      Checks that FILE is the indent=2 form of its own JSON (no final newline), rebuilds the
      associated data from the header's values, derives the key and opens the sealed part.
      Prints the plaintext; exits 1 with a reason when any step fails.

  backup_reference.py write PASSWORD MEMORY_KIB ITERATIONS PARALLELISM EXPORTED_AT
      Reads item JSON texts from standard input, one per line, and writes a backup holding them,
      in order, to standard output.
"""

import base64
import json
import os
import sys
import unicodedata

import argon2.low_level
import nacl.bindings


def b64encode(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def b64decode(text):
    if "=" in text:
        raise ValueError("padded base64url")
    data = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    if b64encode(data) != text:
        raise ValueError("base64url that is not canonical")
    return data


def derive(password, kdf, salt):
    return argon2.low_level.hash_secret_raw(
        secret=unicodedata.normalize("NFKD", password).encode("utf-8"),
        salt=salt,
        time_cost=kdf["iterations"],
        memory_cost=kdf["memory_kib"],
        parallelism=kdf["parallelism"],
        hash_len=32,
        type=argon2.low_level.Type.ID,
        version=19,
    )


def associated_data(obj):
    kdf = obj["kdf"]
    header = {
        "format": obj["format"],
        "version": obj["version"],
        "cipher": obj["cipher"],
        "kdf": {
            "algorithm": kdf["algorithm"],
            "memory_kib": kdf["memory_kib"],
            "iterations": kdf["iterations"],
            "parallelism": kdf["parallelism"],
            "salt": kdf["salt"],
        },
    }
    return json.dumps(header, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def pretty(obj):
    return json.dumps(obj, indent=2, separators=(",", ": "), ensure_ascii=False)


def open_backup(path, password):
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("utf-8")
    obj = json.loads(text)
    if pretty(obj) != text:
        sys.exit("the file is not in the indent=2 form")
    if list(obj) != ["format", "version", "cipher", "kdf", "nonce", "ciphertext"]:
        sys.exit("members out of order")
    salt = b64decode(obj["kdf"]["salt"])
    nonce = b64decode(obj["nonce"])
    ciphertext = b64decode(obj["ciphertext"])
    key = derive(password, obj["kdf"], salt)
    plaintext = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
        ciphertext, associated_data(obj), nonce, key)
    sys.stdout.buffer.write(plaintext)


def write_backup(password, memory_kib, iterations, parallelism, exported_at):
    items = [line.strip() for line in sys.stdin.read().splitlines() if line.strip()]
    salt = os.urandom(16)
    obj = {
        "format": "vorlamen-backup",
        "version": 1,
        "cipher": "xchacha20poly1305",
        "kdf": {
            "algorithm": "argon2id",
            "memory_kib": memory_kib,
            "iterations": iterations,
            "parallelism": parallelism,
            "salt": b64encode(salt),
        },
    }
    key = derive(password, obj["kdf"], salt)
    plaintext = ('{"exported_at":%d,"items":[%s]}' % (exported_at, ",".join(items))).encode("utf-8")
    nonce = os.urandom(24)
    ciphertext = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(
        plaintext, associated_data(obj), nonce, key)
    obj["nonce"] = b64encode(nonce)
    obj["ciphertext"] = b64encode(ciphertext)
    sys.stdout.write(pretty(obj))


def main(argv):
    if len(argv) == 4 and argv[1] == "open":
        open_backup(argv[2], argv[3])
    elif len(argv) == 7 and argv[1] == "write":
        write_backup(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), int(argv[6]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
