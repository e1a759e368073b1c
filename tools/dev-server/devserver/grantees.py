"""Who an item grant reaches: a user grant its user; a group grant the group's members (every
member of the space for its everyone group); a space grant the space's members. Who belongs to a space is kept in one place, the space's roles,
whether the space was made through the API or placed by a /_test/ control; a group or space
placed with an item (the circles table) only shows in access lists. A user grant held as a member
of the space that owns the item (marked in membership_grants) reaches its holder only while the
membership lasts.
"""

import json

from .wire import uuid_bytes

PERMISSION_RANK = {"view": 0, "edit": 1, "manage": 2}


def _api_group(state, group_id):
    """(key row, group detail, is the everyone group) of a group made through the API, or None."""
    keys = state.one("SELECT * FROM group_keys WHERE group_id = ?", group_id)
    extras = keys and state.one("SELECT * FROM space_extras WHERE space_id = ?", keys["space_id"])
    if not extras:
        return None
    everyone = json.loads(extras["everyone_json"]) if extras["everyone_json"] else None
    if everyone and uuid_bytes(everyone.get("id", "")) == group_id:
        return keys, everyone, True
    for group in json.loads(extras["groups_json"]):
        if uuid_bytes(group.get("id", "")) == group_id:
            return keys, group, False
    return None


def _space_role_ids(state, space_id):
    return [row["account_id"] for row in state.all(
        "SELECT account_id FROM space_roles WHERE space_id = ? ORDER BY position", space_id)]


def circle(state, kind, circle_id):
    """The group or space as access lists show it (the circles table's columns), or None."""
    row = state.one("SELECT * FROM circles WHERE kind = ? AND id = ?", kind, circle_id)
    if row is not None:
        return dict(row)
    if kind == "group":
        found = _api_group(state, circle_id)
        if found is None:
            return None
        keys, group, system = found
        members = (len(_space_role_ids(state, keys["space_id"])) if system
                   else len(group.get("members", [])))
        return {"kind": kind, "id": circle_id, "name": group["name"],
                "key_epoch": group["keyEpoch"], "public_key": keys["public_key"],
                "public_key_signature": keys["public_key_signature"],
                "signed_by": keys["signed_by"], "system": system, "members": members}
    if kind == "space":
        space = state.one("SELECT * FROM space_details WHERE id = ?", circle_id)
        if space is None:
            return None
        return {"kind": kind, "id": circle_id, "name": space["name"],
                "key_epoch": space["key_epoch"], "public_key": space["public_key"],
                "public_key_signature": space["public_key_signature"],
                "signed_by": space["signed_by"], "system": False,
                "members": len(_space_role_ids(state, circle_id))}
    return None


def holders(state, grantee_type, grantee_id):
    """The accounts a grant to this grantee reaches, each once, in a stable order."""
    if grantee_type == "user":
        return [grantee_id]
    found = []
    if grantee_type == "space":
        found += _space_role_ids(state, grantee_id)
    elif grantee_type == "group":
        group = _api_group(state, grantee_id)
        if group is not None:
            keys, detail, system = group
            if system:
                found += _space_role_ids(state, keys["space_id"])
            else:
                found += [uuid_bytes(m["userId"]) for m in detail.get("members", [])
                          if uuid_bytes(m.get("userId", "")) is not None]
    unique = []
    for account_id in found:
        if account_id not in unique:
            unique.append(account_id)
    return unique


def _holds_space_key(state, space_id, account_id):
    row = state.one("SELECT grant_json FROM space_roles WHERE space_id = ? AND account_id = ?",
                    space_id, account_id)
    return row is not None and row["grant_json"] is not None


def is_member(state, space_id, account_id):
    return state.one("SELECT 1 FROM space_roles WHERE space_id = ? AND account_id = ?",
                     space_id, account_id) is not None


MEMBERSHIP_SCHEMA = """
CREATE TABLE IF NOT EXISTS membership_grants (
    item_id BLOB NOT NULL, account_id BLOB NOT NULL, PRIMARY KEY (item_id, account_id))
"""


def _membership_table(state):
    if not getattr(state, "membership_schema", False):
        state.run(MEMBERSHIP_SCHEMA)
        state.membership_schema = True


def note_membership_grant(state, item_id, account_id):
    """Marks the user grant `account_id` holds on a space's item as one it holds as a member:
    the creator's, or the one kept by whoever brought the item in."""
    _membership_table(state)
    state.run("INSERT OR IGNORE INTO membership_grants VALUES (?, ?)", item_id, account_id)


def forget_membership_grants(state, item_id, account_id=None):
    _membership_table(state)
    if account_id is None:
        state.run("DELETE FROM membership_grants WHERE item_id = ?", item_id)
    else:
        state.run("DELETE FROM membership_grants WHERE item_id = ? AND account_id = ?", item_id,
                  account_id)


def own_grant(state, item_id, account_id):
    """The account's own user grant on the item, or None; a grant it holds as a member of the
    space that owns the item counts only while it is one."""
    row = state.one("SELECT * FROM item_grants WHERE item_id = ? AND grantee_type = 'user' AND "
                    "grantee_id = ?", item_id, account_id)
    if row is None:
        return None
    _membership_table(state)
    if state.one("SELECT 1 FROM membership_grants WHERE item_id = ? AND account_id = ?", item_id,
                 account_id):
        item = state.one("SELECT owner_type, owner_id FROM items WHERE id = ?", item_id)
        if item["owner_type"] != "space" or not is_member(state, item["owner_id"], account_id):
            return None
    return row


def reaching_grant(state, item_id, account_id):
    """The grant through which `account_id` holds the item: its own user grant, else the highest
    group or space grant that reaches it and that it can open (a space grant only for those given
    the space's key: plain members open the item through their groups), else the highest that
    reaches it at all; None when none does."""
    own = own_grant(state, item_id, account_id)
    if own is not None:
        return own
    best = None
    openable = None
    for row in state.all("SELECT * FROM item_grants WHERE item_id = ? ORDER BY rowid", item_id):
        if row["grantee_type"] == "user":
            continue
        if account_id not in holders(state, row["grantee_type"], row["grantee_id"]):
            continue
        rank = PERMISSION_RANK.get(row["permission"], -1)
        if best is None or rank > PERMISSION_RANK.get(best["permission"], -1):
            best = row
        if row["grantee_type"] == "space" and not _holds_space_key(state, row["grantee_id"],
                                                                   account_id):
            continue
        if openable is None or rank > PERMISSION_RANK.get(openable["permission"], -1):
            openable = row
    return openable or best


def readers(state, item_id):
    """Every account some grant of the item reaches, each once, in grant order."""
    found = []
    for row in state.all("SELECT grantee_type, grantee_id FROM item_grants WHERE item_id = ? "
                         "ORDER BY rowid", item_id):
        for account_id in holders(state, row["grantee_type"], row["grantee_id"]):
            if account_id not in found:
                found.append(account_id)
    return found
