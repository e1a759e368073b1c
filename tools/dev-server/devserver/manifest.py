"""GET v1/sync/manifest: everything an account can see, for a device that rebuilds its copy."""

from aiohttp import web

from . import changes, grantees
from .records import MANIFEST, MANIFEST_ITEM, MANIFEST_RECORD, Record, record_answer
from .state import state_of
from .sync import account_state
from .wire import uuid_text

routes = web.RouteTableDef()


@routes.get("/v1/sync/manifest")
async def manifest(request):
    state = state_of(request)
    account_id = state.session_of(request)["account_id"]
    # Every item a grant reaches the account through: its own, a group's or a space's.
    items = [Record(MANIFEST_ITEM, id=uuid_text(row["id"]), version=row["version"],
                    deletedAt=row["deleted_at"])
             for row in state.all("SELECT * FROM items ORDER BY rowid")
             if grantees.reaching_grant(state, row["id"], account_id) is not None]
    records = [Record(MANIFEST_RECORD, name=row["name"], version=row["version"])
               for row in state.all("SELECT name, version FROM named_records WHERE account_id = ? "
                                    "ORDER BY name", account_id)]
    return record_answer(request, Record(MANIFEST, cursor=changes.last_seq(state), items=items,
                                         records=records, **account_state(state, account_id)))
