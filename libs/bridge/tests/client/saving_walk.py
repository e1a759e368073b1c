"""Saving from the extension end to end: bridge_vault_server (the real request entry and methods
over the fixture vault) reached through bridge_test_relay under the native host's name, driven by
the independent client. Passkeys made and used through the bridge are checked by python3-fido2's
relying-party server, and their attestation objects and keys read by cbor2 and cryptography.

    saving_walk.py VAULT_SERVER RELAY

Each step waits on frames and lines, each with a bound; none sleeps."""

import base64
import os
import shutil
import sys
import tempfile

import cbor2
from cryptography.hazmat.primitives.serialization import load_der_public_key
from fido2.client import ClientData
from fido2.ctap2 import AttestationObject, AuthenticatorData
from fido2.server import Fido2Server
from fido2.webauthn import PublicKeyCredentialRpEntity

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from methods_walk import check, start  # noqa: E402

PAGE = "https://www.example.com/login?next=1"
PASSKEY_PAGE = "https://login.example.com/sign-in"
LINK = "otpauth://totp/Example:ana@example.com?secret=JBSWY3DPEHPK3PXP"
OTHER_LINK = "otpauth://totp/Example:ana@example.com?secret=GEZDGNBVGY3TQOJQ"


def b64(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def unb64(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


# The circle fixture's admin space, the one whose rules send new items to it.
TEAM_SPACE = "20cb55d0-0565-496b-a31a-ca95c59a95f9"


def destination(server, item_id):
    """The space the server's vault is to create the item in, or "none"."""
    server.process.stdin.write(("destination %s\n" % item_id).encode())
    server.process.stdin.flush()
    line = server.out.wait_for("destination " + item_id, "the destination of " + item_id)
    server.out.wait_for("done destination " + item_id, "the destination read")
    return line.split()[-1]


def saved(session, server, method, **keys):
    result = session.result(method, **keys)
    check(result["kind"] == "saved", "%s answers saved: %r" % (method, result))
    server.out.wait_for("sync", "the sync asked for after " + method)
    return result["item"]


def logins_and_codes(session, server):
    print("save and check logins", flush=True)
    first = saved(session, server, "save_login", url=PAGE, username="  ana@example.com ",
                  password="hunter2")
    check(first["title"] == "example.com" and first["urls"] == ["https://www.example.com"],
          "the new login: %r" % first)
    again = saved(session, server, "save_login", url=PAGE, username="ana@example.com",
                  password="hunter2")
    check(again["id"] == first["id"], "a second identical save answers the same login")
    check(session.result("check_login", url=PAGE, username="ANA@example.com",
                         password="hunter2")["check"] == {"outcome": "known"}, "known")
    changed = session.result("check_login", url=PAGE, username="ana@example.com",
                             password="other")["check"]
    check(changed["outcome"] == "changed" and [item["id"] for item in changed["logins"]] ==
          [first["id"]], "changed: %r" % changed)
    check(session.result("check_login", url="https://nowhere.example.net", username="a",
                         password="p")["check"] == {"outcome": "new"}, "new")
    check(session.error("check_login", url=PAGE, username="a", password="") ==
          {"code": "invalid_input", "field": "password"}, "an empty password")

    print("eleven updates", flush=True)
    for i in range(11):
        updated = saved(session, server, "update_login", item=first["id"], url=PAGE,
                        username="ana@example.com", password="pw%d" % i)
        check(updated["id"] == first["id"], "the same login updated")
    check(session.result("check_login", url=PAGE, username="ana@example.com",
                         password="pw10")["check"] == {"outcome": "known"}, "the newest password")

    print("sign-ins and codes", flush=True)
    check(session.result("check_sign_in", url="https://mail.example.com/", provider="  GOOGLE ",
                         account="ana@example.com") ==
          {"kind": "sign_in_check", "known": True, "logins": [], "suggested": None},
          "a stored sign-in")
    made = saved(session, server, "save_sign_in", url="https://app.example.org/",
                 provider="github", account="ana")
    check(saved(session, server, "save_sign_in", url="https://app.example.org/",
                provider="GitHub", account="ANA")["id"] == made["id"], "a known sign-in")
    offer = session.result("check_code", url=PAGE, link=LINK)["offer"]
    check(offer["issuer"] == "Example" and offer["account"] == "ana@example.com" and
          not offer["known"] and offer["suggested"] == first["id"], "the code offer: %r" % offer)
    saved(session, server, "save_code", url=PAGE, link=LINK, item=first["id"], replace=False)
    check(session.result("check_code", url=PAGE, link=LINK)["offer"]["known"], "known code")
    check(session.error("save_code", url=PAGE, link=OTHER_LINK, item=first["id"], replace=False)
          == {"code": "invalid_input", "field": "replace"}, "another code needs replace")
    saved(session, server, "save_code", url=PAGE, link=OTHER_LINK, item=first["id"],
          replace=True)
    check(session.result("check_code", url=PAGE, link=OTHER_LINK)["offer"]["known"],
          "the code replaced")
    check(session.error("check_code", url=PAGE, link="otpauth-migration://offline?data=AA") ==
          {"code": "invalid_input", "field": "link"}, "a migration link")

    print("the default space", flush=True)
    check(destination(server, first["id"]) == "none", "saved before any space stays personal")
    server.command("spaces")
    spaced = saved(session, server, "save_login", url="https://team.example.net/",
                   username="bob", password="pw")
    check(spaced["title"] == "team.example.net", "saved with spaces stored")
    # Of the fixture's spaces only the admin one asks for new items; the owner one does not.
    check(destination(server, spaced["id"]) == TEAM_SPACE,
          "the login goes to the space asking for new items")


def register(session, server, fido, user_id, user_verification, item=None):
    options, state = fido.register_begin(
        {"id": user_id, "name": "ana@example.com", "displayName": "Ana"},
        user_verification=user_verification)
    challenge = options["publicKey"]["challenge"]
    check(session.result("passkey_offer", url=PASSKEY_PAGE, rpId="example.com", exclude=[],
                         userName="Ana@Example.com")["kind"] == "passkey_offer", "the offer")
    result = session.result("passkey_create", url=PASSKEY_PAGE, rpId="example.com",
                            userId=b64(user_id), userName=" ana@example.com ",
                            userDisplayName="Ana", challenge=b64(challenge),
                            **({"item": item} if item else {}))
    server.out.wait_for("sync", "the sync after a new passkey")
    registration = result["registration"]
    attestation = unb64(registration["attestationObject"])
    auth_data = fido.register_complete(state, ClientData(unb64(registration["clientDataJson"])),
                                       AttestationObject(attestation))
    # The attestation object and the COSE key, read on their own.
    decoded = cbor2.loads(attestation)
    check(decoded["fmt"] == "none" and decoded["attStmt"] == {}, "a none attestation")
    data = decoded["authData"]
    check(data == unb64(registration["authenticatorData"]) and len(data) == 164,
          "164 bytes of authenticator data")
    check(data[33:37] == b"\0\0\0\0", "a zero counter")
    cose = cbor2.loads(data[87:])
    numbers = load_der_public_key(unb64(registration["publicKey"])).public_numbers()
    check(cose[1] == 2 and cose[3] == -7 and cose[-1] == 1 and
          cose[-2] == numbers.x.to_bytes(32, "big") and cose[-3] == numbers.y.to_bytes(32, "big"),
          "the COSE key is the SubjectPublicKeyInfo's point")
    return result, auth_data.credential_data, data[32]


def sign_in(session, fido, credential, credential_id, user_verification):
    options, state = fido.authenticate_begin([credential], user_verification=user_verification)
    result = session.result("passkey_sign_in", url=PASSKEY_PAGE, rpId="example.com",
                            credential=credential_id,
                            challenge=b64(options["publicKey"]["challenge"]))
    assertion = result["assertion"]
    fido.authenticate_complete(state, [credential], unb64(assertion["credential"]),
                               ClientData(unb64(assertion["clientDataJson"])),
                               AuthenticatorData(unb64(assertion["authenticatorData"])),
                               unb64(assertion["signature"]))
    return assertion


def passkeys(session, server):
    fido = Fido2Server(PublicKeyCredentialRpEntity("example.com", "Example"))
    print("passkeys: offer and create, fido2 verifies", flush=True)
    server.command("confirm allow")
    created, credential, flags = register(session, server, fido, b"user-1", "discouraged")
    check(flags == 0x59, "the owner check claims no verification: %#x" % flags)
    credential_id = created["registration"]["credential"]
    found = session.result("passkey_find", url=PASSKEY_PAGE, rpId="example.com", allow=[])
    check([choice["credential"] for choice in found["passkeys"]] == [credential_id],
          "the passkey is found: %r" % found)

    print("sign in twice", flush=True)
    for _ in range(2):
        assertion = sign_in(session, fido, credential, credential_id, "discouraged")
        check(assertion["userHandle"] == b64(b"user-1"), "the user handle")
        check(unb64(assertion["authenticatorData"])[33:37] == b"\0\0\0\0",
              "a zero counter stays zero")

    print("create again for the same user", flush=True)
    again, credential, _ = register(session, server, fido, b"user-1", "discouraged",
                                    item=created["item"]["id"])
    check(again["item"]["id"] == created["item"]["id"], "the same login")
    found = session.result("passkey_find", url=PASSKEY_PAGE, rpId="example.com", allow=[])
    check([choice["credential"] for choice in found["passkeys"]] ==
          [again["registration"]["credential"]], "one passkey, the newer: %r" % found)

    print("user verification required", flush=True)
    strict = Fido2Server(PublicKeyCredentialRpEntity("example.com", "Example"))
    try:
        register(session, server, strict, b"user-2", "required")
        check(False, "a registration without verification must be refused")
    except ValueError:
        pass
    server.command("confirm verified")
    verified, verified_credential, flags = register(session, server, strict, b"user-3",
                                                    "required")
    check(flags == 0x5D, "a system verifier's answer claims verification")
    sign_in(session, strict, verified_credential, verified["registration"]["credential"],
            "required")

    print("a refusal", flush=True)
    server.command("confirm refuse")
    check(session.error("passkey_sign_in", url=PASSKEY_PAGE, rpId="example.com",
                        credential=again["registration"]["credential"],
                        challenge=b64(b"c")) ==
          {"code": "touch_id_failed", "reason": "cancelled"}, "refused")
    check(session.error("passkey_create", url=PASSKEY_PAGE, rpId="example.com",
                        userId=b64(bytes(65)), userName="", userDisplayName="",
                        challenge=b64(b"c")) == {"code": "invalid_input", "field": "userId"},
          "a 65-byte user id")


def main():
    program, relay_program = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="vorlamen-saving-")
    server = None
    try:
        server, _, session = start(program, relay_program, root)
        server.command("files on")
        server.command("unlock")

        logins_and_codes(session, server)
        passkeys(session, server)
        print("saving walk passed", flush=True)
    finally:
        if server:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
