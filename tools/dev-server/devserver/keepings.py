"""Keepings: a purpose-backup invitation to an address that has an account, seen from that
account as a request to keep the inviter's copy. A keeping is named by the invitation's item id;
its answers (agree, decline) land on every invitation of that item to the caller's address, and
the inviter's grant of the item to the invitee retires them."""

from aiohttp import web

from . import signals
from .people import person_json
from .records import Record
from .state import state_of
from .wire import ApiFailure, rfc3339, uuid_bytes, uuid_text

KEEPING = ("id", "agreedAt", "from")

routes = web.RouteTableDef()


def ensure_tables(state):
    state.db.executescript("""
        CREATE TABLE IF NOT EXISTS backup_agreements (
            invitation_id BLOB PRIMARY KEY, agreed_at REAL NOT NULL);
    """)


def agreed_at(state, invitation_id):
    """The RFC 3339 time the invitee agreed to keep the invitation's copy, or None."""
    ensure_tables(state)
    row = state.one("SELECT agreed_at FROM backup_agreements WHERE invitation_id = ?",
                    invitation_id)
    return rfc3339(row["agreed_at"]) if row else None


def _addressed_to(state, account_id):
    """The purpose-backup invitations to the account's address from other accounts."""
    account = state.one("SELECT email FROM accounts WHERE id = ?", account_id)
    wanted = account["email"].casefold()
    return [row for row in state.all(
        "SELECT * FROM backup_invitations WHERE purpose = 'backup' ORDER BY rowid")
        if row["email"].casefold() == wanted and bytes(row["inviter"]) != bytes(account_id)]


def keepings_of(state, account_id):
    """The account's keepings in invitation order, one per invitation."""
    return [Record(KEEPING, id=uuid_text(row["item_id"]), agreedAt=agreed_at(state, row["id"]),
                   **{"from": person_json(state, row["inviter"])})
            for row in _addressed_to(state, account_id)]


def _callers_keeping(request, state):
    """The caller's session and the invitations of the keeping of the path; 404 without one."""
    session = state.session_of(request)
    item_id = uuid_bytes(request.match_info["keeping_id"])
    rows = item_id and [row for row in _addressed_to(state, session["account_id"])
                        if bytes(row["item_id"]) == item_id]
    if not rows:
        raise ApiFailure(404, "not_found")
    return session, rows


@routes.post("/v1/backup/keeping/{keeping_id}/agree")
async def agree(request):
    state = state_of(request)
    _, rows = _callers_keeping(request, state)
    ensure_tables(state)
    with state.transaction():
        for row in rows:
            state.run("INSERT OR IGNORE INTO backup_agreements VALUES (?, ?)", row["id"],
                      state.now())
    for inviter in {bytes(row["inviter"]) for row in rows}:
        signals.account_changed(request, inviter)
    return web.Response(status=204)


@routes.delete("/v1/backup/keeping/{keeping_id}")
async def decline(request):
    state = state_of(request)
    _, rows = _callers_keeping(request, state)
    retire(state, [row["id"] for row in rows])
    for inviter in {bytes(row["inviter"]) for row in rows}:
        signals.account_changed(request, inviter)
    return web.Response(status=204)


def retire(state, invitation_ids):
    """The invitations and their agreements gone."""
    ensure_tables(state)
    with state.transaction():
        for invitation_id in invitation_ids:
            state.run("DELETE FROM backup_invitations WHERE id = ?", invitation_id)
            state.run("DELETE FROM backup_agreements WHERE invitation_id = ?", invitation_id)


def retire_granted(state, item_id, inviter_id, grantee_id):
    """After the inviter granted the item to an account: its invitations of that item to the
    account's address are retired, and with them the account's keeping."""
    grantee = state.one("SELECT email FROM accounts WHERE id = ?", grantee_id)
    if grantee is None:
        return
    wanted = grantee["email"].casefold()
    retire(state, [row["id"] for row in state.all(
        "SELECT id, email FROM backup_invitations WHERE item_id = ? AND inviter = ?", item_id,
        inviter_id) if row["email"].casefold() == wanted])

