#!/usr/bin/python3
"""Tests of whom a change reaches on the dev server: the change log an account pulls, the "sync"
signals its open devices hear, and the items an admin is told a member can open. In process over
loopback, on a space laid out in the database."""

import asyncio
import json
import os
import secrets
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aiohttp.test_utils import TestClient, TestServer  # noqa: E402
from nacl.signing import SigningKey  # noqa: E402
from devserver import spaces, statements  # noqa: E402
from devserver.app import make_app  # noqa: E402
from devserver.state import State  # noqa: E402
from devserver.wire import b64url  # noqa: E402

# Long enough for a loaded machine; an awaited signal ends the wait as soon as it comes.
HEARD_SECONDS = 10
QUIET_SECONDS = 0.3


def text_of(raw):
    return str(uuid.UUID(bytes=raw))


class Person:
    def __init__(self, email):
        self.email = email
        self.id = uuid.uuid4().bytes
        self.key = SigningKey.generate()
        self.tokens = []


class ReachTest(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.state = State(":memory:")
        self.client = TestClient(TestServer(make_app(self.state, test_controls_on=True)))
        await self.client.start_server()
        self.addAsyncCleanup(self.client.close)
        self.cursors = {}

    def person(self, email, devices=1):
        person = Person(email)
        self.state.run("INSERT INTO accounts VALUES (?, ?, 'en', ?, 19456, 2, 1, 1, ?, 1, ?, ?, ?, "
                       "?, ?, ?, NULL, NULL, NULL)", person.id, email, bytes(16), bytes(137),
                       bytes(32), bytes(person.key.verify_key), bytes(64), bytes(32), bytes(32),
                       bytes(40))
        for _ in range(devices):
            device_id, token = uuid.uuid4().bytes, secrets.token_urlsafe(32)
            self.state.run("INSERT INTO devices (id, account_id, name, platform, public_key, "
                           "created_at) VALUES (?, ?, 'd', 'linux', ?, 0)", device_id, person.id,
                           bytes(32))
            self.state.run("INSERT INTO sessions (token, account_id, device_id, expires_at) "
                           "VALUES (?, ?, ?, ?)", token, person.id, device_id,
                           self.state.now() + 3600)
            person.tokens.append(token)
        return person

    def space(self, owner, members, groups=(), everyone=()):
        """A business space owned by `owner`, with `members` [(person, role)], ordinary groups
        [(group id, [people])] and an everyone group of the people in `everyone`; gives
        (space id, public key, everyone group id)."""
        space_id, public_key, everyone_id = (uuid.uuid4().bytes, secrets.token_bytes(32),
                                             uuid.uuid4().bytes)
        self.state.run("INSERT INTO space_details VALUES (?, 'Team', 'business', 1, ?, ?, ?, ?, 0, "
                       "0)", space_id, public_key, bytes(64), owner.id,
                       json.dumps({"confirmMembers": False, "memberExport": False,
                                   "defaultToSpace": False}))
        for position, (person, role) in enumerate([(owner, "owner")] + list(members)):
            grant = json.dumps({"keyEpoch": 1}) if role != "member" else None
            self.state.run("INSERT INTO space_roles VALUES (?, ?, ?, ?, 1, 0, ?)", space_id,
                           person.id, position, role, grant)

        def group(group_id, name, people):
            self.state.run("INSERT INTO group_keys VALUES (?, ?, ?, ?, ?, '{}')", group_id,
                           space_id, bytes(32), bytes(64), owner.id)
            return {"id": text_of(group_id), "name": name, "keyEpoch": 1,
                    "members": [{"userId": text_of(p.id), "role": "member", "current": True}
                                for p in people]}

        ordinary = [group(group_id, "Ops", people) for group_id, people in groups]
        self.state.run("INSERT INTO space_extras VALUES (?, ?, ?, '[]')", space_id,
                       json.dumps(ordinary), json.dumps(group(everyone_id, "Everyone", everyone)))
        return space_id, public_key, everyone_id

    def item(self, owner_type, owner_id, grants):
        """An item with `grants` [(grantee type, grantee id, permission)]."""
        item_id = uuid.uuid4().bytes
        self.state.run("INSERT INTO items VALUES (?, ?, ?, 1, 1, ?, ?, ?, 'x', NULL, 0, NULL)",
                       item_id, owner_type, owner_id, bytes(40), owner_id, bytes(64))
        for grantee_type, grantee_id, permission in grants:
            self.state.run("INSERT INTO item_grants VALUES (?, ?, ?, ?, 1, 1, ?, ?, ?)", item_id,
                           grantee_type, grantee_id, permission, bytes(33), owner_id, bytes(64))
        return item_id

    async def call(self, method, path, token, body=None):
        response = await self.client.request(method, "/" + path, json=body,
                                             headers={"Authorization": "Bearer " + token})
        text = await response.text()
        return response.status, json.loads(text) if text else None

    async def listen(self, token):
        response = await self.client.post("/v1/signals/ticket",
                                          headers={"Authorization": "Bearer " + token})
        ticket = (await response.json())["ticket"]
        ws = await self.client.ws_connect("/v1/signals/listen",
                                          headers={"Authorization": "Bearer " + ticket})
        self.addAsyncCleanup(ws.close)
        return ws

    @staticmethod
    async def heard(ws):
        """Whether "sync" arrives on `ws`; reads every message that came with it."""
        try:
            heard = await ws.receive_str(timeout=HEARD_SECONDS) == "sync"
        except asyncio.TimeoutError:
            return False
        while True:
            try:
                await ws.receive_str(timeout=QUIET_SECONDS)
            except asyncio.TimeoutError:
                return heard

    @staticmethod
    async def quiet(ws):
        try:
            await ws.receive(timeout=QUIET_SECONDS)
        except asyncio.TimeoutError:
            return True
        return False

    async def pull(self, person):
        """What the account's pulls give after its last pull: (changed, removed)."""
        cursor = self.cursors.get(person.id, 0)
        status, page = await self.call("GET", f"v1/sync?cursor={cursor}", person.tokens[0])
        self.assertEqual(status, 200, page)
        self.cursors[person.id] = page["cursor"]
        return page["changed"], page["removed"]

    def invitation(self, inviter, space_id, public_key, email):
        invitation_id = uuid.uuid4().bytes
        signature = inviter.key.sign(statements.org_invitation_statement(
            invitation_id, space_id, 1, public_key, email, "member", inviter.id)).signature
        return {"id": text_of(invitation_id), "email": email, "role": "member",
                "spaceKeyEpoch": 1, "signature": b64url(signature)}

    async def test_an_invitation_and_every_answer_reach_the_invitee_at_once(self):
        ana, bea, cid = self.person("ana@example.test"), self.person("Bea@example.test", 2), \
            self.person("cid@example.test")
        space_id, public_key, _ = self.space(ana, [])
        ana_ws, bea_ws, cid_ws = (await self.listen(ana.tokens[0]),
                                  await self.listen(bea.tokens[0]), await self.listen(cid.tokens[0]))
        sent = f"v1/spaces/{text_of(space_id)}/invitations"
        await self.pull(bea)

        async def invite():
            body = self.invitation(ana, space_id, public_key, "bea@example.test")
            status, answer = await self.call("POST", sent, ana.tokens[0], body)
            self.assertEqual(status, 204, answer)
            return body["id"]

        # Each step is taken by ana, or by bea's other device; ana hears only of answers.
        steps = [("invited", lambda invitation: None, False),
                 ("cancelled", lambda invitation: ("DELETE", f"{sent}/{invitation}", ana), False),
                 ("declined", lambda invitation: ("POST", f"v1/invitations/{invitation}/decline",
                                                  bea), True),
                 ("accepted", lambda invitation: ("POST", f"v1/invitations/{invitation}/accept",
                                                  bea), True)]
        for label, answer_of, members_hear in steps:
            with self.subTest(label):
                invitation = await invite()
                answer = answer_of(invitation)
                if answer is not None:
                    self.assertTrue(await self.heard(bea_ws))
                    self.assertEqual(await self.pull(bea), (["invitations"], []))
                    method, path, by = answer
                    token = by.tokens[1] if by is bea else by.tokens[0]
                    status, body = await self.call(method, path, token, {})
                    self.assertEqual(status, 204, body)
                self.assertTrue(await self.heard(bea_ws), "the invitee's device hears")
                self.assertEqual(await self.pull(bea), (["invitations"], []))
                if members_hear:
                    self.assertTrue(await self.heard(ana_ws), "the space's members hear")
                else:
                    self.assertTrue(await self.quiet(ana_ws), "the acting device hears nothing")
                self.assertTrue(await self.quiet(cid_ws), "a stranger hears nothing")

    async def test_an_item_change_reaches_everyone_its_grants_reach(self):
        ana, cid, dan, eve = (self.person(f"{n}@example.test") for n in ("ana", "cid", "dan", "eve"))
        ops = uuid.uuid4().bytes
        space_id, _, everyone_id = self.space(ana, [(cid, "member"), (dan, "member")],
                                              groups=[(ops, [dan])], everyone=[ana, cid, dan])
        sockets = {p.email: await self.listen(p.tokens[0]) for p in (cid, dan, eve)}
        cases = [("a space grant", "space", space_id, {cid, dan}),
                 ("an everyone group grant", "group", everyone_id, {cid, dan}),
                 ("an ordinary group grant", "group", ops, {dan})]
        for label, grantee_type, grantee_id, reached in cases:
            with self.subTest(label):
                item_id = self.item("space", space_id, [("user", ana.id, "manage"),
                                                        (grantee_type, grantee_id, "view")])
                status, answer = await self.call("DELETE", f"v1/items/{text_of(item_id)}",
                                                 ana.tokens[0])
                self.assertEqual(status, 200, answer)
                for person in (cid, dan, eve):
                    if person in reached:
                        self.assertTrue(await self.heard(sockets[person.email]), person.email)
                    else:
                        self.assertTrue(await self.quiet(sockets[person.email]), person.email)

    async def test_a_person_removed_or_leaving_drops_the_space_items_at_once(self):
        for how in ("removed", "left"):
            with self.subTest(how):
                ana, cid = self.person(f"ana-{how}@example.test"), \
                    self.person(f"cid-{how}@example.test", 2)
                space_id, _, everyone_id = self.space(ana, [(cid, "member")],
                                                      everyone=[ana, cid])
                lost = self.item("space", space_id, [("space", space_id, "manage"),
                                                     ("group", everyone_id, "view")])
                ana_ws, cid_ws = await self.listen(ana.tokens[0]), await self.listen(cid.tokens[0])
                await self.pull(cid)
                path = f"v1/spaces/{text_of(space_id)}/members/{text_of(cid.id)}"
                if how == "removed":
                    status, answer = await self.call("DELETE", path, ana.tokens[0],
                                                     {"groupRotations": []})
                    self.assertTrue(await self.quiet(ana_ws), "the acting device hears nothing")
                else:
                    status, answer = await self.call("DELETE", path, cid.tokens[1])
                    self.assertTrue(await self.heard(ana_ws), "the owner hears")
                self.assertEqual(status, 204, answer)
                self.assertTrue(await self.heard(cid_ws), "the person's device hears")
                self.assertEqual(await self.pull(cid), ([], [text_of(lost)]))

    async def test_a_confirmation_or_role_change_reaches_the_spaces_members(self):
        ana, cid, dan = (self.person(f"{n}@example.test") for n in ("ana", "cid", "dan"))
        space_id, _, _ = self.space(ana, [(cid, "member"), (dan, "member")])
        cid_ws, dan_ws = await self.listen(cid.tokens[0]), await self.listen(dan.tokens[0])
        path = f"v1/spaces/{text_of(space_id)}/members/{text_of(cid.id)}"
        for label, method, suffix, body in (
                ("confirmed", "PUT", "/confirmation", {"identityEpoch": 1}),
                ("the same role", "PUT", "", {"role": "member"})):
            with self.subTest(label):
                status, answer = await self.call(method, path + suffix, ana.tokens[0], body)
                self.assertEqual(status, 204, answer)
                self.assertTrue(await self.heard(cid_ws), "the member changed hears")
                self.assertTrue(await self.heard(dan_ws), "another member hears")

    async def test_a_member_given_the_space_key_pulls_its_items_at_their_new_access(self):
        ana, cid = self.person("ana@example.test"), self.person("cid@example.test")
        space_id, _, everyone_id = self.space(ana, [(cid, "member")], everyone=[ana, cid])
        moved = self.item("space", space_id, [("space", space_id, "manage"),
                                              ("group", everyone_id, "view")])
        await self.pull(cid)
        self.state.run("UPDATE sessions SET reauth_until = ? WHERE token = ?",
                       self.state.now() + 600, ana.tokens[0])
        wrapped = secrets.token_bytes(80)
        signature = ana.key.sign(spaces.org_key_grant_statement(
            space_id, 1, cid.id, 1, wrapped, ana.id)).signature
        status, answer = await self.call(
            "PUT", f"v1/spaces/{text_of(space_id)}/members/{text_of(cid.id)}", ana.tokens[0],
            {"role": "admin", "key": {"keyEpoch": 1, "wrappedKey": b64url(wrapped),
                                      "signature": b64url(signature)}})
        self.assertEqual(status, 204, answer)
        status, page = await self.call("GET", f"v1/sync?cursor={self.cursors[cid.id]}",
                                       cid.tokens[0])
        self.assertEqual(status, 200, page)
        self.assertEqual([(item["id"], item["access"]["permission"]) for item in page["items"]],
                         [(text_of(moved), "manage")])

    async def test_a_members_items_are_those_it_can_open_through_any_grant(self):
        ana, cid, dan, eve, fay = (self.person(f"{n}@example.test")
                                   for n in ("ana", "cid", "dan", "eve", "fay"))
        ops = uuid.uuid4().bytes
        space_id, _, everyone_id = self.space(
            ana, [(cid, "member"), (dan, "member"), (eve, "member"), (fay, "admin")],
            groups=[(ops, [dan])], everyone=[ana, cid, dan, fay])
        moved = self.item("space", space_id, [("space", space_id, "manage"),
                                              ("group", everyone_id, "view")])
        shared = self.item("space", space_id, [("space", space_id, "manage"),
                                               ("group", ops, "edit"), ("user", eve.id, "edit")])
        trashed = self.item("space", space_id, [("space", space_id, "manage"),
                                                ("group", everyone_id, "view")])
        self.state.run("UPDATE items SET deleted_at = 'x' WHERE id = ?", trashed)
        everyone = {"type": "group", "id": text_of(everyone_id)}
        cases = [
            ("through the everyone group", cid, [(moved, "view", everyone)]),
            ("through each of the person's groups", dan,
             [(moved, "view", everyone), (shared, "edit", {"type": "group", "id": text_of(ops)})]),
            ("through the person's own grant only", eve, [(shared, "edit", {"type": "direct"})]),
            ("through the space for its key holder", fay,
             [(moved, "manage", {"type": "space", "id": text_of(space_id)}),
              (shared, "manage", {"type": "space", "id": text_of(space_id)})]),
        ]
        for label, member, expected in cases:
            with self.subTest(label):
                status, answer = await self.call(
                    "GET", f"v1/spaces/{text_of(space_id)}/members/{text_of(member.id)}/items",
                    ana.tokens[0])
                self.assertEqual(status, 200, answer)
                want = sorted(({"itemId": text_of(item), "permission": permission,
                                "current": True, "via": via}
                               for item, permission, via in expected),
                              key=lambda entry: entry["itemId"])
                self.assertEqual(answer["items"], want)


if __name__ == "__main__":
    unittest.main()
