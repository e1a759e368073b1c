#!/usr/bin/env python3
"""Opens one `icons` row of a vault file from outside the program: the row id is HMAC-SHA-256
under the cache key of the id label and the site, the box is XChaCha20-Poly1305 (PyNaCl) with the
70 bytes of associated data (row label, account id, row id). Prints the icon's JSON.

    icon_row_reader.py DATABASE CACHE_KEY_HEX ACCOUNT_ID_HEX SITE
"""
import hashlib
import hmac
import sqlite3
import sys

from nacl.bindings import crypto_aead_xchacha20poly1305_ietf_decrypt

ROW_LABEL = b"kcaprkuj/blmba-vncv/a5"
ID_LABEL = b"iasufxzr/luovl-elhq-wr/l7"


def main():
    database, key_hex, account_hex, site = sys.argv[1:5]
    key = bytes.fromhex(key_hex)
    row_id = hmac.new(key, ID_LABEL + site.encode(), hashlib.sha256).digest()
    connection = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    row = connection.execute("SELECT nonce, ciphertext FROM icons WHERE id = ?", (row_id,)).fetchone()
    if row is None:
        print("no row", file=sys.stderr)
        return 1
    nonce, ciphertext = row
    associated = ROW_LABEL + bytes.fromhex(account_hex) + row_id
    assert len(associated) == 70
    print(crypto_aead_xchacha20poly1305_ietf_decrypt(ciphertext, associated, nonce, key).decode())
    return 0


if __name__ == "__main__":
    sys.exit(main())
