#!/usr/bin/python3
"""Tests of the dev server's change log: GET v1/sync page by page, the manifest, the records list
and their test controls."""

import os
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_server  # noqa: E402

b64 = test_server.b64


def text_of(raw):
    return str(uuid.UUID(bytes=raw))


class SyncLogTest(test_server.DevServerTest):
    # The helpers of the item tests, without their tests.
    def pull(self, token, cursor):
        status, page = self.server.call("GET", "v1/sync?cursor=" + str(cursor), token=token)
        self.assertEqual(status, 200, page)
        return page

    def control(self, body):
        status, answer = self.server.call("POST", "_test/sync", body)
        self.assertEqual(status, 200, answer)
        return answer["cursor"]


# The inherited tests already run in test_server.py.
for name in [n for n in dir(test_server.DevServerTest) if n.startswith("test_")]:
    setattr(SyncLogTest, name, None)


class SyncPagesTest(SyncLogTest):
    def test_changes_arrive_in_log_order_page_by_page(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        first = self.place(ana, [("user", ana.id, "manage", ana.id)])
        second = self.place(ana, [("user", ana.id, "manage", ana.id),
                                  ("user", bea.id, "view", ana.id)])
        call = self.server.call
        self.assertEqual(call("PUT", "v1/records/favorites",
                              {"baseVersion": 0, "version": 1, "ciphertext": b64(bytes(40))},
                              token=token)[0], 200)
        self.assertEqual(call("DELETE", "v1/items/" + text_of(second), token=token)[0], 200)

        self.control({"pageSize": 2})
        page = self.pull(token, 0)
        self.assertTrue(page["more"])
        # The device entry of the sign-up, then the first item.
        self.assertEqual(page["changed"], ["device"])
        self.assertEqual([item["id"] for item in page["items"]], [text_of(first)])
        for key in ("recovery", "backup", "spaces", "groups", "everyone"):
            self.assertIn(key, page)
        page = self.pull(token, page["cursor"])
        self.assertTrue(page["more"])
        self.assertEqual([item["id"] for item in page["items"]], [text_of(second)])
        self.assertEqual([r["name"] for r in page["records"]], ["favorites"])
        page = self.pull(token, page["cursor"])
        self.assertFalse(page["more"])
        # The trash entry gives the item as it is now.
        self.assertIsNotNone(page["items"][0]["deletedAt"])
        last = self.pull(token, page["cursor"])
        self.assertEqual((last["cursor"], last["more"], last["items"]),
                         (page["cursor"], False, []))

        # Bea sees only the shared item, with her own grant; her log is her own.
        self.control({"pageSize": 500})
        page = self.pull(bea_token, 0)
        self.assertEqual({item["id"] for item in page["items"]}, {text_of(second)})
        self.assertEqual(page["items"][0]["access"]["permission"], "view")
        self.assertEqual(page["records"], [])

    def test_a_lost_grant_is_a_removal(self):
        ana, token = self.create()
        bea, bea_token = self.create("bea@example.test")
        item = self.place(ana, [("user", ana.id, "manage", ana.id),
                                ("user", bea.id, "view", ana.id)])
        cursor = self.pull(bea_token, 0)["cursor"]
        path = "v1/items/{}/access/user/{}".format(text_of(item), text_of(bea.id))
        self.assertEqual(self.server.call("DELETE", path, token=token)[0], 200)
        page = self.pull(bea_token, cursor)
        self.assertEqual((page["items"], page["removed"]), ([], [text_of(item)]))
        self.assertEqual(len(self.pull(token, cursor)["items"]), 1)

    def test_cursors_are_checked_and_an_old_one_is_gone(self):
        _, token = self.create()
        call = self.server.call
        for cursor in ("", "-1", "01", "1.0", "18446744073709551616", "%C2%B2"):
            with self.subTest(cursor):
                self.assertEqual(call("GET", "v1/sync?cursor=" + cursor, token=token),
                                 (400, {"error": "invalid_request"}))
        self.assertEqual(call("GET", "v1/sync?cursor=0")[0], 401)
        self.assertEqual(self.pull(token, 18446744073709551615)["items"], [])

        self.control({"gone": 1})
        gone = (410, {"error": "cursor_expired"})
        self.assertEqual(call("GET", "v1/sync?cursor=0", token=token), gone)
        self.pull(token, 0)
        top = self.control({"prune": True})
        self.assertEqual(call("GET", "v1/sync?cursor=" + str(top - 1), token=token), gone)
        self.assertEqual(self.pull(token, top)["cursor"], top)
        for body in ({}, {"gone": -1}, {"pageSize": 0}, {"other": 1}, {"gone": True}):
            with self.subTest(body):
                self.assertEqual(call("POST", "_test/sync", body)[0], 400)

    def test_the_manifest_and_the_records_list(self):
        ana, token = self.create()
        bea, _ = self.create("bea@example.test")
        mine = self.place(ana, [("user", ana.id, "manage", ana.id)])
        self.place(bea, [("user", bea.id, "manage", bea.id)])
        call = self.server.call
        self.assertEqual(call("PUT", "v1/records/archived",
                              {"baseVersion": 0, "version": 1, "ciphertext": b64(bytes(40))},
                              token=token)[0], 200)
        self.assertEqual(call("DELETE", "v1/items/" + text_of(mine), token=token)[0], 200)
        status, manifest = call("GET", "v1/sync/manifest", token=token)
        self.assertEqual(status, 200, manifest)
        self.assertEqual([(i["id"], i["version"]) for i in manifest["items"]],
                         [(text_of(mine), 3)])
        self.assertIsNotNone(manifest["items"][0]["deletedAt"])
        self.assertEqual(manifest["records"], [{"name": "archived", "version": 1}])
        self.assertEqual(manifest["cursor"], self.control({"pageSize": 500}))
        status, records = call("GET", "v1/records", token=token)
        self.assertEqual((status, [r["name"] for r in records["records"]]), (200, ["archived"]))
        self.assertEqual(call("GET", "v1/sync/manifest")[0], 401)
        self.assertEqual(call("GET", "v1/records")[0], 401)

    def test_a_tampered_item_keeps_its_length(self):
        ana, token = self.create()
        item = self.place(ana, [("user", ana.id, "manage", ana.id)])
        path = "v1/items/" + text_of(item)
        before = self.server.call("GET", path, token=token)[1]["item"]
        for part in ("ciphertext", "signature"):
            with self.subTest(part):
                self.assertEqual(self.server.call(
                    "POST", "_test/items/{}/tamper".format(text_of(item)), {"part": part})[0], 204)
                after = self.server.call("GET", path, token=token)[1]["item"]
                self.assertNotEqual(after[part], before[part])
                self.assertEqual(len(after[part]), len(before[part]))
        self.assertEqual(self.server.call("POST", "_test/items/{}/tamper".format(text_of(item)),
                                          {"part": "version"})[0], 400)


if __name__ == "__main__":
    unittest.main()
