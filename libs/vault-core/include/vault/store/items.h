#pragma once

// The device's working copy of the items. Every change the user makes queues its pending change
// (vault/store/pending.h) in the same transaction; inside a caller's `VaultStore::transaction()`
// each operation runs as a savepoint, so a caller can make several of them all-or-nothing.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/store/shared_item.h"
#include "vault/store/sql.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// Which rows `list_items` reads: each maps to one fixed condition ("trashed_at IS NULL",
// "trashed_at IS NOT NULL", "1"); no caller passes SQL text.
enum class ItemFilter : std::uint8_t { Live, Trashed, All };

// Seals and upserts the item, then queues "content" when its shared JSON changed (or it is new),
// "favorites" when the favourite mark changed, "archived" when the archive time changed, in that
// order. A trashed item stays trashed. Locked, Corrupted (the old row does not open),
// Serialization, Random, Database; on any failure nothing of it remains.
[[nodiscard]] std::expected<void, VaultError> save_item(
    VaultStore& store, const Item& item,
    platform::RandomSource& random = platform::system_random());

// Saves every item in one transaction, each as `save_item`, and when `space` is given records it
// as the item's destination. The first failure rolls back the whole batch. Locked first of all.
[[nodiscard]] std::expected<void, VaultError> save_new_item_to_space(
    VaultStore& store, const std::vector<Item>& items, const std::optional<IdBytes>& space,
    platform::RandomSource& random = platform::system_random());

// Queues the changes of `item` against its old copy (taken over and dropped). Runs on the
// caller's transaction. Serialization when a shared JSON cannot be written; Database.
[[nodiscard]] std::expected<void, VaultError> queue_if_changed(Connection& connection,
                                                               const Item& item,
                                                               std::optional<Item> old);

// Sets (or, without a space, removes) the space a new item is to be created in.
[[nodiscard]] std::expected<void, VaultError> set_item_destination(
    Connection& connection, const ItemId& id, const std::optional<IdBytes>& space);
// The destination, or nothing; Corrupted when it is not 16 bytes.
[[nodiscard]] std::expected<std::optional<IdBytes>, VaultError> item_destination(VaultStore& store,
                                                                                 const ItemId& id);

// The item, live or trashed; ItemNotFound without a row.
[[nodiscard]] std::expected<Item, VaultError> read_item(VaultStore& store, const ItemId& id);
// The trash time, or nothing for a live or missing item.
[[nodiscard]] std::expected<std::optional<std::int64_t>, VaultError> item_trashed_at(
    VaultStore& store, const ItemId& id);
// The item only when it exists and is live; ItemNotFound otherwise.
[[nodiscard]] std::expected<Item, VaultError> read_item_if_present(VaultStore& store,
                                                                   const ItemId& id);
// What `read_item_if_present` finds, telling a trashed item from a missing one: `item` is set only
// for a live item, `trashed` only for a trashed one. The row is looked up once.
struct LiveItemRead {
    std::optional<Item> item;
    bool trashed = false;
};
[[nodiscard]] std::expected<LiveItemRead, VaultError> read_live_item(VaultStore& store,
                                                                     const ItemId& id);

// The id, nonce and trash time of each row the filter selects, in one statement, ids checked
// (Corrupted when not 16 bytes), no row opened. With `read_item_row` a caller may skip rows that
// do not open; since every write draws a fresh nonce, an unchanged (id, nonce) is an unchanged
// item. Database when the trash time is not an integer or NULL. Every row (ItemFilter::All) listed
// outside a caller's transaction is kept: the next such listing reads again only the rows the
// connection changed since, or every row after another connection's commit.
struct ItemRowRef {
    ItemId id;
    Bytes nonce;
    std::optional<std::int64_t> trashed_at;  // nothing for a live item
};
[[nodiscard]] std::expected<std::vector<ItemRowRef>, VaultError> list_item_rows(VaultStore& store,
                                                                                ItemFilter filter);

// The most threads a listing opens rows on, the caller's included.
inline constexpr unsigned max_listing_threads = 4;

// Every item the filter selects, opened, in storage order, each shared with the store's cache
// (`SharedItem::edit` gives the caller its own copy before a change). The first failure in storage
// order fails the listing: Locked, Corrupted (an id not 16 bytes, a nonce not 24, a row that does
// not open or holds another item, a row the id's index does not find), Database; nothing partial
// is returned. Rows the cache does not hold are read in the same statement and then opened on up
// to `threads` threads (the caller's included; at most max_listing_threads, fewer for few rows,
// 0 counts as 1); the store and its connection are used only on the caller's thread, and the
// result does not depend on the number of threads. The rows and their id check come from one read
// transaction (a savepoint inside the caller's), so another connection's writes never show half.
[[nodiscard]] std::expected<std::vector<SharedItem>, VaultError> list_items(VaultStore& store,
                                                                            ItemFilter filter,
                                                                            unsigned threads);
// list_items on as many threads as the machine has cores, up to max_listing_threads.
[[nodiscard]] std::expected<std::vector<SharedItem>, VaultError> list_items(VaultStore& store,
                                                                            ItemFilter filter);
// A live item lent by `lend_live_items`, with its site key (`site_key` of its addresses, as
// vault/web/site_key.h defines it; nothing for an item that is not a login or has no key),
// worked out once per revision of the item that the store keeps.
struct LentItem {
    const SharedItem& item;
    std::optional<std::string_view> site_key;  // into the item or the store's wiped copy
};

// Lends the live items to `visit`, in one call, as `list_items(store, ItemFilter::Live)` would
// list them and with its failures (then `visit` is not called): the store's own items, taken by
// no new holder, so a large vault's listing costs no count of holders per item. They and their
// site keys stay valid while `visit` runs, which must neither list the store's items nor lock
// the store; copying a `SharedItem` keeps that item longer. Inside a caller's transaction that
// has changed a row nothing kept serves, and every site key is worked out again.
[[nodiscard]] std::expected<void, VaultError> lend_live_items(
    VaultStore& store, const std::function<void(std::span<const LentItem>)>& visit);
// The live logins with a saved address whose `site_match_key` is `key`, in storage order, as
// `list_items(store, ItemFilter::Live)` would list them and with its failures; none for an empty
// key. Outside a caller's transaction, or in one that has changed no row yet, the logins are
// found through an index of the listing the store keeps, so only the logins of the key are read.
[[nodiscard]] std::expected<std::vector<SharedItem>, VaultError> list_site_logins(
    VaultStore& store, std::string_view key);
// The trashed items with their trash times, each the caller's own copy, read in one transaction.
[[nodiscard]] std::expected<std::vector<std::pair<Item, std::int64_t>>, VaultError>
list_trashed_items(VaultStore& store);

// Puts a live item in the trash at `trashed_at` (Unix milliseconds): a pending "restore" goes,
// "trash" is queued. ItemNotFound for a trashed or missing item.
[[nodiscard]] std::expected<void, VaultError> trash_item(VaultStore& store, const ItemId& id,
                                                         std::int64_t trashed_at);
// Takes a trashed item out of the trash: a pending "trash" goes, "restore" is queued.
// ItemNotFound for a live or missing item. The item is not opened.
[[nodiscard]] std::expected<void, VaultError> restore_item(VaultStore& store, const ItemId& id);
// Removes the item's working copy, server copy (with its version guard), conflict, destination
// and pending content/trash/restore. Missing rows are no error.
[[nodiscard]] std::expected<void, VaultError> delete_item_everywhere(VaultStore& store,
                                                                     const ItemId& id);

// True when both items' shared JSON bytes are equal; two that cannot be written compare equal,
// one that cannot with one that can does not. Both buffers are wiped.
[[nodiscard]] bool same_item_content(const Item& a, const Item& b);

}  // namespace vorlamen::vault
