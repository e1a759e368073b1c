#!/usr/bin/python3
"""Tests of the dev server's item grants to groups and spaces made through the API: the grant is
checked against the group's or space's own key epoch, every member it reaches pulls the item with
that grant as its own access, and a removal reaches exactly the members who lose the item."""

import os
import secrets
import shutil
import sqlite3
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_server  # noqa: E402
import test_space_changes  # noqa: E402
from devserver import spaces, wire  # noqa: E402

b64 = test_server.b64
text_of = test_space_changes.text_of


class ItemGrantTest(test_space_changes.MemberTest):
    def group(self, account, token, space_id, name="Design"):
        """A group made through the API by `account`, its first member."""
        group_id = uuid.uuid4().bytes
        public_key = secrets.token_bytes(32)
        own, to_space = secrets.token_bytes(80), secrets.token_bytes(80)

        def signed(kind, holder, wrapped):
            return b64(account.identity.sign(spaces.team_key_grant_statement(
                group_id, 1, kind, holder, 1, wrapped, account.id)).signature)

        body = {"id": text_of(group_id), "name": name, "publicKey": b64(public_key),
                "publicKeySignature": b64(account.identity.sign(
                    spaces.team_public_key_statement(group_id, 1, public_key)).signature),
                "key": {"wrappedKey": b64(own), "signature": signed("user", account.id, own)},
                "spaceKey": {"spaceKeyEpoch": 1, "wrappedKey": b64(to_space),
                             "signature": signed("org", space_id, to_space)}}
        status, answered = self.server.call("POST", "v1/spaces/%s/groups" % text_of(space_id),
                                            body, token=token)
        self.assertEqual(status, 204, answered)
        self.__dict__.setdefault("spaces_of_groups", {})[group_id] = space_id
        return group_id

    def add_to_group(self, account, token, group_id, member):
        wrapped = secrets.token_bytes(80)
        signature = account.identity.sign(spaces.team_key_grant_statement(
            group_id, 1, "user", member.id, 1, wrapped, account.id)).signature
        status, answered = self.server.call(
            "PUT", "v1/groups/%s/members/%s" % (text_of(group_id), text_of(member.id)),
            {"role": "member", "key": {"keyEpoch": 1, "wrappedKey": b64(wrapped),
                                       "signature": b64(signature)}}, token=token)
        self.assertEqual(status, 204, answered)
        space_id = self.spaces_of_groups[group_id]
        added = self.server.call("GET", "v1/spaces/%s/audit?category=group" % text_of(space_id),
                                 token=token)[1]["events"][0]
        self.assertEqual((added["action"], added["targetType"], added["targetId"],
                          added["details"]),
                         ("group.member_added", "user", text_of(member.id),
                          {"group": text_of(group_id)}))

    def pulled(self, token, cursor=0):
        status, page = self.server.call("GET", "v1/sync?cursor=%d" % cursor, token=token)
        self.assertEqual(status, 200, page)
        return page

    def test_group_and_space_grants_reach_their_members_and_leave_them(self):
        ana, token, bea, bea_token, space_id = self.joined()
        # A member of the space outside the group, who sees nothing through the group grant.
        cid, cid_token = self.create("cid@example.test")
        call = self.server.call
        detail = call("GET", "v1/spaces/" + text_of(space_id), token=token)[1]
        invitation = test_space_changes.InvitationTest.invitation(
            self, ana, space_id, wire.b64url_decode(detail["space"]["publicKey"]),
            "cid@example.test")
        self.assertEqual(call("POST", "v1/spaces/" + text_of(space_id) + "/invitations",
                              invitation, token=token)[0], 204)
        self.assertEqual(call("POST", "v1/invitations/" + invitation["id"] + "/accept", {},
                              token=cid_token)[0], 204)
        design = self.group(ana, token, space_id)
        self.add_to_group(ana, token, design, bea)
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id)])
        base = "v1/items/%s/access/" % text_of(item_id)
        to_group, to_space = base + "group/" + text_of(design), base + "space/" + text_of(space_id)

        rows = [
            ("a group's old key", to_group,
             self.grant_body(ana, item_id, "group", design, grantee_epoch=2),
             (409, {"error": "stale_key"})),
            ("a space's old key", to_space,
             self.grant_body(ana, item_id, "space", space_id, grantee_epoch=2),
             (409, {"error": "stale_key"})),
            ("a group that is not there", base + "group/" + str(uuid.uuid4()),
             self.grant_body(ana, item_id, "group", design), (404, {"error": "not_found"})),
        ]
        for name, path, body, expected in rows:
            with self.subTest(name):
                self.assertEqual(call("PUT", path, body, token=token), expected)

        bea_cursor = self.pulled(bea_token)["cursor"]
        cid_cursor = self.pulled(cid_token)["cursor"]
        status, listed = call("PUT", to_group, self.grant_body(ana, item_id, "group", design),
                              token=token)
        self.assertEqual(status, 200, listed)
        self.assertEqual([(g["id"], g["name"], g["system"]) for g in listed["groups"]],
                         [(text_of(design), "Design", False)])
        page = self.pulled(bea_token, bea_cursor)
        self.assertEqual([(i["id"], i["access"]["granteeType"], i["access"]["granteeId"],
                           i["access"]["permission"]) for i in page["items"]],
                         [(text_of(item_id), "group", text_of(design), "view")])
        self.assertEqual(call("GET", base[:-1], token=bea_token)[0], 200)
        self.assertEqual(self.pulled(cid_token, cid_cursor)["items"], [])
        self.assertEqual(call("GET", base[:-1], token=cid_token), (404, {"error": "not_found"}))

        # The space at edit reaches both. Neither holds the space's key, so bea keeps the group
        # grant it can open; cid has only the space's.
        status, listed = call("PUT", to_space,
                              self.grant_body(ana, item_id, "space", space_id, "edit"),
                              token=token)
        self.assertEqual(status, 200, listed)
        self.assertEqual([s["id"] for s in listed["spaces"]], [text_of(space_id)])
        for member_token, cursor, grant in ((bea_token, bea_cursor, ("group", "view")),
                                            (cid_token, cid_cursor, ("space", "edit"))):
            page = self.pulled(member_token, cursor)
            self.assertEqual([(i["access"]["granteeType"], i["access"]["permission"])
                              for i in page["items"]][-1:], [grant])

        # Taking the space's grant back: bea keeps the item through the group, cid loses it.
        bea_cursor = self.pulled(bea_token)["cursor"]
        cid_cursor = self.pulled(cid_token)["cursor"]
        status, left = call("DELETE", to_space, token=token)
        self.assertEqual(status, 200, left)
        self.assertEqual(self.pulled(cid_token, cid_cursor)["removed"], [text_of(item_id)])
        page = self.pulled(bea_token, bea_cursor)
        self.assertEqual(page["removed"], [])
        self.assertEqual([i["access"]["granteeType"] for i in page["items"]], ["group"])

        # And the group's: bea loses it too, and only ana is told of the item.
        bea_cursor = self.pulled(bea_token)["cursor"]
        ana_cursor = self.pulled(token)["cursor"]
        self.assertEqual(call("DELETE", to_group, token=token)[0], 200)
        self.assertEqual(self.pulled(bea_token, bea_cursor)["removed"], [text_of(item_id)])
        self.assertEqual(self.pulled(token, ana_cursor)["removed"], [])
        self.assertEqual(call("GET", base[:-1], token=bea_token), (404, {"error": "not_found"}))

    def test_a_manage_grant_through_a_group_lets_its_member_share(self):
        ana, token, bea, bea_token, space_id = self.joined()
        design = self.group(ana, token, space_id)
        self.add_to_group(ana, token, design, bea)
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id)])
        base = "v1/items/%s/access/" % text_of(item_id)
        call = self.server.call
        self.assertEqual(call("PUT", base + "group/" + text_of(design),
                              self.grant_body(ana, item_id, "group", design, "manage"),
                              token=token)[0], 200)
        status, listed = call("PUT", base + "space/" + text_of(space_id),
                              self.grant_body(bea, item_id, "space", space_id), token=bea_token)
        self.assertEqual(status, 200, listed)
        self.assertEqual(self.server.call("GET", "v1/sync/manifest", token=bea_token)[1]["items"]
                         [0]["id"], text_of(item_id))

    def test_a_grant_to_the_everyone_group_reaches_every_member_of_the_space(self):
        ana, token, bea, bea_token, space_id = self.joined()
        group_id = uuid.uuid4().bytes
        public_key = secrets.token_bytes(32)

        def grant(kind, holder, **extra):
            wrapped = secrets.token_bytes(80)
            return {**extra, "wrappedKey": b64(wrapped), "signature": b64(ana.identity.sign(
                spaces.team_key_grant_statement(group_id, 1, kind, holder, 1, wrapped,
                                                ana.id)).signature)}

        body = {"id": text_of(group_id), "publicKey": b64(public_key),
                "publicKeySignature": b64(ana.identity.sign(
                    spaces.team_public_key_statement(group_id, 1, public_key)).signature),
                "spaceKey": grant("org", space_id, spaceKeyEpoch=1),
                "members": [grant("user", member.id, userId=text_of(member.id))
                            for member in (ana, bea)]}
        call = self.server.call
        # A member listed twice is refused, and nothing is made.
        twice = dict(body, members=body["members"] + body["members"][-1:])
        self.assertEqual(call("POST", "v1/spaces/%s/everyone" % text_of(space_id), twice,
                              token=token), (400, {"error": "invalid_request"}))
        self.assertEqual(call("POST", "v1/spaces/%s/everyone" % text_of(space_id), body,
                              token=token)[0], 204)
        item_id = self.place(ana, [("user", ana.id, "manage", ana.id)])
        cursor = self.pulled(bea_token)["cursor"]
        status, listed = call("PUT", "v1/items/%s/access/group/%s" % (text_of(item_id),
                                                                     text_of(group_id)),
                              self.grant_body(ana, item_id, "group", group_id, "edit"),
                              token=token)
        self.assertEqual(status, 200, listed)
        self.assertEqual([(g["system"], g["members"]) for g in listed["groups"]], [(True, 2)])
        self.assertEqual([(i["access"]["granteeId"], i["access"]["permission"])
                          for i in self.pulled(bea_token, cursor)["items"]],
                         [(text_of(group_id), "edit")])


    def space_items(self, author, author_token, space_id):
        """An item `author` made in the space and one it brought in, both at version 2."""
        call = self.server.call
        owner = ("space", space_id)
        made = uuid.uuid4()
        cipher = secrets.token_bytes(40)
        self.assertEqual(call("PUT", "v1/items/" + str(made), {
            "baseVersion": 0, "version": 1, "keyEpoch": 1, "ciphertext": b64(cipher),
            "signature": self.version_signature(author, made.bytes, 1, 1, cipher, owner),
            "ownerAccess": self.new_grant(author, made.bytes, "space", space_id),
            "owner": {"type": "space", "id": text_of(space_id)},
            "creatorAccess": self.new_grant(author, made.bytes, "user", author.id)},
            token=author_token)[0], 200)
        self.assertEqual(call("PUT", "v1/items/" + str(made),
                              self.edit_body(author, made.bytes, 1, owner=owner),
                              token=author_token)[0], 200)
        brought = uuid.uuid4()
        self.assertEqual(call("PUT", "v1/items/" + str(brought),
                              self.new_item_body(author, brought.bytes), token=author_token)[0],
                         200)
        cipher = secrets.token_bytes(40)
        status, moved = call("POST", "v1/items/%s/move" % brought, {
            "baseVersion": 1, "version": 2, "keyEpoch": 1, "ciphertext": b64(cipher),
            "signature": self.version_signature(author, brought.bytes, 2, 1, cipher, owner),
            "spaceId": text_of(space_id),
            "spaceAccess": self.new_grant(author, brought.bytes, "space", space_id),
            "downgrades": []}, token=author_token)
        self.assertEqual(status, 200, moved)
        return [made.bytes, brought.bytes]

    def versions(self, token, items):
        return {item_id: self.server.call("GET", "v1/items/" + text_of(item_id),
                                          token=token)[1]["item"]["version"] for item_id in items}

    def assert_held_by_owner_only(self, ana_token, bea, bea_token, space_id, versions, cursor):
        """Bea, gone from the space, reaches none of the items; ana keeps each as it was."""
        call = self.server.call
        items = list(versions)
        owner = ("space", space_id)
        self.assertEqual(call("GET", "v1/spaces/" + text_of(space_id), token=bea_token)[1],
                         {"error": "forbidden"})
        self.assertEqual(sorted(self.pulled(bea_token, cursor)["removed"]),
                         sorted(text_of(item_id) for item_id in items))
        self.assertEqual(call("GET", "v1/sync/manifest", token=bea_token)[1]["items"], [])
        for item_id in items:
            path = "v1/items/" + text_of(item_id)
            calls = [("read", "GET", path, None),
                     ("history", "GET", path + "/versions", None),
                     ("edit", "PUT", path, self.edit_body(bea, item_id, 2, owner=owner)),
                     ("trash", "DELETE", path, None),
                     ("purge", "POST", path + "/purge", {})]
            for label, method, target, body in calls:
                with self.subTest(label, item=text_of(item_id)):
                    self.assertEqual(call(method, target, body, token=bea_token),
                                     (404, {"error": "not_found"}))
            status, listed = call("GET", path + "/access", token=ana_token)
            self.assertEqual(status, 200, listed)
            self.assertNotIn(text_of(bea.id), [entry["granteeId"] for entry in listed["entries"]])
            self.assertEqual((listed["item"]["version"], listed["item"]["deletedAt"]),
                             (versions[item_id], None))

    def test_leaving_a_space_ends_what_one_held_through_it(self):
        ana, token, bea, bea_token, space_id = self.joined()
        design = self.group(ana, token, space_id)
        self.add_to_group(ana, token, design, bea)
        items = self.space_items(bea, bea_token, space_id)
        # An item of ana's own, shared with a group bea is in.
        shared = self.place(ana, [("user", ana.id, "manage", ana.id)])
        self.assertEqual(self.server.call(
            "PUT", "v1/items/%s/access/group/%s" % (text_of(shared), text_of(design)),
            self.grant_body(ana, shared, "group", design, "edit"), token=token)[0], 200)
        versions = self.versions(token, items + [shared])
        cursor = self.pulled(bea_token)["cursor"]
        self.assertEqual(self.server.call("DELETE", "v1/spaces/%s/members/%s" % (
            text_of(space_id), text_of(bea.id)), token=bea_token)[0], 204)
        self.assert_held_by_owner_only(token, bea, bea_token, space_id, versions, cursor)
        # The group owes a key bea does not get.
        group = next(g for g in self.server.call("GET", "v1/spaces/" + text_of(space_id),
                                                 token=token)[1]["groups"]
                     if g["id"] == text_of(design))
        self.assertTrue(group["rotationPending"])
        self.assertNotIn(text_of(bea.id), [m["userId"] for m in group["members"]])

    def test_a_person_removed_from_a_space_keeps_none_of_its_items(self):
        ana, token, bea, bea_token, space_id = self.joined()
        versions = self.versions(token, self.space_items(bea, bea_token, space_id))
        cursor = self.pulled(bea_token)["cursor"]
        self.assertEqual(self.server.call("DELETE", "v1/spaces/%s/members/%s" % (
            text_of(space_id), text_of(bea.id)), {"groupRotations": []}, token=token)[0], 204)
        self.assert_held_by_owner_only(token, bea, bea_token, space_id, versions, cursor)

    def test_the_space_log_names_what_was_done_to_its_items(self):
        ana, token, bea, bea_token, space_id = self.joined()
        made, brought = self.space_items(bea, bea_token, space_id)
        call = self.server.call
        path = "v1/items/" + text_of(made)
        to_ana = path + "/access/user/" + text_of(ana.id)
        steps = [("DELETE", path, None, 200), ("POST", path + "/restore", {}, 200),
                 ("PUT", to_ana, self.grant_body(bea, made, "user", ana.id, "edit", 1), 200),
                 ("DELETE", to_ana, None, 200),
                 ("DELETE", path + "/access/user/" + text_of(bea.id), None, 204),
                 ("POST", "v1/items/%s/purge" % text_of(brought), {}, 204)]
        for method, target, body, status in steps:
            self.assertEqual(call(method, target, body, token=bea_token)[0], status, target)
        # An item of one's own is in no space's log.
        own = self.place(bea, [("user", bea.id, "manage", bea.id)])
        self.assertEqual(call("DELETE", "v1/items/" + text_of(own), token=bea_token)[0], 200)

        events = call("GET", "v1/spaces/%s/audit?category=item" % text_of(space_id),
                      token=token)[1]["events"]
        self.assertEqual([(event["action"], event["actorId"], event["targetType"],
                           event["targetId"]) for event in reversed(events)],
                         [(action, text_of(bea.id), "item", text_of(item_id))
                          for action, item_id in (
                              ("item.created", made), ("item.moved", brought),
                              ("item.trashed", made), ("item.restored", made),
                              ("item.shared", made), ("item.unshared", made),
                              ("item.left", made), ("item.purged", brought))])
        self.assertEqual(events[3]["details"], {"granteeType": "user",
                                                "granteeId": text_of(ana.id),
                                                "permission": "edit"})
        self.assertEqual(events[2]["details"], {"granteeType": "user",
                                                "granteeId": text_of(ana.id)})

    def test_the_grants_one_holds_as_a_member_need_the_membership(self):
        # A server of its own on a file, so that the membership can be taken away beneath it,
        # as a leave that kept the person's grants would leave it.
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        path = os.path.join(directory, "server.sqlite")
        self.server = test_server.Server("--test", db=path)
        self.addCleanup(self.server.close)
        ana, token, bea, bea_token, space_id = self.joined()
        cid, cid_token = self.create("cid@example.test")
        call = self.server.call
        items = self.space_items(bea, bea_token, space_id)
        # Bea shares the item she made with cid, outside the space, and with ana.
        for grantee in (cid, ana):
            self.assertEqual(call("PUT", "v1/items/%s/access/user/%s" % (
                text_of(items[0]), text_of(grantee.id)),
                self.grant_body(bea, items[0], "user", grantee.id, "edit", 1),
                token=bea_token)[0], 200)
        with sqlite3.connect(path) as db:
            db.execute("DELETE FROM space_roles WHERE space_id = ? AND account_id = ?",
                       (space_id, bea.id))
        for item_id in items:
            path_of = "v1/items/" + text_of(item_id)
            with self.subTest(item=text_of(item_id)):
                self.assertEqual(call("GET", path_of, token=bea_token),
                                 (404, {"error": "not_found"}))
                self.assertEqual(call("POST", path_of + "/purge", {}, token=bea_token),
                                 (404, {"error": "not_found"}))
                self.assertEqual(call("GET", path_of, token=token)[0], 200)
        # A grant someone gave does not rest on a membership: cid keeps the share.
        self.assertEqual(call("GET", "v1/items/" + text_of(items[0]), token=cid_token)[0], 200)


class SpaceItemTest(test_space_changes.MemberTest):
    def test_every_member_of_a_space_made_through_the_api_saves_new_items_into_it(self):
        ana, token, bea, bea_token, space_id = self.joined()
        cid, cid_token = self.create("cid@example.test")
        call = self.server.call
        for author, author_token, status in ((ana, token, 200), (bea, bea_token, 200),
                                             (cid, cid_token, 403)):
            with self.subTest(author.email):
                item_id = uuid.uuid4()
                cipher = secrets.token_bytes(40)
                owner = ("space", space_id)
                body = {
                    "baseVersion": 0, "version": 1, "keyEpoch": 1, "ciphertext": b64(cipher),
                    "signature": self.version_signature(author, item_id.bytes, 1, 1, cipher,
                                                        owner),
                    "ownerAccess": self.new_grant(author, item_id.bytes, "space", space_id),
                    "owner": {"type": "space", "id": text_of(space_id)},
                    "creatorAccess": self.new_grant(author, item_id.bytes, "user", author.id)}
                answered = call("PUT", "v1/items/" + str(item_id), body, token=author_token)
                self.assertEqual(answered[0], status, answered)
                if status == 200:
                    owned = answered[1]["item"]["owner"]
                    self.assertEqual((owned["type"], owned["id"]), ("space", text_of(space_id)))
                    # The space's grant reaches the owner, who holds the space's key.
                    self.assertEqual(call("GET", "v1/items/" + str(item_id), token=token)[0],
                                     200)
                else:
                    self.assertEqual(answered[1], {"error": "forbidden"})


# The inherited tests already run in their own files.
for name in [n for n in dir(test_space_changes.MemberTest) if n.startswith("test_")]:
    setattr(ItemGrantTest, name, None)
    setattr(SpaceItemTest, name, None)

if __name__ == "__main__":
    unittest.main()
