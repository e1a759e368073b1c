#!/usr/bin/python3
"""Records what Python's str.strip() and str.lower() make of each address in the table below, as
the fixture the client's address normalisation is compared with. The rows keep to characters on
which Python's white space and ICU's White_Space agree, and whose lower case is the same in the
Unicode versions of both.

  tools/api-fixture/emails.py > libs/sync/tests/data/python_email_fixture.json
  tools/api-fixture/emails.py --check libs/sync/tests/data/python_email_fixture.json

--check exits 0 when the fixture equals what this Python writes and 1 when it differs."""

import json
import sys

ADDRESSES = [
    " C@Example.ORG ",
    "\u00a0Bob@Example.COM\u00a0",
    "\u3000\u2003Ann@X.Test\u2028",
    "\u0130stanbul@X.TR",
    "\u039f\u0394\u039f\u03a3@X.GR",
    "\u03a3\u039f\u03a6\u0399\u0391 \u03a3@x",
    "\uff21\uff22\uff23@\uff38.test",
    "\u00c5SA\u00c9@X",
    "\u0041\u030a@X",
    "\u10a0\u24b6@x",
    "\t\n\x0b\x0c\r a@b \x85",
    "",
]


def render():
    rows = [{"input": a, "normalized": a.strip().lower()} for a in ADDRESSES]
    return json.dumps({"python": sys.version.split()[0], "rows": rows}, ensure_ascii=False,
                      indent=1) + "\n"


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], encoding="utf-8") as recorded:
            if json.load(recorded)["rows"] != json.loads(render())["rows"]:
                print("email fixture: out of date; regenerate it with tools/api-fixture/emails.py",
                      file=sys.stderr)
                return 1
        return 0
    sys.stdout.write(render())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
