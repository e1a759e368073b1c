#!/usr/bin/python3
"""Tests of the dev server's space changes: creating a space, its name and rules, invitations and
their answers, and the activity log with its filters and cursor."""

import os
import secrets
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_server  # noqa: E402
from devserver import spaces, space_changes, statements  # noqa: E402

b64 = test_server.b64


def text_of(raw):
    return str(uuid.UUID(bytes=raw))


class SpaceChangesTest(test_server.DevServerTest):
    def space_body(self, account, **changes):
        space_id = uuid.uuid4().bytes
        public_key = secrets.token_bytes(32)
        wrapped = secrets.token_bytes(80)
        body = {
            "id": text_of(space_id), "name": "Team", "plan": "business",
            "publicKey": b64(public_key),
            "publicKeySignature": b64(account.identity.sign(
                space_changes.org_public_key_statement(space_id, 1, public_key)).signature),
            "key": {"wrappedKey": b64(wrapped), "signature": b64(account.identity.sign(
                spaces.org_key_grant_statement(space_id, 1, account.id, 1, wrapped,
                                               account.id)).signature)},
        }
        body.update(changes)
        return space_id, public_key, body

    def make_space(self, account, token, plan="business"):
        space_id, public_key, body = self.space_body(account, plan=plan)
        status, answer = self.server.call("POST", "v1/spaces", body, token=token)
        self.assertEqual(status, 204, answer)
        return space_id, public_key

    def activity(self, space_id):
        return self.server.call("GET", "_test/space-activity/" + text_of(space_id))[1]["actions"]


# The inherited tests already run in test_server.py.
for name in [n for n in dir(test_server.DevServerTest) if n.startswith("test_")]:
    setattr(SpaceChangesTest, name, None)


class CreationTest(SpaceChangesTest):
    def test_a_space_is_created_only_from_a_well_signed_body(self):
        ana, token = self.create()
        call = self.server.call
        _, _, good = self.space_body(ana)
        cases = [
            ("no bearer", good, None, 401),
            ("another plan", dict(good, plan="team"), token, 400),
            ("an extra key", dict(good, extra=1), token, 400),
            ("not a version-4 id", dict(good, id="11111111-1111-1111-8111-111111111111"), token,
             400),
            ("a signature over another key", dict(good, publicKey=b64(bytes(32))), token, 400),
            ("a blank name", dict(good, name=" \u2003 "), token, 400),
            ("a name of 101 characters", dict(good, name="x" * 101), token, 400),
        ]
        for label, body, bearer, status in cases:
            with self.subTest(label):
                self.assertEqual(call("POST", "v1/spaces", body, token=bearer)[0], status)
        self.assertEqual(call("POST", "v1/spaces", good, token=token)[0], 204)
        self.assertEqual(call("POST", "v1/spaces", good, token=token)[1],
                         {"error": "space_exists"})
        status, space = call("GET", "v1/spaces/" + good["id"], token=token)
        self.assertEqual(status, 200, space)
        self.assertEqual(space["space"]["role"], "owner")
        self.assertEqual(space["space"]["keyEpoch"], 1)
        self.assertTrue(space["space"]["everyonePending"])
        self.assertEqual(space["space"]["key"]["wrappedBy"], text_of(ana.id))

    def test_changes_need_a_manager_and_an_exact_body(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        space_id, _ = self.make_space(ana, token)
        path = "v1/spaces/" + text_of(space_id)
        call = self.server.call
        rules = {"confirmMembers": True, "memberExport": False, "defaultToSpace": False}
        cases = [
            ("a stranger", {"name": "X"}, bea_token, 403),
            ("both keys", {"name": "X", "policies": rules}, token, 400),
            ("two rules", {"policies": {"confirmMembers": True, "memberExport": False}}, token,
             400),
            ("a rule that is no boolean", {"policies": dict(rules, memberExport=1)}, token, 400),
            ("a blank name", {"name": "   "}, token, 400),
            ("a name of 10,000 characters", {"name": "x" * 10000}, token, 400),
            ("a name of 101 characters once trimmed", {"name": " " + "\U0001F511" * 101}, token,
             400),
            ("a name of 100 characters once trimmed", {"name": " " + "\U0001F511" * 100 + " "},
             token, 204),
            ("a rename", {"name": "Crew"}, token, 204),
            ("the rules", {"policies": rules}, token, 204),
            ("the same rules", {"policies": rules}, token, 204),
        ]
        for label, body, bearer, status in cases:
            with self.subTest(label):
                self.assertEqual(call("PATCH", path, body, token=bearer)[0], status)
        self.assertEqual(self.activity(space_id),
                         ["space.created", "space.renamed", "space.renamed", "policy.changed"])
        self.assertEqual(call("GET", path, token=token)[1]["space"]["name"], "Crew")
        # Deleting needs the owner's fresh re-authentication.
        self.assertEqual(call("DELETE", path, token=token)[1], {"error": "reauth_required"})
        self.assertEqual(call("DELETE", "v1/spaces/" + text_of(space_id) + "/members/" +
                              text_of(ana.id), token=token)[1], {"error": "last_owner"})


class InvitationTest(SpaceChangesTest):
    def invitation(self, account, space_id, public_key, email, role="member"):
        invitation_id = uuid.uuid4().bytes
        return {"id": text_of(invitation_id), "email": email, "role": role, "spaceKeyEpoch": 1,
                "signature": b64(account.identity.sign(statements.org_invitation_statement(
                    invitation_id, space_id, 1, public_key, email, role,
                    account.id)).signature)}

    def test_invitations_are_checked_answered_and_limited(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        _, cid_token = self.create("cid@example.test")
        space_id, public_key = self.make_space(ana, token, plan="family")
        path = "v1/spaces/" + text_of(space_id) + "/invitations"
        call = self.server.call
        good = self.invitation(ana, space_id, public_key, "bea@example.test")
        cases = [
            ("the owner role", self.invitation(ana, space_id, public_key, "bea@example.test",
                                               "owner"), 400),
            ("a stale epoch", dict(good, spaceKeyEpoch=2), 409),
            ("a grant without an everyone group",
             dict(good, everyone={"keyEpoch": 1, "granteeKeyEpoch": 1, "wrappedKey": b64(
                 bytes(80)), "signature": b64(bytes(64))}), 400),
            ("another address than signed", dict(good, email="cid@example.test"), 400),
        ]
        for label, body, status in cases:
            with self.subTest(label):
                self.assertEqual(call("POST", path, body, token=token)[0], status)
        self.assertEqual(call("POST", path, good, token=token)[0], 204)
        # Sent again, it is refused, and listed and counted once.
        self.assertEqual(call("POST", path, good, token=token),
                         (409, {"error": "invitation_exists"}))
        self.assertEqual([sent["id"] for sent in call("GET", "v1/spaces/" + text_of(space_id),
                                                      token=token)[1]["invitations"]],
                         [good["id"]])
        answer = "v1/invitations/" + good["id"]
        self.assertEqual(call("POST", answer + "/accept", {}, token=cid_token)[1],
                         {"error": "not_found"})
        self.assertEqual(call("POST", answer + "/accept", {"x": 1}, token=bea_token)[0], 400)
        self.assertEqual(call("POST", answer + "/accept", {}, token=bea_token)[0], 204)
        self.assertEqual(call("POST", answer + "/accept", {}, token=bea_token)[1],
                         {"error": "not_found"})
        members = call("GET", "v1/spaces/" + text_of(space_id), token=bea_token)[1]["members"]
        self.assertEqual([member["role"] for member in members], ["owner", "member"])

        # A family space holds six people with its open invitations.
        for n in range(4):
            email = "p%d@example.test" % n
            self.assertEqual(call("POST", path, self.invitation(ana, space_id, public_key, email),
                                  token=token)[0], 204)
        self.assertEqual(call("POST", path, self.invitation(ana, space_id, public_key,
                                                            "p9@example.test"),
                              token=token)[1], {"error": "family_full"})

    def test_the_log_pages_newest_first_by_its_filters(self):
        ana, token = self.create()
        space_id, _ = self.make_space(ana, token)
        call = self.server.call
        for name in ("One", "Two", "Three"):
            call("PATCH", "v1/spaces/" + text_of(space_id), {"name": name}, token=token)
        base = "v1/spaces/" + text_of(space_id) + "/audit?"
        self.assertEqual(call("POST", "_test/audit", {"pageSize": 2})[0], 204)
        status, page = call("GET", base, token=token)
        self.assertEqual(status, 200, page)
        self.assertEqual([event["details"]["name"] for event in page["events"]],
                         ["Three", "Two"])
        status, rest = call("GET", base + "cursor=" + page["next"], token=token)
        self.assertEqual([event["action"] for event in rest["events"]],
                         ["space.renamed", "space.created"])
        self.assertIsNone(rest["next"])
        status, created = call("GET", base + "category=space&actor=" + text_of(ana.id) +
                               "&from=2000-01-01", token=token)
        self.assertEqual(status, 200)
        self.assertEqual(len(created["events"]), 2)
        self.assertEqual(call("GET", base + "category=policy", token=token)[1]["events"], [])
        self.assertEqual(call("GET", base + "cursor=%21", token=token)[0], 400)


    def test_the_log_names_what_real_operations_did(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        self.create("cid@example.test")
        space_id, public_key = self.make_space(ana, token)
        call = self.server.call
        path = "v1/spaces/" + text_of(space_id)
        rules = {"confirmMembers": False, "memberExport": True, "defaultToSpace": False}
        self.assertEqual(call("PATCH", path, {"name": "Crew"}, token=token)[0], 204)
        self.assertEqual(call("PATCH", path, {"policies": rules}, token=token)[0], 204)
        joining = InvitationTest.invitation(self, ana, space_id, public_key, "bea@example.test")
        dropped = InvitationTest.invitation(self, ana, space_id, public_key, "cid@example.test")
        for invitation in (joining, dropped):
            self.assertEqual(call("POST", path + "/invitations", invitation, token=token)[0], 204)
        self.assertEqual(call("DELETE", path + "/invitations/" + dropped["id"], token=token)[0],
                         204)
        self.assertEqual(call("POST", "v1/invitations/" + joining["id"] + "/accept", {},
                              token=bea_token)[0], 204)
        status, page = call("GET", path + "/audit?", token=token)
        self.assertEqual(status, 200, page)
        events = list(reversed(page["events"]))
        self.assertEqual([event["action"] for event in events],
                         ["space.created", "space.renamed", "policy.changed",
                          "invitation.created", "invitation.created", "invitation.revoked",
                          "invitation.accepted"])
        self.assertEqual(events[1]["details"], {"name": "Crew"})
        self.assertEqual(events[2]["details"], {"policy": "memberExport", "enabled": True})
        self.assertEqual(events[3]["details"]["email"], "bea@example.test")
        self.assertEqual(events[6]["actorId"], text_of(bea.id))
        self.assertEqual(len(call("GET", path + "/audit?category=invitation",
                                  token=token)[1]["events"]), 4)

    def test_any_event_can_be_appended_for_a_client_to_meet(self):
        ana, token = self.create()
        space_id, _ = self.make_space(ana, token)
        call = self.server.call
        added = [{"action": "group.created", "createdAt": "2026-03-05T23:30:00Z",
                  "actorId": text_of(ana.id), "targetType": "group",
                  "targetId": text_of(uuid.uuid4().bytes), "details": {"name": "Ops"}},
                 {"action": "space.exploded", "createdAt": "not a time",
                  "details": [1, {"deep": None}]}]
        path = "_test/space-activity/" + text_of(space_id)
        cases = [("no events list", {"event": []}, 400),
                 ("an action that is no text", {"events": [{"action": 1, "createdAt": "x"}]},
                  400),
                 ("an actor that is no id", {"events": [dict(added[0], actorId="ana")]}, 400),
                 ("any kind, time and details", {"events": added}, 204)]
        for label, body, status in cases:
            with self.subTest(label):
                self.assertEqual(call("POST", path, body)[0], status)
        page = call("GET", "v1/spaces/" + text_of(space_id) + "/audit?", token=token)[1]
        newest, group = page["events"][0], page["events"][1]
        self.assertEqual((newest["action"], newest["createdAt"], newest["actorId"],
                          newest["details"]), ("space.exploded", "not a time", None,
                                               [1, {"deep": None}]))
        self.assertEqual({key: group[key] for key in added[0]}, added[0])
        self.assertEqual([event["action"] for event in call(
            "GET", "v1/spaces/" + text_of(space_id) + "/audit?category=group",
            token=token)[1]["events"]], ["group.created"])


class MemberTest(SpaceChangesTest):
    """Role changes and removals: the bodies refused before any key moves."""

    def joined(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        space_id, public_key = self.make_space(ana, token)
        invitation = InvitationTest.invitation(self, ana, space_id, public_key,
                                               "bea@example.test")
        call = self.server.call
        self.assertEqual(call("POST", "v1/spaces/" + text_of(space_id) + "/invitations",
                              invitation, token=token)[0], 204)
        self.assertEqual(call("POST", "v1/invitations/" + invitation["id"] + "/accept", {},
                              token=bea_token)[0], 204)
        return ana, token, bea, bea_token, space_id

    def test_a_role_change_is_checked_before_it_is_made(self):
        ana, token, bea, bea_token, space_id = self.joined()
        path = "v1/spaces/" + text_of(space_id) + "/members/"
        call = self.server.call
        grant = {"keyEpoch": 1, "wrappedKey": b64(bytes(80)), "signature": b64(bytes(64))}
        cases = [
            ("a member changing roles", path + text_of(ana.id), {"role": "member"}, bea_token,
             403, "forbidden"),
            ("an unknown role", path + text_of(bea.id), {"role": "guest"}, token, 400,
             "invalid_request"),
            ("a rotation for an unchanged role", path + text_of(bea.id),
             {"role": "member", "rotation": {}}, token, 400, "invalid_request"),
            ("an admin without a fresh re-authentication", path + text_of(bea.id),
             {"role": "admin", "key": grant}, token, 403, "reauth_required"),
        ]
        for label, target, body, bearer, status, code in cases:
            with self.subTest(label):
                self.assertEqual(call("PUT", target, body, token=bearer),
                                 (status, {"error": code}))
        self.assertEqual(call("PUT", path + text_of(bea.id), {"role": "member"},
                              token=token)[0], 204)
        self.assertEqual(self.reauth(ana, ana.device, token)[0], 204)
        later = [
            ("an admin without the key", path + text_of(bea.id), {"role": "admin"}, 400,
             "invalid_request"),
            ("a key that does not verify", path + text_of(bea.id),
             {"role": "admin", "key": grant}, 400, "invalid_signature"),
            ("a key of another epoch", path + text_of(bea.id),
             {"role": "admin", "key": dict(grant, keyEpoch=2)}, 409, "stale_key"),
            ("the last owner stepping down", path + text_of(ana.id), {"role": "admin"}, 409,
             "last_owner"),
        ]
        for label, target, body, status, code in later:
            with self.subTest(label):
                self.assertEqual(call("PUT", target, body, token=token),
                                 (status, {"error": code}))

    def test_a_removal_carries_the_rotations_it_owes(self):
        ana, token, bea, bea_token, space_id = self.joined()
        target = "v1/spaces/" + text_of(space_id) + "/members/" + text_of(bea.id)
        call = self.server.call
        cases = [
            ("a member removing another", "v1/spaces/" + text_of(space_id) + "/members/" +
             text_of(ana.id), {"groupRotations": []}, bea_token, 403, "forbidden"),
            ("no body", target, None, token, 400, "invalid_request"),
            ("a space rotation for a plain member", target,
             {"groupRotations": [], "spaceRotation": {}}, token, 409, "rotation_required"),
            ("a rotation of a group the person is not in", target,
             {"groupRotations": [{"groupId": text_of(uuid.uuid4().bytes)}]}, token, 400,
             "invalid_request"),
        ]
        for label, path, body, bearer, status, code in cases:
            with self.subTest(label):
                self.assertEqual(call("DELETE", path, body, token=bearer),
                                 (status, {"error": code}))
        self.assertEqual(call("DELETE", target, {"groupRotations": []}, token=token)[0], 204)
        self.assertEqual(call("GET", "v1/spaces/" + text_of(space_id), token=bea_token)[1],
                         {"error": "forbidden"})
        self.assertEqual(self.activity(space_id)[-1], "member.removed")


if __name__ == "__main__":
    unittest.main()
