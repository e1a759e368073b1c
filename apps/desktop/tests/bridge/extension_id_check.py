#!/usr/bin/env python3
"""The test extension's id is what the browser computes from its manifest's key: the SHA-256 of
the key's DER, its first 32 hex digits written with the letters a-p.

    extension_id_check.py EXTENSION_FOLDER"""

import base64
import hashlib
import json
import os
import sys

folder = sys.argv[1]
with open(os.path.join(folder, "manifest.json")) as manifest:
    key = base64.b64decode(json.load(manifest)["key"], validate=True)
digits = hashlib.sha256(key).hexdigest()[:32]
computed = "".join(chr(ord("a") + int(digit, 16)) for digit in digits)
with open(os.path.join(folder, "extension_id.txt")) as kept:
    recorded = kept.read().strip()
if computed != recorded:
    print("FAIL: the key gives %s, extension_id.txt says %s" % (computed, recorded))
    sys.exit(1)
print("extension id %s" % computed)
