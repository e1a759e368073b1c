#!/usr/bin/env python3
"""Writes the JSON export fixtures under json/: files shaped as Bitwarden's unencrypted export
writes them (its records and key names), with this project's own made-up values, and the broken
files named for what is wrong with them. Python's json module writes the well-formed ones; the
broken ones are written as text, since json cannot write a repeated key or a second value.

  make_json_fixtures.py          rewrites the files
  make_json_fixtures.py --check  exits 1 when a committed file differs from what it would write
"""

import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent / "json"

# A P-256 private key in PKCS#8 DER, standard base64, made once with
# "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256" for these fixtures only.
P256_KEY = (
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgbSByoRyEZp95/lyd9fl7+oOgwL5a+gC4DH4ZJegcAbSh"
    "RANCAARZKTtARUbVhRCojgAPmAp9Wnh7njLF/P/EJhkJethRWnPx0n/5lACmBgvfuY+wyKFT5x0E4t+skDudanTtB2+Q"
)

FOLDER_ID = "5b1a9c6e-2f0d-4e8a-9b3c-0d1e2f3a4b5c"


def entry(type_, name, **rest):
    """An item as the export writes one: its bookkeeping keys, then the given ones."""
    item = {
        "passwordHistory": None,
        "revisionDate": "2024-02-03T04:05:06.789Z",
        "creationDate": "2024-01-02T03:04:05.678Z",
        "deletedDate": None,
        "id": "0f8e7d6c-5b4a-4392-8170-%012d" % type_,
        "organizationId": None,
        "folderId": None,
        "type": type_,
        "reprompt": 0,
        "name": name,
        "notes": None,
        "favorite": False,
    }
    item.update(rest)
    item["collectionIds"] = None
    return item


def all_types():
    login = entry(
        1,
        "Example login",
        folderId=FOLDER_ID,
        favorite=True,
        notes="Shared with the team.\r\n",
        fields=[
            {"name": "Text field", "value": "plain", "type": 0, "linkedId": None},
            {"name": "Hidden field", "value": "hidden value", "type": 1, "linkedId": None},
            {"name": "Flag", "value": "true", "type": 2, "linkedId": None},
            {"name": "Linked", "value": None, "type": 3, "linkedId": 100},
        ],
        login={
            "fido2Credentials": [
                {
                    "credentialId": "b64.AAECAwQFBgcICQoLDA0ODw",
                    "keyType": "public-key",
                    "keyAlgorithm": "ECDSA",
                    "keyCurve": "P-256",
                    "keyValue": P256_KEY,
                    "rpId": "login.example.com",
                    "userHandle": "dXNlci1oYW5kbGUtMDE",
                    "userName": "alice@example.com",
                    "counter": "7",
                    "rpName": "Example",
                    "userDisplayName": "Alice",
                    "discoverable": "true",
                    "creationDate": "2024-03-01T10:00:00.000Z",
                },
                {
                    "credentialId": "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e",
                    "keyType": "public-key",
                    "keyAlgorithm": "RSA",
                    "keyCurve": "",
                    "keyValue": "AAAA",
                    "rpId": "login.example.com",
                    "userHandle": None,
                    "userName": None,
                    "counter": "0",
                    "rpName": "Example",
                    "userDisplayName": None,
                    "discoverable": "false",
                    "creationDate": "2024-03-02T10:00:00.000Z",
                },
            ],
            "uris": [
                {"match": None, "uri": "https://login.example.com/signin"},
                {"match": 0, "uri": "  https://second.example.com  "},
            ],
            "username": "alice@example.com",
            "password": "correct horse battery staple",
            "totp": "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example",
        },
    )
    note = entry(2, "Door codes", notes="Front door: 4711", secureNote={"type": 0})
    card = entry(
        3,
        "Travel card",
        card={
            "cardholderName": "Alice Example",
            "brand": "Visa",
            "number": "4111111111111111",
            "expMonth": "3",
            "expYear": "27",
            "code": "123",
        },
    )
    identity = entry(
        4,
        "Alice at home",
        identity={
            "title": "Ms",
            "firstName": "Alice",
            "middleName": "B",
            "lastName": "Example",
            "address1": "1 Main Street",
            "address2": "Flat 2",
            "address3": "Back door",
            "city": "Springfield",
            "state": "SP",
            "postalCode": "12345",
            "country": "BR",
            "company": "Example Ltd",
            "email": "alice@example.com",
            "phone": "+55 11 5555 0100",
            "ssn": "000-00-0000",
            "username": "alice",
            "passportNumber": "X1234567",
            "licenseNumber": "",
        },
    )
    ssh_key = entry(
        5,
        "Deploy key",
        sshKey={
            "privateKey": "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjE=\n"
            "-----END OPENSSH PRIVATE KEY-----\n",
            "publicKey": "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIExample deploy",
            "keyFingerprint": "SHA256:Zm9yIHRoZSBmaXh0dXJlcyBvbmx5",
        },
    )
    return {
        "encrypted": False,
        "folders": [{"id": FOLDER_ID, "name": "Work"}],
        "items": [login, note, card, identity, ssh_key],
    }


def nested(levels, inner="[]"):
    """`levels` arrays, one inside the other (an empty one innermost)."""
    return "[" * (levels - 1) + inner + "]" * (levels - 1)


def files():
    def dumps(value):
        return json.dumps(value, indent=2, ensure_ascii=False) + "\n"

    # Export 1, "items" 2, the entry 3, so a value under an entry's key opens at level 4.
    yield "bitwarden_all_types.json", dumps(all_types())
    yield "empty_items.json", dumps({"encrypted": False, "folders": [], "items": []})
    yield "encrypted_true.json", dumps({"encrypted": True})
    yield "password_protected.json", dumps({"passwordProtected": True, "items": []})
    yield "enc_key_validation.json", dumps(
        {"items": [], "encKeyValidation_DO_NOT_EDIT": None})
    yield "encrypted_null.json", dumps({"encrypted": None, "items": []})
    yield "empty_object.json", dumps({})
    yield "items_null.json", dumps({"items": None})
    yield "depth_127_in_extra.json", '{"items": [{"name": "deep", "other": %s}]}\n' % nested(124)
    yield "depth_127_under_unknown_key.json", (
        '{"items": [{"type": 1, "login": {"other": %s}}]}\n' % nested(123))
    yield "depth_128_in_extra.json", '{"items": [{"name": "deep", "other": %s}]}\n' % nested(125)
    yield "depth_128_under_unknown_key.json", (
        '{"items": [{"type": 1, "login": {"other": %s}}]}\n' % nested(124))
    yield "duplicate_name.json", '{"items": [{"name": "first", "name": "second"}]}\n'
    yield "duplicate_items.json", '{"items": [], "items": []}\n'
    yield "items_element_null.json", '{"items": [null]}\n'
    yield "items_element_array.json", '{"items": [[]]}\n'
    yield "login_as_array.json", '{"items": [{"type": 1, "login": ["user", "password"]}]}\n'
    yield "type_as_string.json", '{"items": [{"type": "1"}]}\n'
    yield "favorite_number.json", '{"items": [{"favorite": 1}]}\n'
    yield "second_value.json", '{"items": []} {}\n'
    yield "export_as_array.json", "[]\n"
    yield "byte_order_mark.json", '\ufeff{"items": []}\n'
    yield "truncated.json", '{"items": [{"name": "cut'
    # A string that is not UTF-8, which the json module cannot write at all.
    yield "not_utf8.json", b'{"items": [{"name": "caf\xe9"}]}\n'


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, text in files():
        path = HERE / name
        data = text if isinstance(text, bytes) else text.encode("utf-8")
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
        else:
            HERE.mkdir(exist_ok=True)
            path.write_bytes(data)
    if stale:
        print("stale JSON fixtures: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
