/*
 * Brings items, circles and records from the server into the vault. Checked item rows are stored
 * first; a later pass opens the unapplied ones and writes them to the working copy. That pass
 * walks the rows in rowid order, with one lock hold and one transaction per batch, and lets others
 * reach the store in between. Rows with a pending local edit, and rows that can't be opened, are
 * passed over and stay unapplied for a later round. Named records follow once the item walk has
 * ended. A store found locked ends the pass early without an error.
 */
#include "sync/engine/server_apply.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "sync/engine/named_records.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/people.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/store/sql.h"

namespace vorlamen::sync {
namespace {

using vault::PendingChange;
using vault::VaultErrorKind;

// A row of a batch, opened, with what the write pass needs.
struct Opened {
    vault::ServerItemRow row;
    vault::Item item;
};

// `rowid` rides along after the row's columns, so a batch can start where the last one ended:
// rows left unapplied (pending or unreadable) are passed over, not met again.
constexpr vault::Sql unapplied_batch_sql =
    vault::sql_join<"SELECT ", vault::server_item_columns,
                    ", rowid FROM server_items WHERE applied = 0 AND rowid > ?1 "
                    "ORDER BY rowid LIMIT ?2">;
// Position of rowid behind the columns of server_item_columns. If that list gains or loses a
// column, this index has to move with it, or another value is read as the rowid.
constexpr int rowid_column = 22;
constexpr vault::Sql any_unapplied_sql =
    "SELECT 1 FROM server_items WHERE applied = 0 AND rowid > ?1 LIMIT 1";

// Whether `read_batch(store, after, ...)` would find a row.
std::expected<bool, vault::VaultError> any_unapplied(vault::VaultStore& store, std::int64_t after) {
    auto statement = store.conn().prepare(any_unapplied_sql);
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    statement->bind(1, after);
    return statement->step();
}

struct Batch {
    std::vector<vault::ServerItemRow> rows;
    std::int64_t last_rowid = 0;
    bool full = false;
};

std::expected<Batch, vault::VaultError> read_batch(vault::VaultStore& store, std::int64_t after,
                                                   std::size_t limit) {
    auto statement = store.conn().prepare(unapplied_batch_sql);
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    statement->bind(1, after).bind(2, static_cast<std::int64_t>(limit));
    Batch batch;
    batch.last_rowid = after;
    for (;;) {
        auto found = statement->step();
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        if (!*found) {
            break;
        }
        auto row = vault::read_server_item_row(*statement, store.account().id);
        if (!row) {
            return std::unexpected(std::move(row.error()));
        }
        auto rowid = statement->integer(rowid_column);
        if (!rowid) {
            return std::unexpected(std::move(rowid.error()));
        }
        batch.rows.push_back(std::move(*row));
        batch.last_rowid = *rowid;
    }
    // A full batch only hints at more rows. With 4 rows waiting and a limit of 2, the second batch
    // is full too, and a third round finds nothing and ends the walk.
    batch.full = batch.rows.size() >= limit;
    return batch;
}

// The write pass of one opened row, inside the batch's transaction. True when the working copy
// had no readable item before.
std::expected<bool, vault::VaultError> write_opened(vault::VaultStore& store, Opened& opened) {
    const vault::ItemId& id = opened.row.id;
    bool arrived = false;
    // Any read error counts as not having the item: the flags stay as they were opened and the row
    // is reported as arrived.
    if (auto local = vault::read_item(store, id); local) {
        // Favourite and archived belong to the account's named records, not to the shared item.
        opened.item.favorite = local->favorite;
        opened.item.archived_at = local->archived_at;
    } else {
        arrived = true;
    }
    if (auto written = vault::write_item_row(store, store.conn(), opened.item); !written) {
        return std::unexpected(std::move(written.error()));
    }
    // A trash or restore made here and still pending outranks the server's trashed_at, which would
    // otherwise overwrite it. The content is written and the row is marked applied all the same.
    auto trash = vault::is_pending(store, PendingChange::trash(id));
    if (!trash) {
        return std::unexpected(std::move(trash.error()));
    }
    auto restore = vault::is_pending(store, PendingChange::restore(id));
    if (!restore) {
        return std::unexpected(std::move(restore.error()));
    }
    if (!*trash && !*restore) {
        if (auto set = vault::set_item_trashed_at(store, id, opened.row.trashed_at); !set) {
            return std::unexpected(std::move(set.error()));
        }
    }
    if (auto marked = vault::mark_server_item_applied(store, id); !marked) {
        return std::unexpected(std::move(marked.error()));
    }
    return arrived;
}

struct BatchOutcome {
    bool more = false;     // a full batch: rows may follow
    bool stopped = false;  // the store was locked
    std::int64_t last_rowid = 0;
};

// One batch under one hold of the vault's lock and one transaction.
std::expected<BatchOutcome, ClientError> apply_batch(SharedVault& vault, SyncReport& report,
                                                     std::int64_t after, std::size_t limit,
                                                     bool& new_items_arrived) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    // Checked for each batch, because the lock is released between batches and the store may have
    // been locked in the meantime.
    if (!store.is_unlocked()) {
        return BatchOutcome{false, true, after};
    }
    // Most rounds stage nothing: a plain read says so without taking the write lock. The guard
    // is held throughout, so nothing is staged between the two reads.
    auto waiting = any_unapplied(store, after);
    if (!waiting) {
        return std::unexpected(ClientError(std::move(waiting.error())));
    }
    if (!*waiting) {
        return BatchOutcome{false, false, after};
    }
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    auto batch = read_batch(store, after, limit);
    if (!batch) {
        return std::unexpected(ClientError(std::move(batch.error())));
    }
    if (batch->rows.empty()) {
        return BatchOutcome{false, false, after};
    }
    auto ring = unlock_circle_keys(*guard);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    // Open pass, then write pass: nothing is written for a row before every row is read.
    std::vector<Opened> opened;
    std::uint64_t failed = 0;
    for (vault::ServerItemRow& row : batch->rows) {
        // Such a row is neither marked applied nor counted as failed, so a later round meets it
        // again.
        auto pending = vault::is_pending(store, PendingChange::content(row.id));
        if (!pending) {
            return std::unexpected(ClientError(std::move(pending.error())));
        }
        if (*pending) {
            continue;  // the local edit goes first; its push brings the server copy back
        }
        auto item = open_server_item(*ring, row);
        // The row stays unapplied, so a later round tries it again and, if it still can't be
        // opened, counts it again.
        if (!item) {
            ++failed;
            continue;
        }
        // The row is moved out of the batch, so after this loop only the batch's full and
        // last_rowid may be relied on.
        opened.push_back(Opened{std::move(row), std::move(*item)});
    }
    std::uint64_t applied = 0;
    bool arrived = false;
    for (Opened& one : opened) {
        auto written = write_opened(store, one);
        if (!written) {
            return std::unexpected(ClientError(std::move(written.error())));
        }
        arrived = arrived || *written;
        ++applied;
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    // Counted only once committed: a rolled-back batch applied nothing.
    report.applied += applied;
    report.failed += failed;
    new_items_arrived = new_items_arrived || arrived;
    // last_rowid covers skipped rows as well. If rows 3, 5 and 9 wait, the limit is 2 and row 5
    // has a pending edit, the next batch starts after 5 and reads 9 without meeting 5 again.
    return BatchOutcome{batch->full, false, batch->last_rowid};
}

}  // namespace

// The ids gathered are the author and the granter of access, not the ids of the items themselves.
// The set drops duplicates: three items written and granted by one person give one id.
std::set<vault::IdBytes> sorted_item_ids(const std::vector<ItemJson>& items) {
    std::set<vault::IdBytes> ids;
    for (const ItemJson& item : items) {
        ids.insert(item.author_id);
        ids.insert(item.access.granted_by);
    }
    return ids;
}

// The signer is added for every space and group, the wrapping ids only where a key came along. A
// group can add up to three ids.
std::set<vault::IdBytes> circle_people_ids(const std::vector<SpaceJson>& spaces,
                                           const std::vector<GroupJson>& groups) {
    std::set<vault::IdBytes> ids;
    for (const SpaceJson& space : spaces) {
        ids.insert(space.signed_by);
        if (space.key) {
            ids.insert(space.key->wrapped_by);
        }
    }
    for (const GroupJson& group : groups) {
        ids.insert(group.signed_by);
        if (group.key) {
            ids.insert(group.key->wrapped_by);
        }
        if (group.space_key) {
            ids.insert(group.space_key->wrapped_by);
        }
    }
    return ids;
}

// A failed check or a stale version is counted in the report and still returns success, so one
// such item doesn't have to end the caller's run. Other store errors are returned.
std::expected<void, ClientError> store_server_item(vault::VaultStore& store,
                                                   const SignerKeys& signers, const ItemJson& item,
                                                   SyncReport& report) {
    auto row = check_server_item_version(item, signers, store.account().id);
    if (!row) {
        ++report.failed;
        return {};
    }
    auto pending = vault::is_pending(store, PendingChange::content(row->id));
    if (!pending) {
        return std::unexpected(ClientError(std::move(pending.error())));
    }
    // With a local edit pending, the incoming row isn't stored and the earlier server copy stays
    // as it was.
    if (*pending) {
        return {};
    }
    auto stored = vault::read_server_item(store, row->id);
    if (!stored) {
        return std::unexpected(ClientError(std::move(stored.error())));
    }
    // An identical row is left alone, so receiving the same item twice doesn't write it a second
    // time.
    if (stored->has_value() && **stored == *row) {
        return {};
    }
    if (auto upserted = vault::upsert_server_item(store, *row, false); !upserted) {
        if (upserted.error().kind() == VaultErrorKind::StaleVersion) {
            ++report.failed;
            return {};
        }
        return std::unexpected(ClientError(std::move(upserted.error())));
    }
    return {};
}

std::expected<bool, ClientError> store_circles_and_people(SharedVault& vault,
                                                          const ApiClient& client,
                                                          std::string_view token,
                                                          const std::vector<SpaceJson>& spaces,
                                                          const std::vector<GroupJson>& groups,
                                                          std::stop_token cancel) {
    // The fetch takes the shared vault and the client, so it runs before this function holds the
    // lock. If it fails, no circle is stored.
    if (const auto ids = circle_people_ids(spaces, groups); !ids.empty()) {
        if (auto fetched = fetch_unknown_people(vault, client, token, ids, std::move(cancel));
            !fetched) {
            return std::unexpected(std::move(fetched.error()));
        }
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    return store_circles(guard->store(), spaces, groups);
}

// True only when the store is unlocked and neither items nor records wait. A locked store gives
// false because nothing was looked up, so false doesn't prove that something is waiting.
std::expected<bool, ClientError> nothing_to_apply(vault::VaultStore& store) {
    if (!store.is_unlocked()) {
        return false;
    }
    auto items = any_unapplied(store, 0);
    if (!items) {
        return std::unexpected(ClientError(std::move(items.error())));
    }
    if (*items) {
        return false;
    }
    auto records = any_unapplied_record(store);
    if (!records) {
        return std::unexpected(ClientError(std::move(records.error())));
    }
    return !*records;
}

std::expected<void, ClientError> apply_server_changes(SharedVault& vault, SyncReport& report,
                                                      std::size_t batch_rows,
                                                      std::stop_token cancel) {
    // At least one row per batch: a limit of 0 would read no rows, which looks like the end of the
    // walk, and waiting items would never be applied.
    const std::size_t limit = std::max<std::size_t>(batch_rows, 1);
    bool new_items_arrived = false;
    std::int64_t after = 0;
    for (;;) {
        // Asked to stop: the batches applied stay, the rest are applied by a later round.
        if (cancel.stop_requested()) {
            // Cancelling comes back as a network error and skips the records step, while a locked
            // store ends as success.
            return std::unexpected(ClientError(ClientError::Network{"the call was cancelled"}));
        }
        auto outcome = apply_batch(vault, report, after, limit, new_items_arrived);
        if (!outcome) {
            return std::unexpected(std::move(outcome.error()));
        }
        if (outcome->stopped) {
            return {};
        }
        after = outcome->last_rowid;
        if (!outcome->more) {
            break;
        }
        // The window and the browser bridge may be waiting for the store: they go first.
        vault.let_waiters_in();
    }
    vault.let_waiters_in();
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    // The store may have been locked while the waiters went in. The items applied stay, and the
    // records are left for a later round.
    if (!guard->store().is_unlocked()) {
        return {};
    }
    // Records follow the items so that their favourite and archived marks can reach items written
    // just above. new_items_arrived covers the whole walk: one arrival in an early batch keeps it
    // true to the end.
    if (auto records = apply_server_records(guard->store(), new_items_arrived, report); !records) {
        return std::unexpected(ClientError(std::move(records.error())));
    }
    return {};
}

}  // namespace vorlamen::sync
