/*
 * Saves, reads, lists, trashes, restores and deletes the items of a vault store, and queues in the
 * pending table what saving, trashing and restoring change. A save reads the old row before
 * overwriting it, so that queue_if_changed can compare both copies. Reads find the row's nonce
 * first and hand it to read_item_row. Trashing and restoring set or clear trashed_at and swap the
 * opposite pending change for their own. The full listing outside a transaction goes through
 * KeptItemRows, which is cleared when that read fails.
 */
#include "vault/store/items.h"

#include <sodium.h>

#include <algorithm>
#include <limits>
#include <span>

#include "kept_listing.h"
#include "store_internal.h"
#include "vault/store/item_rows.h"
#include "vault/store/pending.h"

namespace vorlamen::vault {
namespace {

// Sizes are compared first because sodium_memcmp takes a single length for both buffers. Two empty
// buffers are equal without the call, so their data pointers are not used. The comparison time of
// equal-sized buffers does not depend on where they differ.
bool same_bytes(const SecretBytes& a, const SecretBytes& b) {
    return a.size() == b.size() &&
           (a.size() == 0 || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

// A missing row becomes an empty optional, which marks the item as new. Any other error is passed
// on, so an old row that cannot be read stops the save before anything is overwritten.
std::expected<std::optional<Item>, VaultError> read_old_copy(VaultStore& store, const ItemId& id) {
    auto old = read_item(store, id);
    if (old) {
        return std::optional<Item>(std::move(*old));
    }
    if (old.error() == VaultErrorKind::ItemNotFound) {
        return std::optional<Item>{};
    }
    return std::unexpected(old.error());
}

// A save inside the open transaction: the old copy is read, the new row written, and the pending
// changes its differences need are queued.
std::expected<void, VaultError> save_in_transaction(VaultStore& store, const Item& item,
                                                    platform::RandomSource& random) {
    // The old copy must be read before write_item_row runs; afterwards there would be no
    // difference left to find.
    STORE_TRY(old, read_old_copy(store, item.id));
    STORE_CHECK(write_item_row(store, store.conn(), item, random));
    return queue_if_changed(store.conn(), item, std::move(old));
}

}  // namespace

// The row and its pending changes are committed together. An error on the way returns before
// commit.
std::expected<void, VaultError> save_item(VaultStore& store, const Item& item,
                                          platform::RandomSource& random) {
    STORE_TRY(transaction, store.transaction());
    STORE_CHECK(save_in_transaction(store, item, random));
    return transaction.commit();
}

// All the items go into one transaction, so an error at the third item returns before the first
// two are committed. Without a space the destinations table is not touched: a destination stored
// earlier for an item stays.
std::expected<void, VaultError> save_new_item_to_space(VaultStore& store,
                                                       const std::vector<Item>& items,
                                                       const std::optional<IdBytes>& space,
                                                       platform::RandomSource& random) {
    // Checked up front, so that a locked store is refused even when the list is empty.
    STORE_CHECK(store.unlocked());
    STORE_TRY(transaction, store.transaction());
    for (const Item& item : items) {
        STORE_CHECK(save_in_transaction(store, item, random));
        if (space) {
            STORE_CHECK(set_item_destination(store.conn(), item.id, space));
        }
    }
    return transaction.commit();
}

std::expected<void, VaultError> queue_if_changed(Connection& connection, const Item& item,
                                                 std::optional<Item> old) {
    // `old` is an Item, wiped when it goes out of scope on every path below.
    bool content_changed = true;
    // Without an old copy content_changed stays true, so a new item queues its content. With one,
    // both copies are serialized the same way and compared as bytes; a failed serialization ends
    // the save.
    if (old) {
        STORE_TRY(old_json, old->to_canonical_json());
        STORE_TRY(new_json, item.to_canonical_json());
        content_changed = !same_bytes(old_json, new_json);
    }
    if (content_changed) {
        STORE_CHECK(queue_pending_change(connection, PendingChange::content(item.id)));
    }
    // A new item counts as changed only if it is a favorite: false with no old copy queues
    // nothing, true queues the "favorites" record. The change names the record, not the item, so
    // several items share one pending row.
    const bool favorite_changed = old ? old->favorite != item.favorite : item.favorite;
    if (favorite_changed) {
        STORE_CHECK(queue_pending_change(connection, PendingChange::for_record("favorites")));
    }
    // The times themselves are compared, not just their presence: an archive time moving from 100
    // to 200 queues the record, as does setting or clearing it.
    const bool archive_changed =
        old ? old->archived_at != item.archived_at : item.archived_at.has_value();
    if (archive_changed) {
        STORE_CHECK(queue_pending_change(connection, PendingChange::for_record("archived")));
    }
    return {};
}

// A space is written as an upsert, so an item has one destination and a later call replaces it. No
// space means the row is removed; removing one that does not exist also succeeds.
std::expected<void, VaultError> set_item_destination(Connection& connection, const ItemId& id,
                                                     const std::optional<IdBytes>& space) {
    if (space) {
        STORE_TRY(statement,
                  connection.prepare("INSERT INTO destinations (id, space) VALUES (?1, ?2) ON "
                                     "CONFLICT (id) DO UPDATE SET space = excluded.space"));
        statement.bind(1, ByteView(id.span())).bind(2, ByteView(*space));
        return statement.run();
    }
    STORE_TRY(statement, connection.prepare("DELETE FROM destinations WHERE id = ?1"));
    statement.bind(1, ByteView(id.span()));
    return statement.run();
}

// No row is a normal answer, returned as an empty optional. A stored blob must first pass
// fixed_bytes for id_bytes, and its error is returned rather than an empty destination.
std::expected<std::optional<IdBytes>, VaultError> item_destination(VaultStore& store,
                                                                   const ItemId& id) {
    STORE_TRY(statement, store.conn().prepare("SELECT space FROM destinations WHERE id = ?1"));
    statement.bind(1, ByteView(id.span()));
    STORE_TRY(row, statement.step());
    if (!row) {
        return std::optional<IdBytes>{};
    }
    STORE_TRY(space, statement.blob(0));
    STORE_TRY(checked, store::fixed_bytes<id_bytes>(space));
    return std::optional<IdBytes>(checked);
}

// Returns trashed items as well as live ones, since trashed_at is not looked at. Callers that want
// live items use read_live_item or read_item_if_present.
std::expected<Item, VaultError> read_item(VaultStore& store, const ItemId& id) {
    Bytes nonce;
    {
        STORE_TRY(statement, store.conn().prepare("SELECT nonce FROM items WHERE id = ?1"));
        statement.bind(1, ByteView(id.span()));
        STORE_TRY(row, statement.step());
        if (!row) {
            return std::unexpected(VaultError::item_not_found(id));
        }
        STORE_TRY(stored, statement.blob(0));
        // The nonce is copied out because the statement ends with this block, while read_item_row
        // needs the bytes after it.
        nonce.assign(stored.begin(), stored.end());
    }
    return read_item_row(store, id, nonce);
}

// Empty both for a live item and for an id without a row. A caller that must tell these apart
// needs a second read, as trash_item does with read_item.
std::expected<std::optional<std::int64_t>, VaultError> item_trashed_at(VaultStore& store,
                                                                       const ItemId& id) {
    STORE_TRY(statement, store.conn().prepare("SELECT trashed_at FROM items WHERE id = ?1"));
    statement.bind(1, ByteView(id.span()));
    STORE_TRY(row, statement.step());
    if (!row) {
        return std::optional<std::int64_t>{};
    }
    return statement.optional_integer(0);
}

// Tells three cases apart: no row gives a default LiveItemRead, a trashed row gives no item but
// trashed set, a live row gives the item.
std::expected<LiveItemRead, VaultError> read_live_item(VaultStore& store, const ItemId& id) {
    Bytes nonce;
    {
        STORE_TRY(statement,
                  store.conn().prepare("SELECT nonce, trashed_at FROM items WHERE id = ?1"));
        statement.bind(1, ByteView(id.span()));
        STORE_TRY(row, statement.step());
        if (!row) {
            return LiveItemRead{};
        }
        STORE_TRY(trashed_at, statement.optional_integer(1));
        // The answer is given before read_item_row is reached, so a trashed item is reported even
        // if its content could not be read.
        if (trashed_at) {
            return LiveItemRead{.item = std::nullopt, .trashed = true};
        }
        STORE_TRY(stored, statement.blob(0));
        nonce.assign(stored.begin(), stored.end());
    }
    STORE_TRY(item, read_item_row(store, id, nonce));
    return LiveItemRead{.item = std::move(item), .trashed = false};
}

// Missing and trashed items both end as item_not_found; an error from reading a live row is passed
// on unchanged.
std::expected<Item, VaultError> read_item_if_present(VaultStore& store, const ItemId& id) {
    STORE_TRY(read, read_live_item(store, id));
    if (!read.item) {
        return std::unexpected(VaultError::item_not_found(id));
    }
    return *std::move(read.item);
}

namespace {

// The three queries select the same columns in the same order, which row_ref_of relies on. They
// give no ORDER BY, so callers must not count on an order.
std::expected<Statement, VaultError> prepare_listing(Connection& connection, ItemFilter filter) {
    switch (filter) {
        case ItemFilter::Live:
            return connection.prepare(
                "SELECT id, nonce, trashed_at FROM items WHERE trashed_at IS NULL");
        case ItemFilter::Trashed:
            return connection.prepare(
                "SELECT id, nonce, trashed_at FROM items WHERE trashed_at IS NOT NULL");
        case ItemFilter::All:
            break;
    }
    return connection.prepare("SELECT id, nonce, trashed_at FROM items WHERE 1");
}

}  // namespace

namespace {

// `first` is the column of the id; the nonce and trash time must follow it. It is 1 where the
// rowid comes first and 0 in the other listings.
std::expected<ItemRowRef, VaultError> row_ref_of(const Statement& statement, int first) {
    STORE_TRY(id, statement.blob(first));
    STORE_TRY(nonce, statement.blob(first + 1));
    STORE_TRY(checked, store::item_id_of(id));
    STORE_TRY(trashed_at, statement.optional_integer(first + 2));
    return ItemRowRef{checked, Bytes(nonce.begin(), nonce.end()), trashed_at};
}

// Every row, by ascending rowid (a scan of the table gives them in that order).
std::expected<void, VaultError> read_all_row_refs(Connection& connection,
                                                  store::KeptItemRows& kept) {
    // The rows are appended, so `kept` must be empty on entry. The explicit order matters because
    // reread_row_refs searches rowids by bisection.
    STORE_TRY(statement, connection.prepare("SELECT rowid, id, nonce, trashed_at FROM items "
                                            "WHERE 1 ORDER BY rowid"));
    for (;;) {
        STORE_TRY(row, statement.step());
        if (!row) {
            return {};
        }
        // Both values are read before either is pushed, so rowids and rows keep the same length
        // even if a read fails.
        STORE_TRY(rowid, statement.integer(0));
        STORE_TRY(ref, row_ref_of(statement, 1));
        kept.rowids.push_back(rowid);
        kept.rows.push_back(std::move(ref));
    }
}

// Reads again the rows at `changed` (ascending rowids) and puts them in place of what `kept`
// holds there: replaced, added, or dropped when the row is gone.
std::expected<void, VaultError> reread_row_refs(Connection& connection,
                                                std::span<const std::int64_t> changed,
                                                store::KeptItemRows& kept) {
    // The changed rows are collected here first, so a failed query leaves `kept` as it was. An
    // empty entry stands for a row that is gone.
    std::vector<std::optional<ItemRowRef>> now;
    now.reserve(changed.size());
    for (const std::int64_t rowid : changed) {
        STORE_TRY(statement,
                  connection.prepare("SELECT id, nonce, trashed_at FROM items WHERE rowid = ?1"));
        statement.bind(1, rowid);
        STORE_TRY(found, statement.step());
        if (!found) {
            now.emplace_back();
            continue;
        }
        STORE_TRY(ref, row_ref_of(statement, 0));
        now.emplace_back(std::move(ref));
    }
    // Usually each changed row is still there and was there: replaced where it stands.
    bool in_place = true;
    // Positions in `kept` of the changed rowids: with 2, 5, 9 kept and 5, 9 changed, they are 1
    // and 2. They are used only if the loop finds a match for each; one added or deleted row leads
    // to the merge.
    std::vector<std::size_t> at(changed.size());
    for (std::size_t i = 0; i < changed.size() && in_place; ++i) {
        const auto found = std::ranges::lower_bound(kept.rowids, changed[i]);
        in_place = now[i].has_value() && found != kept.rowids.end() && *found == changed[i];
        at[i] = static_cast<std::size_t>(found - kept.rowids.begin());
    }
    if (in_place) {
        for (std::size_t i = 0; i < changed.size(); ++i) {
            kept.rows[at[i]] = std::move(*now[i]);
        }
        return {};
    }
    // Else one merge of both ascending sequences.
    std::vector<std::int64_t> rowids;
    std::vector<ItemRowRef> rows;
    rowids.reserve(kept.rowids.size() + changed.size());
    rows.reserve(kept.rows.size() + changed.size());
    std::size_t next = 0;
    const auto take_changed_before = [&](std::int64_t rowid) {
        // Takes rowids up to and including `rowid`, despite the name. An equal one is the new
        // version of the kept row, which the loop below then leaves out.
        for (; next < changed.size() && changed[next] <= rowid; ++next) {
            if (now[next]) {
                rowids.push_back(changed[next]);
                rows.push_back(std::move(*now[next]));
            }
        }
    };
    // With 1, 3, 5 kept and 3, 4 changed, where 3 is gone and 4 is new: 1 is copied, 3 is dropped
    // on both sides, 4 is inserted before 5. The result is 1, 4, 5.
    for (std::size_t i = 0; i < kept.rowids.size(); ++i) {
        const bool replaced = std::ranges::binary_search(changed, kept.rowids[i]);
        take_changed_before(kept.rowids[i]);
        if (!replaced) {
            rowids.push_back(kept.rowids[i]);
            rows.push_back(std::move(kept.rows[i]));
        }
    }
    // Appends the changed rows whose rowid lies above the last kept one, such as newly inserted
    // rows.
    take_changed_before(std::numeric_limits<std::int64_t>::max());
    kept.rowids = std::move(rowids);
    kept.rows = std::move(rows);
    return {};
}

// The rows through the kept ones, inside one read transaction: all of them when nothing is kept,
// another connection committed (the data version moved) or too many rows changed; else only the
// rows this connection changed since.
std::expected<void, VaultError> read_through_kept(VaultStore& store, store::KeptItemRows& kept) {
    STORE_TRY(reading, store.read_transaction());
    // Read after the read transaction is opened, so that the version belongs to the same snapshot
    // as the rows and can be stored with them.
    STORE_TRY(version, store::data_version(store.conn()));
    const std::optional<std::vector<std::int64_t>> changed =
        store.take_changed_item_rows(ItemRowReader::RowRefs);
    if (kept.valid && kept.data_version == version && changed) {
        if (!changed->empty()) {
            STORE_CHECK(reread_row_refs(store.conn(), *changed, kept));
        }
    } else {
        kept.clear();
        STORE_CHECK(read_all_row_refs(store.conn(), kept));
    }
    STORE_CHECK(reading.commit());  // nothing was written: this only ends the snapshot
    // Marked valid only once the reads and the commit have succeeded, under the version read at
    // the start.
    kept.data_version = version;
    kept.valid = true;
    return {};
}

}  // namespace

// The kept path gives rows by ascending rowid; the path below it promises no order. Both fail on a
// locked store.
std::expected<std::vector<ItemRowRef>, VaultError> list_item_rows(VaultStore& store,
                                                                  ItemFilter filter) {
    STORE_TRY(unlocked, store.unlocked());
    // Inside a caller's transaction the rows may still roll back: read fresh, nothing kept.
    if (filter == ItemFilter::All && store.conn().in_autocommit()) {
        store::KeptItemRows& kept = unlocked->kept_item_rows();
        // The changed rows may already have been taken when an error comes, so what is kept can no
        // longer be brought up to date. Clearing it makes the next listing read the whole table.
        if (auto read = read_through_kept(store, kept); !read) {
            kept.clear();
            return std::unexpected(std::move(read).error());
        }
        // This copies the vector, so the caller can change its result without touching the kept
        // rows.
        return kept.rows;
    }
    // Inside a caller's read transaction this is part of its snapshot.
    STORE_TRY(reading, store.read_transaction());
    STORE_TRY(statement, prepare_listing(store.conn(), filter));
    std::vector<ItemRowRef> rows;
    for (;;) {
        STORE_TRY(row, statement.step());
        if (!row) {
            STORE_CHECK(reading.commit());
            return rows;
        }
        STORE_TRY(ref, row_ref_of(statement, 0));
        rows.push_back(std::move(ref));
    }
}

std::expected<std::vector<std::pair<Item, std::int64_t>>, VaultError> list_trashed_items(
    VaultStore& store) {
    // The listing and the trash times read one snapshot: an item another connection deleted
    // between them would look damaged.
    STORE_TRY(reading, store.read_transaction());
    STORE_TRY(items, list_items(store, ItemFilter::Trashed));
    std::vector<std::pair<Item, std::int64_t>> trashed;
    trashed.reserve(items.size());
    for (SharedItem& item : items) {
        STORE_TRY(trashed_at, item_trashed_at(store, item->id));
        // Within one snapshot a row listed as trashed must have a trash time, so an empty answer
        // is reported as damage.
        if (!trashed_at) {
            return std::unexpected(VaultError(VaultErrorKind::Corrupted));
        }
        trashed.emplace_back(std::move(item).take(), *trashed_at);
    }
    STORE_CHECK(reading.commit());
    return trashed;
}

// An item already in the trash is refused as not found, and its first trash time is kept.
std::expected<void, VaultError> trash_item(VaultStore& store, const ItemId& id,
                                           std::int64_t trashed_at) {
    STORE_TRY(current, item_trashed_at(store, id));
    if (current) {
        return std::unexpected(VaultError::item_not_found(id));
    }
    {
        STORE_TRY(opened, read_item(store, id));  // must exist and open; wiped at once
    }
    const auto [kind, target] = pending_key(PendingChange::restore(id));
    STORE_TRY(transaction, store.transaction());
    {
        STORE_TRY(update, store.conn().prepare("UPDATE items SET trashed_at = ?2 WHERE id = ?1"));
        update.bind(1, ByteView(id.span())).bind(2, trashed_at);
        STORE_CHECK(update.run());
    }
    {
        // A pending restore is dropped before the trash is queued, so these two kinds do not stand
        // side by side for one item. Trashing, restoring and trashing again leaves a single trash
        // entry.
        STORE_TRY(drop, store.conn().prepare(
                            "DELETE FROM pending WHERE kind = 'restore' AND target = ?1"));
        drop.bind(1, std::string_view(target));
        STORE_CHECK(drop.run());
    }
    STORE_CHECK(queue_pending_change(store.conn(), PendingChange::trash(id)));
    return transaction.commit();
}

// Mirror of trash_item: needs a trash time, so live and missing items are both refused as not
// found. The item's content is not opened here.
std::expected<void, VaultError> restore_item(VaultStore& store, const ItemId& id) {
    STORE_TRY(current, item_trashed_at(store, id));
    if (!current) {
        return std::unexpected(VaultError::item_not_found(id));
    }
    const auto [kind, target] = pending_key(PendingChange::trash(id));
    STORE_TRY(transaction, store.transaction());
    {
        STORE_TRY(update, store.conn().prepare("UPDATE items SET trashed_at = NULL WHERE id = ?1"));
        update.bind(1, ByteView(id.span()));
        STORE_CHECK(update.run());
    }
    {
        STORE_TRY(drop,
                  store.conn().prepare("DELETE FROM pending WHERE kind = 'trash' AND target = ?1"));
        drop.bind(1, std::string_view(target));
        STORE_CHECK(drop.run());
    }
    STORE_CHECK(queue_pending_change(store.conn(), PendingChange::restore(id)));
    return transaction.commit();
}

// Removes the local rows and queues nothing in their place. An id without rows is no error, since
// the deletes may match nothing.
std::expected<void, VaultError> delete_item_everywhere(VaultStore& store, const ItemId& id) {
    static constexpr Sql by_id[] = {
        "DELETE FROM items WHERE id = ?1",
        "DELETE FROM server_items WHERE id = ?1",
        "DELETE FROM conflicts WHERE id = ?1",
        "DELETE FROM destinations WHERE id = ?1",
    };
    // Content, trash and restore changes of an item share the same target text, so the key of one
    // kind serves the delete for all three. The "record" entries are left alone.
    const auto [kind, target] = pending_key(PendingChange::content(id));
    STORE_TRY(transaction, store.transaction());
    for (const Sql& sql : by_id) {
        STORE_TRY(statement, store.conn().prepare(sql));
        statement.bind(1, ByteView(id.span()));
        STORE_CHECK(statement.run());
    }
    {
        STORE_TRY(statement, store.conn().prepare("DELETE FROM pending WHERE kind IN ('content', "
                                                  "'trash', 'restore') AND target = ?1"));
        statement.bind(1, std::string_view(target));
        STORE_CHECK(statement.run());
    }
    return transaction.commit();
}

bool same_item_content(const Item& a, const Item& b) {
    auto b_json = b.to_canonical_json();
    auto a_json = a.to_canonical_json();
    // If neither item can be serialized they count as the same; if just one fails they count as
    // different. The bytes are compared only when both succeeded.
    if (!a_json || !b_json) {
        return !a_json && !b_json;
    }
    return same_bytes(*a_json, *b_json);
}

}  // namespace vorlamen::vault
