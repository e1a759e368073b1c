"""Controls that place what the API only reads, served only with --test: people with identities
made here, changes of those identities, items with their grants, circles and history, and space
invitations. Their bodies are read by the request rules; values are in the API's forms."""

import secrets
import uuid

from aiohttp import web
from nacl.public import PrivateKey
from nacl.signing import SigningKey

from . import changes, grantees
from .people import person_json
from .requests import read_body
from .state import state_of
from .statements import identity_statement, org_invitation_statement
from .wire import ApiFailure, answer, invalid_request, uuid_bytes

routes = web.RouteTableDef()

OWNER_TYPES = ("user", "space")
GRANTEE_TYPES = ("user", "group", "space")


def made_keys(state, account_id, epoch):
    return state.one("SELECT * FROM made_identities WHERE account_id = ? AND epoch = ?",
                     account_id, epoch)


def set_identity(state, account_id, epoch, signing_seed, encryption_secret):
    """Makes `epoch` the account's identity with these keys, signed by its own statement code."""
    signing = SigningKey(signing_seed)
    signing_key = bytes(signing.verify_key)
    encryption_key = bytes(PrivateKey(encryption_secret).public_key)
    signature = signing.sign(
        identity_statement(account_id, epoch, encryption_key, signing_key)).signature
    state.run("INSERT OR REPLACE INTO made_identities VALUES (?, ?, ?, ?)", account_id, epoch,
              signing_seed, encryption_secret)
    state.run("UPDATE accounts SET identity_epoch = ?, encryption_public_key = ?, "
              "signing_public_key = ?, identity_signature = ? WHERE id = ?", epoch,
              encryption_key, signing_key, signature, account_id)


@routes.post("/_test/people")
async def make_person(request):
    """{"email", "name"?} makes an account with a fresh identity at epoch 1; answers its person."""
    state = state_of(request)
    body = await read_body(request)
    email, name = body.text("email"), body.optional_text("name")
    if state.one("SELECT 1 FROM accounts WHERE email = ?", email):
        raise ApiFailure(409, "account_exists")
    account_id = uuid.uuid4().bytes
    with state.transaction():
        # Sign-in keys nobody holds: a made person is only ever met, never signed in as.
        state.run("INSERT INTO accounts (id, email, locale, salt, memory_kib, iterations, "
                  "parallelism, keyset_version, keyset, identity_epoch, encryption_public_key, "
                  "signing_public_key, identity_signature, login_public_key, "
                  "recovery_public_key, recovery_keyset, name) "
                  "VALUES (?, ?, 'en', ?, 19456, 2, 1, 1, ?, 0, x'', x'', x'', ?, ?, ?, ?)",
                  account_id, email, bytes(16), bytes(24 + 113), secrets.token_bytes(32),
                  secrets.token_bytes(32), bytes(40), name)
        set_identity(state, account_id, 1, secrets.token_bytes(32), secrets.token_bytes(32))
    return answer({"person": person_json(state, account_id)})


@routes.post("/_test/people/{user_id}")
async def change_person(request):
    """Changes a made person: "keys" "new" (fresh keys), "same" (the current ones) or "epoch"
    (those of "epoch"), each at the next identity epoch and signed again; "email"; "deleted"."""
    state = state_of(request)
    account_id = uuid_bytes(request.match_info["user_id"])
    row = account_id and state.one("SELECT identity_epoch FROM accounts WHERE id = ?", account_id)
    current = row and made_keys(state, account_id, row["identity_epoch"])
    if not current:
        raise ApiFailure(404, "not_found")
    body = await read_body(request)
    keys = body.optional_text("keys")
    with state.transaction():
        if keys == "new":
            seeds = (secrets.token_bytes(32), secrets.token_bytes(32))
        elif keys == "same":
            seeds = (current["signing_seed"], current["encryption_secret"])
        elif keys == "epoch":
            earlier = made_keys(state, account_id, body.uint("epoch", 64))
            if earlier is None:
                raise invalid_request()
            seeds = (earlier["signing_seed"], earlier["encryption_secret"])
        elif keys is None:
            seeds = None
        else:
            raise invalid_request()
        if seeds is not None:
            set_identity(state, account_id, row["identity_epoch"] + 1, *seeds)
        email = body.optional_text("email")
        if email is not None and state.one("SELECT 1 FROM accounts WHERE email = ? AND id != ?",
                                           email, account_id):
            raise ApiFailure(409, "account_exists")
        if email is not None:
            state.run("UPDATE accounts SET email = ? WHERE id = ?", email, account_id)
        if body.flag("deleted"):
            state.run("INSERT OR IGNORE INTO deleted_accounts VALUES (?)", account_id)
    return answer({"person": person_json(state, account_id)})


def place_circle(state, kind, circle):
    state.run("INSERT OR REPLACE INTO circles VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", kind,
              circle.id("id"), circle.text("name"), circle.uint("keyEpoch", 64),
              circle.data("publicKey"), circle.data("publicKeySignature"), circle.id("signedBy"),
              circle.flag("system"), circle.uint("members", 32) if "members" in circle.keys()
              else 0)


@routes.post("/_test/items")
async def place_item(request):
    """{"item": the item's own members, "grants": [grants with "granteeType" and "granteeId"],
    "versions": [history entries in order], "groups" and "spaces": [circles]}. Replaces an item
    placed before under the same id, with its grants and history."""
    state = state_of(request)
    body = await read_body(request)
    item = body.record("item")
    item_id = item.id("id")
    owner = item.record("owner")
    if owner.text("type") not in OWNER_TYPES:
        raise invalid_request()
    with state.transaction():
        for kind, key in (("group", "groups"), ("space", "spaces")):
            for circle in body.records(key):
                place_circle(state, kind, circle)
        state.run("DELETE FROM item_grants WHERE item_id = ?", item_id)
        grantees.forget_membership_grants(state, item_id)
        state.run("DELETE FROM item_versions WHERE item_id = ?", item_id)
        state.run("INSERT OR REPLACE INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  item_id, owner.text("type"), owner.id("id"), item.uint("version", 64),
                  item.uint("keyEpoch", 64), item.data("ciphertext"), item.id("authorId"),
                  item.data("signature"), item.text("updatedAt"), item.optional_text("deletedAt"),
                  item.flag("rekeyPending"), item.optional_text("level"))
        for grant in body.records("grants"):
            if grant.text("granteeType") not in GRANTEE_TYPES:
                raise invalid_request()
            state.run("INSERT INTO item_grants VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", item_id,
                      grant.text("granteeType"), grant.id("granteeId"), grant.text("permission"),
                      grant.uint("itemKeyEpoch", 64), grant.uint("granteeKeyEpoch", 64),
                      grant.data("wrappedKey"), grant.id("grantedBy"), grant.data("signature"))
        changes.log_item(state, item_id)
        for position, version in enumerate(body.records("versions")):
            version_owner = version.optional_record("owner")
            state.run("INSERT INTO item_versions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      item_id, position, version.id("id"), version.text("kind"),
                      version.uint("version", 64), version.uint("keyEpoch", 64),
                      version.data("ciphertext"), version.id("authorId"),
                      version.optional_id("signedBy"),
                      version_owner.text("type") if version_owner else None,
                      version_owner.id("id") if version_owner else None,
                      version.data("signature"), version.text("createdAt"))
    return web.Response(status=204)


@routes.post("/_test/invitations")
async def place_invitations(request):
    """{"invitations": [{"id", "email", "role", "space": {"id", "name", "keyEpoch", "publicKey"},
    "invitedBy": a person's id, "signature"?, "expiresAt"}]}, appended in order. Without a
    signature, a made inviter signs the invitation with its current identity key."""
    state = state_of(request)
    body = await read_body(request)
    with state.transaction():
        for invitation in body.records("invitations"):
            space = invitation.record("space")
            inviter = invitation.id("invitedBy")
            if not state.one("SELECT 1 FROM accounts WHERE id = ?", inviter):
                raise invalid_request()
            values = (invitation.id("id"), invitation.text("email"), invitation.text("role"),
                      space.id("id"), space.text("name"), space.uint("keyEpoch", 64),
                      space.data("publicKey"))
            if "signature" in invitation.keys():
                signature = invitation.data("signature")
            else:
                epoch = state.one("SELECT identity_epoch FROM accounts WHERE id = ?",
                                  inviter)["identity_epoch"]
                keys = made_keys(state, inviter, epoch)
                if keys is None:
                    raise invalid_request()
                invitation_id, email, role, space_id, _, key_epoch, public_key = values
                signature = SigningKey(keys["signing_seed"]).sign(org_invitation_statement(
                    invitation_id, space_id, key_epoch, public_key, email, role,
                    inviter)).signature
            state.run("INSERT INTO space_invitations (id, email, role, space_id, space_name, "
                      "space_key_epoch, space_public_key, invited_by, signature, expires_at) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", *values, inviter, signature,
                      invitation.text("expiresAt"))
    return web.Response(status=204)
