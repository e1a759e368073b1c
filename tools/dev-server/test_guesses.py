#!/usr/bin/python3
"""Tests of the dev server's limits on guessing: wrong e-mail codes, recovery-code proofs and
sign-in proofs for one address end in "rate_limited" for a while, and the mailed code a guesser
aimed at is void."""

import copy
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_server  # noqa: E402
from devserver import attempts  # noqa: E402
from nacl.signing import SigningKey  # noqa: E402

LIMITED = (429, {"error": "rate_limited"})


class GuessTest(test_server.ServerCalls):
    def advance(self, seconds):
        self.assertEqual(self.server.call("POST", "_test/clock", {"advance": seconds})[0], 200)

    def mailed(self, email, purpose):
        call = self.server.call
        self.assertEqual(call("POST", "v1/auth/email-codes",
                              {"email": email, "locale": "en", "purpose": purpose})[0], 204)
        return call("GET", "_test/email-code?email=%s&purpose=%s" % (email, purpose))[1]["code"]

    def test_wrong_mailed_codes_lock_the_address_and_void_the_code(self):
        ana, _ = self.create()
        call = self.server.call

        def sign_up_check(email, code):
            return call("POST", "v1/auth/email-codes/check", {"email": email, "code": code})

        def recovery_start(email, code):
            return call("POST", "v1/account/recovery",
                        dict(self.recovery_proof(ana, "start"), email=email, code=code))

        rows = [("sign-up", "bea@example.test", "signup", sign_up_check, (204, None)),
                ("recovery", ana.email, "recovery", recovery_start, 200)]
        for label, email, purpose, send, right in rows:
            with self.subTest(label):
                code = self.mailed(email, purpose)
                wrong = "%06d" % ((int(code) + 1) % 1000000)
                for _ in range(attempts.LIMIT - 1):
                    self.assertEqual(send(email, wrong), (400, {"error": "invalid_code"}))
                # The guess that reaches the limit, written in other capitals: one address.
                self.assertEqual(send(email.upper(), wrong), LIMITED)
                self.assertEqual(send(email, code), LIMITED)
                self.assertEqual(call("POST", "v1/auth/email-codes",
                                      {"email": email, "locale": "en", "purpose": purpose}),
                                 LIMITED)
                self.advance(attempts.LOCK_SECONDS)
                # The mailed code was void; a new one works.
                self.assertEqual(send(email, code), (400, {"error": "invalid_code"}))
                answered = send(email, self.mailed(email, purpose))
                self.assertEqual(answered[0] if isinstance(right, int) else answered, right)

    def test_wrong_proofs_lock_their_kind_for_the_address(self):
        ana, token = self.create()
        call = self.server.call
        impostor = copy.copy(ana)
        impostor.login, impostor.recovery = SigningKey.generate(), SigningKey.generate()

        def sign_in(account):
            return self.login(account, account.device)

        def recovery_keyset(account):
            return call("POST", "v1/account/recovery/keyset",
                        self.recovery_proof(account, "keyset"))

        def reauth(account):
            return self.reauth(account, ana.device, token)

        rows = [("sign-in", sign_in, sign_in, 200, 401),
                ("password again", reauth, reauth, 204, 401),
                ("recovery code", recovery_keyset, recovery_keyset, 404, 401)]
        for label, guess, right, right_status, wrong_status in rows:
            with self.subTest(label):
                for _ in range(attempts.LIMIT - 1):
                    self.assertEqual(guess(impostor)[0], wrong_status)
                self.assertEqual(guess(impostor), LIMITED)
                self.assertEqual(right(ana), LIMITED)
                self.advance(attempts.LOCK_SECONDS - 1)
                self.assertEqual(right(ana), LIMITED)
                self.advance(1)
                self.assertEqual(right(ana)[0], right_status)
                # A right guess starts the count again.
                for _ in range(attempts.LIMIT - 1):
                    self.assertEqual(guess(impostor)[0], wrong_status)
                self.assertEqual(right(ana)[0], right_status)
                self.assertEqual(guess(impostor)[0], wrong_status)
                # Sign-in and the password typed again are one kind: start the next row afresh.
                self.advance(attempts.WINDOW_SECONDS)
                token = self.renew(ana, ana.device)[1]["session"]["token"]

    def test_guesses_far_apart_and_at_other_addresses_do_not_add_up(self):
        ana, _ = self.create()
        bea, _ = self.create("bea@example.test")
        impostor = copy.copy(ana)
        impostor.login = SigningKey.generate()
        for _ in range(attempts.LIMIT - 1):
            self.assertEqual(self.login(impostor, ana.device)[0], 401)
        self.assertEqual(self.login(bea, bea.device)[0], 200)
        self.advance(attempts.WINDOW_SECONDS)
        self.assertEqual(self.login(impostor, ana.device)[0], 401)
        self.assertEqual(self.login(ana, ana.device)[0], 200)


if __name__ == "__main__":
    unittest.main()
