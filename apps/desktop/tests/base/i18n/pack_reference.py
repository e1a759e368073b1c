#!/usr/bin/python3
"""Packs each translation table again, written apart from i18n_pack from the format alone:
"<N>;" then, per entry in ascending byte order of the keys, "<key bytes>,<value bytes>;" followed
by the key and the value, all lengths in UTF-8 bytes. Compares the result with the built tables.

usage: pack_reference.py <tables dir> <generated dir>
"""

import json
import pathlib
import sys


def pack(table):
    entries = sorted((k.encode("utf-8"), v.encode("utf-8")) for k, v in table.items())
    out = [str(len(entries)).encode("ascii"), b";"]
    for key, value in entries:
        out += [f"{len(key)},{len(value)};".encode("ascii"), key, value]
    return b"".join(out)


def main():
    tables, generated = map(pathlib.Path, sys.argv[1:3])
    failed = False
    for locale in ("en", "pt-BR"):
        table = json.loads((tables / f"{locale}.json").read_text(encoding="utf-8"))
        expected = pack(table)
        built = (generated / f"{locale}.packed").read_bytes()
        if built != expected:
            print(f"{locale}: the built packed table differs from the reference", file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
