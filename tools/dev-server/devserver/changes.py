"""The change log behind GET v1/sync: one row per change an account can see, numbered by one
server-wide counter, so that a device asks for what changed after the last number it stored.

Kinds: "item" (its version, trash state or access changed), "removed" (the account lost it),
"record" (a named record's new version), "changed" (an account-level name: "device", "profile",
"invitations") and "person" (a person the account shares items with changed their profile).
"""

from . import grantees

SCHEMA = """
CREATE TABLE IF NOT EXISTS change_log (
    seq INTEGER PRIMARY KEY AUTOINCREMENT, account_id BLOB NOT NULL, kind TEXT NOT NULL,
    target BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS change_log_account ON change_log (account_id, seq);
CREATE TABLE IF NOT EXISTS change_log_state (
    id INTEGER PRIMARY KEY CHECK (id = 1), pruned_through INTEGER NOT NULL);
INSERT OR IGNORE INTO change_log_state VALUES (1, 0);
"""


def ensure_schema(state):
    state.db.executescript(SCHEMA)


def _add(state, account_id, kind, target):
    state.run("INSERT INTO change_log (account_id, kind, target) VALUES (?, ?, ?)", account_id,
              kind, target)


def log_item(state, item_id):
    """Logs the item for every account one of its grants reaches, through a group or space too."""
    for account_id in grantees.readers(state, item_id):
        _add(state, account_id, "item", item_id)


def log_removed(state, item_id, account_id):
    _add(state, account_id, "removed", item_id)


def log_record(state, account_id, name):
    _add(state, account_id, "record", name.encode("utf-8"))


def log_changed(state, account_id, name):
    _add(state, account_id, "changed", name.encode("utf-8"))


def log_invitations(state, email):
    """Tells the account of `email`, when there is one, that its invitations changed; gives that
    account's id or None."""
    # The rule of people.account_with_email, whose module imports this one indirectly.
    wanted = email.casefold()
    for row in state.all("SELECT id, email FROM accounts ORDER BY email"):
        if row["email"].casefold() == wanted:
            _add(state, row["id"], "changed", b"invitations")
            return row["id"]
    return None


def items_reached(state, account_id):
    """The items the account reaches through a group or space grant."""
    rows = state.all("SELECT DISTINCT item_id FROM item_grants WHERE grantee_type != 'user'")
    return {row["item_id"] for row in rows
            if account_id in grantees.readers(state, row["item_id"])}


def log_lost(state, account_id, item_ids):
    """Logs as removed for the account each of `item_ids` that no grant reaches it through now."""
    for item_id in sorted(item_ids):
        if account_id not in grantees.readers(state, item_id):
            log_removed(state, item_id, account_id)


def log_space_items(state, space_id, account_id):
    """Logs for the account every item granted to the space: the grant it holds them through
    changed (it was given the space's key)."""
    for row in state.all("SELECT DISTINCT item_id FROM item_grants WHERE grantee_type = 'space' "
                         "AND grantee_id = ? ORDER BY item_id", space_id):
        _add(state, account_id, "item", row["item_id"])


def log_person(state, person_id):
    """Tells the accounts sharing an item with `person_id` that their profile changed."""
    rows = state.all(
        "SELECT DISTINCT other.grantee_id AS account_id FROM item_grants AS own JOIN item_grants "
        "AS other ON other.item_id = own.item_id WHERE own.grantee_type = 'user' AND "
        "own.grantee_id = ? AND other.grantee_type = 'user' AND other.grantee_id != ?",
        person_id, person_id)
    for row in rows:
        _add(state, row["account_id"], "person", person_id)


def last_seq(state):
    row = state.one("SELECT seq FROM sqlite_sequence WHERE name = 'change_log'")
    return 0 if row is None else row["seq"]


def pruned_through(state):
    return state.one("SELECT pruned_through FROM change_log_state")["pruned_through"]


def prune(state):
    """Forgets every entry logged so far: a cursor below the last one can no longer be served."""
    top = last_seq(state)
    state.run("DELETE FROM change_log WHERE seq <= ?", top)
    state.run("UPDATE change_log_state SET pruned_through = ?", top)
    return top


def entries_after(state, account_id, cursor, limit):
    return state.all("SELECT * FROM change_log WHERE account_id = ? AND seq > ? ORDER BY seq "
                     "LIMIT ?", account_id, cursor, limit)
