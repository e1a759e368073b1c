"""The server's state in SQLite, its clock, challenges and sessions."""

import contextlib
import secrets
import sqlite3
import time

from . import changes
from .wire import ApiFailure, b64url, rfc3339

CHALLENGE_SECONDS = 120
SESSION_SECONDS = 3600
REAUTH_SECONDS = 300

SCHEMA = """
CREATE TABLE IF NOT EXISTS accounts (
    id BLOB PRIMARY KEY, email TEXT NOT NULL UNIQUE, locale TEXT NOT NULL,
    salt BLOB NOT NULL, memory_kib INTEGER NOT NULL, iterations INTEGER NOT NULL,
    parallelism INTEGER NOT NULL, keyset_version INTEGER NOT NULL, keyset BLOB NOT NULL,
    identity_epoch INTEGER NOT NULL, encryption_public_key BLOB NOT NULL,
    signing_public_key BLOB NOT NULL, identity_signature BLOB NOT NULL,
    login_public_key BLOB NOT NULL, recovery_public_key BLOB NOT NULL,
    recovery_keyset BLOB NOT NULL, name TEXT, avatar_version INTEGER, avatar BLOB);
CREATE TABLE IF NOT EXISTS devices (
    id BLOB PRIMARY KEY, account_id BLOB NOT NULL, name TEXT NOT NULL, platform TEXT NOT NULL,
    public_key BLOB NOT NULL, os_version TEXT, created_at REAL NOT NULL, last_seen_at REAL,
    last_ip TEXT, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
    token TEXT PRIMARY KEY, account_id BLOB NOT NULL, device_id BLOB NOT NULL,
    expires_at REAL NOT NULL, reauth_until REAL NOT NULL DEFAULT 0,
    revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS challenges (
    challenge BLOB PRIMARY KEY, purpose TEXT NOT NULL, subject TEXT NOT NULL,
    expires_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS email_codes (
    email TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL, issued_at REAL NOT NULL,
    checked INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (email, purpose));
CREATE TABLE IF NOT EXISTS deleted_accounts (id BLOB PRIMARY KEY);
CREATE TABLE IF NOT EXISTS made_identities (
    account_id BLOB NOT NULL, epoch INTEGER NOT NULL, signing_seed BLOB NOT NULL,
    encryption_secret BLOB NOT NULL, PRIMARY KEY (account_id, epoch));
CREATE TABLE IF NOT EXISTS items (
    id BLOB PRIMARY KEY, owner_type TEXT NOT NULL, owner_id BLOB NOT NULL,
    version INTEGER NOT NULL, key_epoch INTEGER NOT NULL, ciphertext BLOB NOT NULL,
    author_id BLOB NOT NULL, signature BLOB NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT,
    rekey_pending INTEGER NOT NULL, level TEXT);
CREATE TABLE IF NOT EXISTS item_grants (
    item_id BLOB NOT NULL, grantee_type TEXT NOT NULL, grantee_id BLOB NOT NULL,
    permission TEXT NOT NULL, item_key_epoch INTEGER NOT NULL, grantee_key_epoch INTEGER NOT NULL,
    wrapped_key BLOB NOT NULL, granted_by BLOB NOT NULL, signature BLOB NOT NULL,
    PRIMARY KEY (item_id, grantee_type, grantee_id));
CREATE TABLE IF NOT EXISTS item_versions (
    item_id BLOB NOT NULL, position INTEGER NOT NULL, id BLOB NOT NULL, kind TEXT NOT NULL,
    version INTEGER NOT NULL, key_epoch INTEGER NOT NULL, ciphertext BLOB NOT NULL,
    author_id BLOB NOT NULL, signed_by BLOB, owner_type TEXT, owner_id BLOB,
    signature BLOB NOT NULL, created_at TEXT NOT NULL, PRIMARY KEY (item_id, position));
CREATE TABLE IF NOT EXISTS circles (
    kind TEXT NOT NULL, id BLOB NOT NULL, name TEXT NOT NULL, key_epoch INTEGER NOT NULL,
    public_key BLOB NOT NULL, public_key_signature BLOB NOT NULL, signed_by BLOB NOT NULL,
    system INTEGER NOT NULL, members INTEGER NOT NULL, PRIMARY KEY (kind, id));
CREATE TABLE IF NOT EXISTS backup_invitations (
    id BLOB PRIMARY KEY, item_id BLOB NOT NULL, inviter BLOB NOT NULL, email TEXT NOT NULL,
    signature BLOB NOT NULL, purpose TEXT NOT NULL, sent_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS named_records (
    account_id BLOB NOT NULL, name TEXT NOT NULL, version INTEGER NOT NULL,
    ciphertext BLOB NOT NULL, PRIMARY KEY (account_id, name));
CREATE TABLE IF NOT EXISTS space_invitations (
    position INTEGER PRIMARY KEY, id BLOB NOT NULL, email TEXT NOT NULL, role TEXT NOT NULL,
    space_id BLOB NOT NULL, space_name TEXT NOT NULL, space_key_epoch INTEGER NOT NULL,
    space_public_key BLOB NOT NULL, invited_by BLOB NOT NULL, signature BLOB NOT NULL,
    expires_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS space_details (
    id BLOB PRIMARY KEY, name TEXT NOT NULL, plan TEXT, key_epoch INTEGER NOT NULL,
    public_key BLOB NOT NULL, public_key_signature BLOB NOT NULL, signed_by BLOB NOT NULL,
    policies TEXT NOT NULL, rotation_pending INTEGER NOT NULL, everyone_pending INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS space_roles (
    space_id BLOB NOT NULL, account_id BLOB NOT NULL, position INTEGER NOT NULL, role TEXT NOT NULL,
    confirmed INTEGER NOT NULL, needs_space_key INTEGER NOT NULL, grant_json TEXT,
    PRIMARY KEY (space_id, account_id));
CREATE TABLE IF NOT EXISTS space_extras (
    space_id BLOB PRIMARY KEY, groups_json TEXT NOT NULL, everyone_json TEXT,
    sent_json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS forged_identities (account_id BLOB PRIMARY KEY);
CREATE TABLE IF NOT EXISTS group_keys (
    group_id BLOB PRIMARY KEY, space_id BLOB NOT NULL, public_key BLOB NOT NULL,
    public_key_signature BLOB NOT NULL, signed_by BLOB NOT NULL, space_grant_json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS group_grants (
    group_id BLOB NOT NULL, account_id BLOB NOT NULL, grant_json TEXT NOT NULL,
    PRIMARY KEY (group_id, account_id));
"""


def state_of(request):
    return request.app["state"]


class State:
    def __init__(self, db_path):
        self.db = sqlite3.connect(db_path, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        # Every request commits at least once (a session's last-seen time), so a synced flush per
        # commit made a large push wait on the disk. With a write-ahead log a commit waits for
        # none and still outlives a killed server; only a power cut may lose the last ones.
        self.db.execute("PRAGMA journal_mode = WAL")
        self.db.execute("PRAGMA synchronous = NORMAL")
        self.db.executescript(SCHEMA)
        changes.ensure_schema(self)
        self.clock_offset = 0.0  # moved by the test clock
        self.print_mail = False  # issued e-mail codes to standard error

    def now(self):
        return time.time() + self.clock_offset

    def one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def all(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def run(self, sql, *args):
        return self.db.execute(sql, args)

    @contextlib.contextmanager
    def transaction(self):
        """All the writes inside, or none of them when the block raises."""
        self.db.execute("BEGIN IMMEDIATE")
        try:
            yield
        except BaseException:
            self.db.execute("ROLLBACK")
            raise
        self.db.execute("COMMIT")

    # Challenges are one-time: the first use consumes them, whether it then succeeds or not.
    def new_challenge(self, purpose, subject):
        # Anyone may ask for challenges, so expired ones go now rather than pile up.
        self.run("DELETE FROM challenges WHERE expires_at <= ?", self.now())
        challenge = secrets.token_bytes(32)
        self.run("INSERT INTO challenges VALUES (?, ?, ?, ?)", challenge, purpose, subject,
                 self.now() + CHALLENGE_SECONDS)
        return challenge

    def take_challenge(self, challenge, purpose, subject):
        row = self.one("SELECT * FROM challenges WHERE challenge = ?", challenge)
        self.run("DELETE FROM challenges WHERE challenge = ?", challenge)
        if (row is None or row["purpose"] != purpose or row["subject"] != subject
                or self.now() >= row["expires_at"]):
            raise ApiFailure(401, "invalid_credentials")

    def new_session(self, account_id, device_id):
        # Sessions are made on every sign-in and renewal; expired ones go now rather than pile up.
        self.run("DELETE FROM sessions WHERE expires_at <= ?", self.now())
        token = b64url(secrets.token_bytes(32))
        expires_at = self.now() + SESSION_SECONDS
        self.run("INSERT INTO sessions (token, account_id, device_id, expires_at) "
                 "VALUES (?, ?, ?, ?)", token, account_id, device_id, expires_at)
        return {"token": token, "expiresAt": rfc3339(expires_at)}

    def session_of(self, request):
        """The session of a Bearer request, or the failure the request gets."""
        header = request.headers.get("Authorization", "")
        # Header bytes that are not UTF-8 arrive as lone surrogates, which SQLite cannot take;
        # tokens are ASCII anyway.
        if not header.startswith("Bearer ") or not header.isascii():
            raise ApiFailure(401, "unauthorized")
        row = self.one("SELECT * FROM sessions WHERE token = ?", header[len("Bearer "):])
        if row is None or self.now() >= row["expires_at"]:
            raise ApiFailure(401, "unauthorized")
        device = self.one("SELECT revoked FROM devices WHERE id = ?", row["device_id"])
        if row["revoked"] or device is None or device["revoked"]:
            raise ApiFailure(401, "device_revoked")
        self.run("UPDATE devices SET last_seen_at = ?, last_ip = ? WHERE id = ?", self.now(),
                 request.remote, row["device_id"])
        return row

    def require_reauth(self, session):
        row = self.one("SELECT reauth_until FROM sessions WHERE token = ?", session["token"])
        if self.now() >= row["reauth_until"]:
            raise ApiFailure(403, "reauth_required")

    def mark_reauthenticated(self, session):
        self.run("UPDATE sessions SET reauth_until = ? WHERE token = ?",
                 self.now() + REAUTH_SECONDS, session["token"])
