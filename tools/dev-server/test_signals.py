#!/usr/bin/python3
"""Tests of the dev server's signal hub and ticket call, in process over loopback."""

import asyncio
import contextlib
import io
import os
import secrets
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aiohttp import WSMsgType, WSServerHandshakeError  # noqa: E402
from aiohttp.test_utils import TestClient, TestServer  # noqa: E402
from devserver.app import make_app  # noqa: E402
from devserver.state import State  # noqa: E402


class HubTest(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.state = State(":memory:")
        self.server = TestServer(make_app(self.state, test_controls_on=True))
        self.client = TestClient(self.server)
        await self.client.start_server()
        self.addAsyncCleanup(self.client.close)

    def session(self, account_id):
        """A fresh device of `account_id` with a session; gives (device id, token)."""
        device_id, token = uuid.uuid4().bytes, secrets.token_urlsafe(32)
        self.state.run("INSERT INTO devices (id, account_id, name, platform, public_key, "
                       "created_at) VALUES (?, ?, 'd', 'linux', ?, 0)", device_id, account_id,
                       bytes(32))
        self.state.run("INSERT INTO sessions (token, account_id, device_id, expires_at) "
                       "VALUES (?, ?, ?, ?)", token, account_id, device_id, self.state.now() + 600)
        return device_id, token

    async def ticket(self, token):
        response = await self.client.post("/v1/signals/ticket",
                                          headers={"Authorization": "Bearer " + token})
        self.assertEqual(response.status, 200)
        return await response.json()

    async def connect(self, token):
        ticket = await self.ticket(token)
        self.assertTrue(ticket["url"].endswith("/v1/signals/"), ticket)
        ws = await self.client.ws_connect("/v1/signals/listen",
                                          headers={"Authorization": "Bearer " + ticket["ticket"]})
        self.addAsyncCleanup(ws.close)
        return ws

    async def quiet(self, ws):
        """True when nothing arrives on `ws` for a short while."""
        try:
            await asyncio.wait_for(ws.receive(), 0.2)
        except asyncio.TimeoutError:
            return True
        return False

    async def test_tickets_are_for_signed_in_devices_and_work_once(self):
        response = await self.client.post("/v1/signals/ticket")
        self.assertEqual((response.status, await response.json()), (401, {"error": "unauthorized"}))
        _, token = self.session(uuid.uuid4().bytes)
        ticket = await self.ticket(token)
        auth = {"Authorization": "Bearer " + ticket["ticket"]}
        ws = await self.client.ws_connect("/v1/signals/listen", headers=auth)
        await ws.close()
        for headers in (auth, {"Authorization": "Bearer made-up"}, {}):
            with self.subTest(headers=headers):
                with self.assertRaises(WSServerHandshakeError) as refused:
                    await self.client.ws_connect("/v1/signals/listen", headers=headers)
                self.assertEqual(refused.exception.status, 401)

    async def test_a_listen_request_that_is_no_handshake_is_refused_in_form(self):
        _, token = self.session(uuid.uuid4().bytes)
        ticket = await self.ticket(token)
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            response = await self.client.get(
                "/v1/signals/listen", headers={"Authorization": "Bearer " + ticket["ticket"]})
            answered = (response.status, await response.json())
        self.assertEqual(answered, (400, {"error": "invalid_request"}))
        self.assertEqual(printed.getvalue(), "")

    async def test_tickets_expire_after_a_minute(self):
        _, token = self.session(uuid.uuid4().bytes)
        ticket = await self.ticket(token)
        await self.client.post("/_test/clock", json={"advance": 61})
        with self.assertRaises(WSServerHandshakeError):
            await self.client.ws_connect("/v1/signals/listen",
                                         headers={"Authorization": "Bearer " + ticket["ticket"]})

    async def test_a_removed_device_is_closed_and_its_unused_ticket_void(self):
        account = uuid.uuid4().bytes
        _, acting_token = self.session(account)
        self.state.run("UPDATE sessions SET reauth_until = ? WHERE token = ?",
                       self.state.now() + 600, acting_token)
        removed, removed_token = self.session(account)
        _, kept_token = self.session(account)
        ws, kept = await self.connect(removed_token), await self.connect(kept_token)
        unused = await self.ticket(removed_token)
        response = await self.client.delete("/v1/devices/" + str(uuid.UUID(bytes=removed)),
                                            headers={"Authorization": "Bearer " + acting_token})
        self.assertEqual(response.status, 204, await response.text())
        closed = await ws.receive(timeout=5)
        self.assertEqual((closed.type, closed.data, closed.extra),
                         (WSMsgType.CLOSE, 1008, "device_revoked"))
        with self.assertRaises(WSServerHandshakeError) as refused:
            await self.client.ws_connect("/v1/signals/listen",
                                         headers={"Authorization": "Bearer " + unused["ticket"]})
        self.assertEqual(refused.exception.status, 401)
        # The device's removal still reaches the account's other devices.
        self.assertEqual(await kept.receive_str(timeout=5), "sync")

    async def test_a_deleted_accounts_devices_are_closed_and_their_tickets_void(self):
        account = uuid.uuid4().bytes
        _, token = self.session(account)
        self.state.run("UPDATE sessions SET reauth_until = ? WHERE token = ?",
                       self.state.now() + 600, token)
        _, other_token = self.session(account)
        own, other = await self.connect(token), await self.connect(other_token)
        unused = await self.ticket(other_token)
        response = await self.client.delete("/v1/account",
                                            headers={"Authorization": "Bearer " + token})
        self.assertEqual(response.status, 204, await response.text())
        for ws in (own, other):
            closed = await ws.receive(timeout=5)
            self.assertEqual((closed.type, closed.data, closed.extra),
                             (WSMsgType.CLOSE, 1008, "device_revoked"))
        with self.assertRaises(WSServerHandshakeError) as refused:
            await self.client.ws_connect("/v1/signals/listen",
                                         headers={"Authorization": "Bearer " + unused["ticket"]})
        self.assertEqual(refused.exception.status, 401)

    async def test_a_text_ping_gets_a_pong_unless_silenced(self):
        _, token = self.session(uuid.uuid4().bytes)
        ws = await self.connect(token)
        await ws.send_str("ping")
        self.assertEqual(await ws.receive_str(timeout=5), "pong")
        await self.client.post("/_test/hub", json={"silent": True})
        await ws.send_str("ping")
        self.assertTrue(await self.quiet(ws))

    async def test_changes_reach_the_other_devices_of_the_account_only(self):
        account, stranger = uuid.uuid4().bytes, uuid.uuid4().bytes
        _, acting_token = self.session(account)
        _, other_token = self.session(account)
        _, stranger_token = self.session(stranger)
        acting, other, unrelated = (await self.connect(acting_token),
                                    await self.connect(other_token),
                                    await self.connect(stranger_token))
        response = await self.client.put(
            "/v1/records/favorites", json={"baseVersion": 0, "version": 1,
                                           "ciphertext": "A" * 40},
            headers={"Authorization": "Bearer " + acting_token})
        self.assertEqual(response.status, 200, await response.text())
        self.assertEqual(await other.receive_str(timeout=5), "sync")
        self.assertTrue(await self.quiet(acting))
        self.assertTrue(await self.quiet(unrelated))

    async def test_an_item_change_reaches_every_account_holding_a_grant(self):
        owner, grantee, stranger = (uuid.uuid4().bytes for _ in range(3))
        _, owner_token = self.session(owner)
        _, grantee_token = self.session(grantee)
        _, stranger_token = self.session(stranger)
        item = uuid.uuid4().bytes
        self.state.run("INSERT INTO items VALUES (?, 'user', ?, 1, 1, ?, ?, ?, 'x', NULL, 0, "
                       "NULL)", item, owner, bytes(40), owner, bytes(64))
        for account, permission in ((owner, "manage"), (grantee, "view")):
            self.state.run("INSERT INTO item_grants VALUES (?, 'user', ?, ?, 1, 1, ?, ?, ?)",
                           item, account, permission, bytes(33), owner, bytes(64))
        grantee_ws, stranger_ws = (await self.connect(grantee_token),
                                   await self.connect(stranger_token))
        response = await self.client.delete(f"/v1/items/{uuid.UUID(bytes=item)}",
                                            headers={"Authorization": "Bearer " + owner_token})
        self.assertEqual(response.status, 200, await response.text())
        self.assertEqual(await grantee_ws.receive_str(timeout=5), "sync")
        self.assertTrue(await self.quiet(stranger_ws))

    async def test_controls_shape_the_hub(self):
        device, token = self.session(uuid.uuid4().bytes)
        await self.client.post("/_test/hub", json={"refuse": {"status": 503, "text": "<html>"}})
        ticket = await self.ticket(token)
        with self.assertRaises(WSServerHandshakeError) as refused:
            await self.client.ws_connect("/v1/signals/listen",
                                         headers={"Authorization": "Bearer " + ticket["ticket"]})
        self.assertEqual(refused.exception.status, 503)
        await self.client.post("/_test/hub", json={"refuse": None, "closeAfterMs": 50})
        ws = await self.connect(token)
        self.assertEqual((await ws.receive(timeout=5)).type, WSMsgType.CLOSE)
        await self.client.post("/_test/hub", json={"closeAfterMs": None})
        ws = await self.connect(token)
        device_text = str(uuid.UUID(bytes=device))
        await self.client.post("/_test/hub/send", json={"device": device_text, "text": " sync"})
        self.assertEqual(await ws.receive_str(timeout=5), " sync")
        await self.client.post("/_test/hub/send", json={"device": device_text, "binary": "c3luYw"})
        self.assertEqual(await ws.receive_bytes(timeout=5), b"sync")
        await self.client.post("/_test/hub/close")
        self.assertEqual((await ws.receive(timeout=5)).type, WSMsgType.CLOSE)
        log = await (await self.client.get("/_test/hub")).json()
        names = [name.lower() for name, _ in log["handshakes"][-1]]
        self.assertIn("authorization", names)
        self.assertEqual(log["open"], [])
        self.assertEqual([m["text"] for m in log["messages"] if m["direction"] == "out"],
                         [" sync", "sync"])
        await self.client.post("/_test/hub", json={"ticketUrl": "https://hub.example/x/"})
        self.assertEqual((await self.ticket(token))["url"], "https://hub.example/x/")


if __name__ == "__main__":
    unittest.main()
