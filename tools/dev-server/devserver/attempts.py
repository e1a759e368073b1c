"""Limits on guessing for one address: wrong e-mail codes, wrong recovery-code proofs and wrong
sign-in proofs each count, per kind, on the server's clock.

The `LIMIT`th wrong guess of a kind within `WINDOW_SECONDS` locks that kind for the address for
`LOCK_SECONDS`: every attempt of it, right or wrong, is answered 429 "rate_limited" meanwhile. A
wrong e-mail code that reaches the limit also voids the mailed code, so the next try needs a new
mail. A right guess starts the count again.
"""

from .wire import ApiFailure

LIMIT = 5
WINDOW_SECONDS = 15 * 60
LOCK_SECONDS = 15 * 60

# The kinds of guesses counted apart.
CODE, RECOVERY, SIGN_IN = "code", "recovery", "sign-in"

SCHEMA = """
CREATE TABLE IF NOT EXISTS attempts (
    address TEXT NOT NULL, kind TEXT NOT NULL, failures INTEGER NOT NULL,
    first_at REAL NOT NULL, locked_until REAL NOT NULL, PRIMARY KEY (address, kind))
"""


def _address(email):
    # One address however it is written: a guesser gains nothing from changing its case.
    return email.strip().casefold()


def same_address(a, b):
    return _address(a) == _address(b)


def _row(state, email, kind):
    if not getattr(state, "attempts_schema", False):
        state.run(SCHEMA)
        state.attempts_schema = True
    return state.one("SELECT * FROM attempts WHERE address = ? AND kind = ?", _address(email),
                     kind)


def check(state, email, kind):
    """429 "rate_limited" while the address is locked for this kind."""
    row = _row(state, email, kind)
    if row is not None and state.now() < row["locked_until"]:
        raise ApiFailure(429, "rate_limited")


def failed(state, email, kind):
    """Counts a wrong guess; True when it locked the address."""
    now = state.now()
    row = _row(state, email, kind)
    failures = 1
    first_at = now
    if row is not None and now - row["first_at"] < WINDOW_SECONDS:
        failures, first_at = row["failures"] + 1, row["first_at"]
    locked = failures >= LIMIT
    state.run("INSERT OR REPLACE INTO attempts VALUES (?, ?, ?, ?, ?)", _address(email), kind,
              0 if locked else failures, first_at, now + LOCK_SECONDS if locked else 0)
    return locked


def succeeded(state, email, kind):
    if _row(state, email, kind) is not None:
        state.run("DELETE FROM attempts WHERE address = ? AND kind = ?", _address(email), kind)
