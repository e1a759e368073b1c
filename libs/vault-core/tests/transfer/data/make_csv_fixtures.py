#!/usr/bin/env python3
"""Writes the CSV import fixtures:

- csv/<manager>.csv: one file per export dialect, written by Python's csv.writer under the header
  line that manager writes, with this project's own made-up rows;
- csv/<what is wrong>.csv: broken files, written as bytes;
- csv_split/split_corpus.json: CSV texts (QUOTE_MINIMAL and QUOTE_ALL fields, embedded CR, LF and
  CR LF, blank lines, ragged rows, with and without a final line end), each with the records that
  list(csv.reader(io.StringIO(text, newline=""), strict=True)) gives, blank rows ([]) removed.

  make_csv_fixtures.py          rewrites the files
  make_csv_fixtures.py --check  exits 1 when a committed file differs from what it would write
"""

import csv
import io
import json
import pathlib
import random
import sys

HERE = pathlib.Path(__file__).resolve().parent
TOTP_SECRET = "JBSWY3DPEHPK3PXP"

# Header lines as the managers write them; the rows are ours.
DIALECTS = {
    "chrome": (
        "name,url,username,password,note",
        [
            ["Example", "https://www.example.com/login", "alice", "pa55 word", "first\nsecond"],
            ["Settings", "chrome://settings/passwords", "alice", "x", ""],
            ["", "https://bare.example.org/", "bob", "pw", ""],
        ],
    ),
    "firefox": (
        "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
        "timePasswordChanged",
        [
            ["https://accounts.example.net", "carol", "s3cret", "", "https://accounts.example.net",
             "{5c2e1f0a-1111-4222-8333-944455556666}", "1700000000123", "1700000000999",
             "1700000000500"],
        ],
    ),
    "safari": (
        "Title,URL,Username,Password,Notes,OTPAuth",
        [
            ["Mail (dave)", "https://mail.example.com/", "dave", "pw1", "a note",
             "otpauth://totp/Mail:dave?secret=%s&issuer=Mail" % TOTP_SECRET],
        ],
    ),
    "bitwarden": (
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
        "login_password,login_totp",
        [
            ["Work", "1", "login", "Git server", "", "env: prod\nPIN: 1234", "0",
             "https://git.example.com,https://mirror.example.com", "erin", "pw", TOTP_SECRET],
            ["", "", "note", "Recovery codes", "code 1\ncode 2", "", "0", "", "", "", ""],
        ],
    ),
    "one_password": (
        "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes",
        [
            ["Bank", "https://bank.example.com", "frank", "pw", "", "true", "false",
             "Finance,Home", "account 42"],
            ["Old forum", "https://forum.example.com", "frank", "pw2", "", "", "true", "", ""],
        ],
    ),
    "lastpass": (
        "url,username,password,totp,extra,name,grouping,fav",
        [
            ["https://shop.example.com", "gina", "pw", "", "", "Shop", "Parent\\Child", "1"],
            ["http://sn", "", "", "", "NoteType:Server\nHostname:host", "Server note", "Notes",
             "0"],
        ],
    ),
    "proton_pass": (
        "type,name,url,email,username,password,note,totp,createTime,modifyTime,vault",
        [
            ["login", "Proton login", "https://proton.example.com", "henry@example.com", "henry",
             "pw", "", "", "1700000000", "1700000001", "Personal"],
        ],
    ),
    "dashlane": (
        "username,username2,username3,title,password,note,url,category,otpSecret",
        [
            ["ivy", "", "", "Streaming", "pw", "", "https://stream.example.com", "Entertainment",
             TOTP_SECRET],
        ],
    ),
    "keepassxc": (
        "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created",
        [
            ["Root/Email", "Mailbox", "jack", "pw", "https://mail.example.org", "notes",
             "otpauth://totp/Mailbox?secret=%s&period=60" % TOTP_SECRET, "0",
             "2024-01-01T00:00:00Z", "2023-12-31T00:00:00Z"],
        ],
    ),
    # The application's own export: thirteen fixed columns, then flattened ones.
    "own_export": (
        "type,title,url,username,password,otpauth,notes,favorite,tags,fields,created,updated,"
        "archived,credit_card_number",
        [
            ["login", "Two sites", "https://a.example\nhttps://b.example", "kim", "pw", "", "",
             "1", "a,b", "Room: 12", "2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z", "", ""],
            ["secure_note", "Empty note", "", "", "", "", "", "", "", "", "2024-01-01T00:00:00Z",
             "2024-01-01T00:00:00Z", "", ""],
            ["credit_card", "Card with notes", "", "", "", "", "the blue one", "", "", "",
             "2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z", "", "4111111111111111"],
            ["credit_card", "Card without notes", "", "", "", "", "", "", "", "",
             "2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z", "", "4111111111111111"],
            ["login", "Archived login", "https://c.example", "lee", "pw",
             "otpauth://totp/Archived%%20login?secret=%s&algorithm=SHA1&digits=6&period=30"
             % TOTP_SECRET, "", "", "", "", "2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z",
             "2024-05-06T07:08:09Z", ""],
        ],
    ),
}

# Files named for what is wrong with them (or what is special about them).
BROKEN = {
    "unterminated_quote.csv": b'name,url,username,password\nA,https://a.example,"alice,pw\n',
    "text_after_quote.csv": b'name,username,password\n"A"x,alice,pw\n',
    "bare_quote_in_field.csv": b'name,username,password\nA"B,alice,pw\n',
    "row_not_utf8.csv": b"name,username,password\ncaf\xe9,alice,pw\n",
    "header_not_utf8.csv": b"n\xe4me,username,password\nA,alice,pw\n",
    "header_unterminated_quote.csv": b'"name,username,password\n',
    "title_and_notes_only.csv": b"title,notes\nA,B\n",
    "header_only.csv": b"name,url,username,password,note\n",
    "empty.csv": b"",
}


def dialect_file(header, rows, terminator):
    out = io.StringIO(newline="")
    out.write(header + terminator)
    csv.writer(out, lineterminator=terminator).writerows(rows)
    return out.getvalue()


def records_of(text):
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    return [row for row in rows if row != []]


# --- the splitting corpus ---------------------------------------------------------------------

PIECES = ["a", "b", "xyz", " ", "\t", ",", '"', "\r", "\n", "\r\n", "é", "€", "x y", "0"]


def random_field(rng):
    return "".join(rng.choice(PIECES) for _ in range(rng.choice([0, 0, 1, 1, 2, 3, 5])))


def random_text(rng):
    quoting = rng.choice([csv.QUOTE_MINIMAL, csv.QUOTE_ALL])
    terminator = rng.choice(["\r\n", "\n", "\r"])
    out = io.StringIO(newline="")
    writer = csv.writer(out, quoting=quoting, lineterminator=terminator)
    width = rng.randint(1, 5)
    for _ in range(rng.randint(0, 6)):
        if rng.random() < 0.15:
            out.write(rng.choice(["\n", "\r\n", "\r", terminator]))
        ragged = width if rng.random() < 0.6 else rng.randint(1, width + 2)
        writer.writerow([random_field(rng) for _ in range(ragged)])
    text = out.getvalue()
    if text and rng.random() < 0.3:
        text = text[: -len(terminator)]
    return text


HANDWRITTEN = [
    ("empty text", ""),
    ("only blank lines", "\n\r\n\r\n"),
    ("spaces and tabs kept", " a , b\t,\tc \n"),
    ("quoted spaces kept", '" a "," b"\n'),
    ("doubled quotes", '"say ""hi""",x\n'),
    ("CR LF inside quotes", '"one\r\ntwo",x\r\n'),
    ("lone CR inside quotes", '"one\rtwo",x\r'),
    ("LF inside quotes", '"one\ntwo",x\n'),
    ("lone CR ends records", "a,b\rc,d\r"),
    ("trailing comma", "a,b,\n"),
    ("comma alone", ",\n"),
    ("empty quoted field", '""\n'),
    ("no final line end", "a,b\nc,d"),
    ("no final line end after a comma", "a,b,"),
    ("ragged rows", "a,b,c\nd\ne,f,g,h,i\n"),
    ("blank lines between records", "a\n\n\nb\r\n\r\nc\n"),
    ("unicode fields", "café,€uro,日本\n"),
]


def corpus():
    rng = random.Random(20240521)
    cases = [{"name": name, "text": text} for name, text in HANDWRITTEN]
    for index in range(400):
        cases.append({"name": "generated %d" % index, "text": random_text(rng)})
    for case in cases:
        case["records"] = records_of(case["text"])
    return json.dumps(cases, indent=1, ensure_ascii=False) + "\n"


def files():
    for number, (name, (header, rows)) in enumerate(sorted(DIALECTS.items())):
        # Alternate the line ends the writers use.
        terminator = "\r\n" if number % 2 == 0 else "\n"
        yield "csv/%s.csv" % name, dialect_file(header, rows, terminator).encode("utf-8")
    for name, data in BROKEN.items():
        yield "csv/" + name, data
    yield "csv_split/split_corpus.json", corpus().encode("utf-8")


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, data in files():
        path = HERE / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.parent.mkdir(exist_ok=True)
            path.write_bytes(data)
    if stale:
        print("stale CSV fixtures: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
