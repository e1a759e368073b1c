// list_items: one statement reads every selected row; the cache gives the items it holds for the
// row's nonce, and the other rows are opened on a few threads and then cached. A row opened here
// is checked against the id's index as a lookup by id would find it, so a damaged id fails the
// listing as it fails read_item_row; the scan and that check share one read transaction.
// A live listing made outside a caller's transaction, or in one that has changed no row, is kept:
// the next one at the same data version reads again only the rows the connection changed since,
// each in storage (rowid) order.
// The logins of a site come from an index of the kept rows by their saved sites' keys.
// A lending hands the kept items out as they are, without a holder for each, beside their site
// keys, worked out once per kept row.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "item_opening.h"
#include "kept_listing.h"
#include "store_internal.h"
#include "vault/store/items.h"
#include "vault/web/site_key.h"
#include "vault/web/site_match.h"

namespace vorlamen::vault {
namespace {

// A thread opens at least this many rows: starting one costs about as much as opening a few
// dozen, and a listing of a few rows (one saved item after a change) stays on the caller's thread.
constexpr std::size_t rows_per_thread = 32;
// Rows a worker takes at a time from the shared counter.
constexpr std::size_t rows_per_claim = 8;
// Up to this many rows to open are each looked up in the id's index; more read the index whole.
constexpr std::size_t rows_looked_up = 64;
// Up to this many changed rows go into the kept listing one by one; more are merged in one pass.
constexpr std::size_t rows_inserted_in_place = 16;

struct RowToOpen {
    std::size_t position = 0;  // in the listing
    std::int64_t rowid = 0;
    ItemId id;
    SealedBox sealed;
};

// What one statement read: per position the cached item, or nothing for a row to open; and the
// failure that ended the reading after those positions.
struct Scan {
    std::vector<std::int64_t> rowids;  // one per position
    std::vector<std::optional<SharedItem>> items;
    std::vector<RowToOpen> to_open;
    std::optional<VaultError> error;
};

// A failure at a position of the listing.
struct RowFailure {
    std::size_t position;
    VaultError error;
};

std::expected<Statement, VaultError> prepare_scan(Connection& connection, ItemFilter filter) {
    switch (filter) {
        case ItemFilter::Live:
            return connection.prepare(
                "SELECT rowid, id, nonce, ciphertext FROM items WHERE trashed_at IS NULL");
        case ItemFilter::Trashed:
            return connection.prepare(
                "SELECT rowid, id, nonce, ciphertext FROM items WHERE trashed_at IS NOT NULL");
        case ItemFilter::All:
            break;
    }
    return connection.prepare("SELECT rowid, id, nonce, ciphertext FROM items WHERE 1");
}

// One row of the scan, checked in the order a lookup of the row checks it.
std::expected<void, VaultError> take_row(const Statement& statement, const UnlockedVault& state,
                                         Scan& scan) {
    STORE_TRY(rowid, statement.integer(0));
    STORE_TRY(id_bytes, statement.blob(1));
    STORE_TRY(nonce_bytes_read, statement.blob(2));
    STORE_TRY(id, store::item_id_of(id_bytes));
    STORE_TRY(nonce, store::fixed_bytes<nonce_bytes>(nonce_bytes_read));
    if (auto cached = state.cached_item(id, nonce)) {
        scan.rowids.push_back(rowid);
        scan.items.push_back(std::move(cached));
        return {};
    }
    STORE_TRY(ciphertext, statement.blob(3));
    RowToOpen row{scan.items.size(), rowid, id, SealedBox{nonce, {}}};
    row.sealed.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    scan.to_open.push_back(std::move(row));
    scan.rowids.push_back(rowid);
    scan.items.emplace_back();
    return {};
}

// Appends the statement's rows to `scan`, up to the first failure.
void scan_rows(Statement& statement, const UnlockedVault& state, Scan& scan) {
    for (;;) {
        auto row = statement.step();
        if (!row) {
            scan.error = std::move(row).error();
            return;
        }
        if (!*row) {
            return;
        }
        if (auto taken = take_row(statement, state, scan); !taken) {
            scan.error = std::move(taken).error();
            return;
        }
    }
}

void scan_table(Connection& connection, ItemFilter filter, const UnlockedVault& state, Scan& scan) {
    auto statement = prepare_scan(connection, filter);
    if (!statement) {
        scan.error = std::move(statement).error();
        return;
    }
    // Sized from the cache: most listings select most of its items.
    scan.items.reserve(state.cached_item_count());
    scan.rowids.reserve(state.cached_item_count());
    scan_rows(*statement, state, scan);
}

// The first row to open (in listing order) that the id's index does not find at its own row:
// Corrupted there, as when a lookup by id misses a row the scan of the table read. The index is
// named, so that its entries are what is read even where a plan could take the table instead.
std::optional<RowFailure> first_unindexed(Connection& connection, std::span<const RowToOpen> rows) {
    const auto failure_at = [&](std::size_t position, VaultError error) {
        return std::optional<RowFailure>(RowFailure{position, std::move(error)});
    };
    if (rows.empty()) {
        return std::nullopt;
    }
    const std::size_t first = rows.front().position;
    if (rows.size() <= rows_looked_up) {
        for (const RowToOpen& row : rows) {
            // The connection's cached statement, reset for the next row when dropped.
            auto statement = connection.prepare(
                "SELECT rowid FROM items INDEXED BY sqlite_autoindex_items_1 WHERE id = ?1");
            if (!statement) {
                return failure_at(row.position, std::move(statement).error());
            }
            statement->bind(1, ByteView(row.id.span()));
            auto found = statement->step();
            if (!found) {
                return failure_at(row.position, std::move(found).error());
            }
            if (!*found) {
                return failure_at(row.position, VaultErrorKind::Corrupted);
            }
            auto rowid = statement->integer(0);
            if (!rowid) {
                return failure_at(row.position, std::move(rowid).error());
            }
            if (*rowid != row.rowid) {
                return failure_at(row.position, VaultErrorKind::Corrupted);
            }
        }
        return std::nullopt;
    }
    // (rowid, index into rows), by rowid: the table scan gives them in that order already.
    std::vector<std::pair<std::int64_t, std::size_t>> by_rowid;
    by_rowid.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        by_rowid.emplace_back(rows[i].rowid, i);
    }
    if (!std::is_sorted(by_rowid.begin(), by_rowid.end())) {
        std::sort(by_rowid.begin(), by_rowid.end());
    }
    std::vector<bool> indexed(rows.size(), false);
    auto statement =
        connection.prepare("SELECT rowid, id FROM items INDEXED BY sqlite_autoindex_items_1");
    if (!statement) {
        return failure_at(first, std::move(statement).error());
    }
    for (;;) {
        auto entry = statement->step();
        if (!entry) {
            return failure_at(first, std::move(entry).error());
        }
        if (!*entry) {
            break;
        }
        auto rowid = statement->integer(0);
        auto id = statement->blob(1);
        if (!rowid || !id) {
            return failure_at(first, !rowid ? std::move(rowid).error() : std::move(id).error());
        }
        const auto at = std::lower_bound(by_rowid.begin(), by_rowid.end(),
                                         std::pair<std::int64_t, std::size_t>(*rowid, 0));
        if (at != by_rowid.end() && at->first == *rowid &&
            std::ranges::equal(*id, rows[at->second].id.span())) {
            indexed[at->second] = true;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!indexed[i]) {
            return failure_at(rows[i].position, VaultErrorKind::Corrupted);
        }
    }
    return std::nullopt;
}

// Opens every row on up to `threads` threads, the caller's included. Each slot ends with the item,
// the row's failure, or nothing for a row left unopened because one before it failed: rows before
// the first failure are always opened.
std::vector<std::optional<std::expected<SharedItem, VaultError>>> open_rows(
    std::span<const RowToOpen> rows, KeyView cache_key, const IdBytes& account_id,
    unsigned threads) {
    std::vector<std::optional<std::expected<SharedItem, VaultError>>> opened(rows.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> first_failure{rows.size()};
    const auto work = [&]() noexcept {
        for (;;) {
            const std::size_t begin = next.fetch_add(rows_per_claim, std::memory_order_relaxed);
            if (begin >= rows.size()) {
                return;
            }
            const std::size_t end = std::min(rows.size(), begin + rows_per_claim);
            for (std::size_t i = begin; i < end; ++i) {
                if (i > first_failure.load(std::memory_order_relaxed)) {
                    return;
                }
                const RowToOpen& row = rows[i];
                opened[i].emplace(store::open_item_row(cache_key, account_id, row.id, row.sealed));
                if (!*opened[i]) {
                    std::size_t seen = first_failure.load(std::memory_order_relaxed);
                    while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {
                    }
                }
            }
        }
    };
    const std::size_t wanted =
        std::min<std::size_t>({std::max(threads, 1u), max_listing_threads,
                               (rows.size() + rows_per_thread - 1) / rows_per_thread});
    {
        std::vector<std::jthread> helpers;
        try {
            helpers.reserve(wanted > 0 ? wanted - 1 : 0);
            while (helpers.size() + 1 < wanted) {
                helpers.emplace_back(work);
            }
        } catch (...) {
            // A thread that cannot start leaves its rows to the others; the caller's always runs.
        }
        work();
    }  // the helpers have joined: every slot is final
    return opened;
}

// The rows `read` scans inside one read transaction, with their id check, then opened: each
// position's rowid and item. The first failure in scan order fails it, as list_items says.
struct Listed {
    std::vector<std::int64_t> rowids;
    std::vector<SharedItem> items;
};

template <class Read>
std::expected<Listed, VaultError> read_listing(VaultStore& store, const UnlockedVault& state,
                                               unsigned threads, Read&& read) {
    Scan scan;
    std::optional<RowFailure> failure;
    {
        // The scan and the id check read one snapshot: read apart, a row another connection
        // deleted or saved again between them would look damaged.
        STORE_TRY(reading, store.read_transaction());
        STORE_CHECK(read(scan));  // every statement is reset before the commit
        failure = first_unindexed(store.conn(), scan.to_open);
        STORE_CHECK(reading.commit());  // nothing was written: this only ends the snapshot
    }

    // Rows are opened only up to the first one the index does not find: the listing fails there.
    std::span<const RowToOpen> to_open(scan.to_open);
    if (failure) {
        const auto before = std::ranges::find_if(
            scan.to_open, [&](const RowToOpen& row) { return row.position >= failure->position; });
        to_open = to_open.first(static_cast<std::size_t>(before - scan.to_open.begin()));
    }
    auto opened = open_rows(to_open, state.cache_key(), store.account().id, threads);

    // What was opened before the first failure is cached, as a reading row by row would have.
    for (std::size_t i = 0; i < to_open.size(); ++i) {
        if (!opened[i]) {
            break;
        }
        if (!*opened[i]) {
            if (!failure || to_open[i].position < failure->position) {
                failure = RowFailure{to_open[i].position, std::move(*opened[i]).error()};
            }
            break;
        }
        const Nonce& nonce = to_open[i].sealed.nonce;
        state.remember_item(to_open[i].id, nonce, **opened[i]);
        scan.items[to_open[i].position] = std::move(**opened[i]);
    }
    // Every failure at a row comes before the one that ended the reading after the rows.
    if (failure) {
        return std::unexpected(std::move(failure->error));
    }
    if (scan.error) {
        return std::unexpected(std::move(*scan.error));
    }
    Listed listed;
    listed.rowids = std::move(scan.rowids);
    listed.items.reserve(scan.items.size());
    for (std::optional<SharedItem>& item : scan.items) {
        listed.items.push_back(std::move(*item));
    }
    return listed;
}

// Brings the kept listing up to date: every row when nothing is kept, the file's data version
// moved or too many rows changed; else only the changed rows, merged into the kept ones. Any
// failure drops what was kept, so the next listing reads every row again.
std::expected<void, VaultError> refresh_live_listing(VaultStore& store, const UnlockedVault& state,
                                                     unsigned threads) {
    store::KeptListing& kept = state.kept_listing();
    std::int64_t version = 0;
    std::optional<std::vector<std::int64_t>> changed;
    bool only_changed = false;
    auto listed =
        read_listing(store, state, threads, [&](Scan& scan) -> std::expected<void, VaultError> {
            STORE_TRY(read_version, store::data_version(store.conn()));
            version = read_version;
            changed = store.take_changed_item_rows();
            only_changed = kept.valid && kept.data_version == version && changed.has_value();
            if (!only_changed) {
                scan_table(store.conn(), ItemFilter::Live, state, scan);
                return {};
            }
            for (const std::int64_t rowid : *changed) {
                STORE_TRY(statement,
                          store.conn().prepare("SELECT rowid, id, nonce, ciphertext FROM items "
                                               "WHERE rowid = ?1 AND trashed_at IS NULL"));
                statement.bind(1, rowid);
                scan_rows(statement, state, scan);
                if (scan.error) {
                    break;
                }
            }
            return {};
        });
    if (!listed) {
        kept.clear();
        return std::unexpected(std::move(listed).error());
    }
    if (!only_changed) {
        kept.sites.clear();
        kept.rows.clear();
        kept.rows.reserve(listed->items.size());
        for (std::size_t i = 0; i < listed->items.size(); ++i) {
            kept.rows.push_back({listed->rowids[i], std::move(listed->items[i])});
        }
    } else {
        if (kept.sites.built) {
            for (const std::int64_t rowid : *changed) {
                kept.sites.row_changed(rowid);
            }
        }
        // Both in ascending rowid: the kept rows that did not change, and the changed rows that
        // are (still) live. The rows that stay are moved only past the ones that go.
        // No kept row before the first changed rowid can go.
        if (!changed->empty()) {
            const auto first =
                std::ranges::lower_bound(kept.rows, changed->front(), {}, &store::KeptRow::rowid);
            const auto gone =
                std::remove_if(first, kept.rows.end(), [&](const store::KeptRow& row) {
                    return std::ranges::binary_search(*changed, row.rowid);
                });
            kept.rows.erase(gone, kept.rows.end());
        }
        const auto by_rowid = [](const store::KeptRow& a, const store::KeptRow& b) {
            return a.rowid < b.rowid;
        };
        std::vector<store::KeptRow> fresh;
        fresh.reserve(listed->items.size());
        for (std::size_t i = 0; i < listed->items.size(); ++i) {
            fresh.push_back({listed->rowids[i], std::move(listed->items[i])});
        }
        if (fresh.size() <= rows_inserted_in_place) {
            for (store::KeptRow& row : fresh) {
                const auto at = std::upper_bound(kept.rows.begin(), kept.rows.end(), row, by_rowid);
                kept.rows.insert(at, std::move(row));
            }
        } else {
            std::vector<store::KeptRow> rows;
            rows.reserve(kept.rows.size() + fresh.size());
            std::merge(std::make_move_iterator(kept.rows.begin()),
                       std::make_move_iterator(kept.rows.end()),
                       std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
                       std::back_inserter(rows), by_rowid);
            kept.rows = std::move(rows);
        }
    }
    kept.data_version = version;
    kept.valid = true;
    return {};
}

std::expected<std::vector<SharedItem>, VaultError> list_live_items(VaultStore& store,
                                                                   const UnlockedVault& state,
                                                                   unsigned threads) {
    STORE_CHECK(refresh_live_listing(store, state, threads));
    const store::KeptListing& kept = state.kept_listing();
    std::vector<SharedItem> items;
    items.reserve(kept.rows.size());
    for (const store::KeptRow& row : kept.rows) {
        items.push_back(row.item);
    }
    return items;
}

std::uint64_t hash_of_key(std::string_view key) noexcept {
    return std::hash<std::string_view>{}(key);
}

// The keys of the item's saved sites, each once; none for an item that is not a login.
std::vector<SecretString> site_keys(const Item& item) {
    std::vector<SecretString> keys;
    const Login* login = item.content.login();
    if (login == nullptr) {
        return keys;
    }
    std::optional<Url> site;
    for (const SecretString& url : login->urls) {
        if (!read_saved_site(url.view(), site)) {
            continue;
        }
        if (auto key = site_match_key(*site)) {
            if (std::ranges::find(keys, std::string_view(*key), &SecretString::view) ==
                keys.end()) {
                keys.emplace_back(*key);
            }
            std::fill(key->begin(), key->end(), '\0');
        }
    }
    return keys;
}

// The distinct hashes of a row's keys.
std::vector<std::uint64_t> hashes_of_keys(std::span<const SecretString> keys) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(keys.size());
    for (const SecretString& key : keys) {
        const std::uint64_t hash = hash_of_key(key.view());
        if (std::ranges::find(hashes, hash) == hashes.end()) {
            hashes.push_back(hash);
        }
    }
    return hashes;
}

bool has_site_key(const Item& item, std::string_view key) {
    const Login* login = item.content.login();
    if (login == nullptr) {
        return false;
    }
    std::optional<Url> site;
    for (const SecretString& url : login->urls) {
        if (read_saved_site(url.view(), site) && site_match_key(*site) == key) {
            return true;
        }
    }
    return false;
}

const store::KeptRow* kept_row(const store::KeptListing& kept, std::int64_t rowid) {
    const auto at = std::ranges::lower_bound(kept.rows, rowid, {}, &store::KeptRow::rowid);
    return at != kept.rows.end() && at->rowid == rowid ? &*at : nullptr;
}

void index_row(store::KeptSites& sites, const store::KeptRow& row) {
    std::vector<SecretString> keys = site_keys(*row.item);
    if (keys.empty()) {
        return;
    }
    for (const std::uint64_t hash : hashes_of_keys(keys)) {
        sites.rows_of_key[hash].push_back(row.rowid);
    }
    sites.keys_of_row.emplace(row.rowid, std::move(keys));
}

// Indexes every kept row the first time, then only the rows read again since.
void index_sites(store::KeptListing& kept) {
    store::KeptSites& sites = kept.sites;
    if (!sites.built) {
        sites.clear();
        for (const store::KeptRow& row : kept.rows) {
            index_row(sites, row);
        }
        sites.built = true;
        return;
    }
    // A row changed before each of several listings since the last lookup is noted each time.
    std::ranges::sort(sites.stale);
    const auto repeated = std::ranges::unique(sites.stale);
    sites.stale.erase(repeated.begin(), repeated.end());
    for (const std::int64_t rowid : sites.stale) {
        if (const store::KeptRow* row = kept_row(kept, rowid)) {
            index_row(sites, *row);
        }
    }
    sites.stale.clear();
}

// An item's site key: a view into its addresses where their text is the key, else a copy.
struct SiteKeyText {
    std::optional<std::string_view> in_item;
    std::optional<SecretString> copy;
};

SiteKeyText site_key_text(const Item& item) {
    const Login* login = item.content.login();
    if (login == nullptr) {
        return {};
    }
    const std::span<const SecretString> addresses(login->urls);
    if (const std::optional<std::string_view> key = site_key_in_place(addresses)) {
        return {key, std::nullopt};
    }
    if (std::optional<std::string> key = site_key(addresses)) {
        SiteKeyText text{std::nullopt, SecretString(*key)};
        std::fill(key->begin(), key->end(), '\0');
        return text;
    }
    return {};
}

// Whether what a listing reads now is committed, so that it may be kept.
bool reads_committed_rows(VaultStore& store) noexcept {
    return store.conn().in_autocommit() || store.conn().unchanged_in_transaction();
}

unsigned default_listing_threads() {
    // Asking the system reads a file each time; the count does not change while we run.
    static const unsigned threads =
        std::clamp(std::thread::hardware_concurrency(), 1u, max_listing_threads);
    return threads;
}

}  // namespace

void store::KeptSites::row_changed(std::int64_t rowid) {
    if (const auto found = keys_of_row.find(rowid); found != keys_of_row.end()) {
        for (const std::uint64_t hash : hashes_of_keys(found->second)) {
            const auto rows = rows_of_key.find(hash);
            if (rows == rows_of_key.end()) {
                continue;
            }
            std::erase(rows->second, rowid);
            if (rows->second.empty()) {
                rows_of_key.erase(rows);
            }
        }
        keys_of_row.erase(found);
    }
    stale.push_back(rowid);
}

// The lock is taken by the schema cookie's read, so the version read after it is the version of
// what the transaction reads.
std::expected<std::int64_t, VaultError> store::data_version(Connection& connection) {
    {
        STORE_TRY(cookie, connection.prepare("PRAGMA schema_version"));
        STORE_CHECK(cookie.step_row());
    }
    STORE_TRY(version, connection.prepare("PRAGMA data_version"));
    STORE_CHECK(version.step_row());
    return version.integer(0);
}

std::expected<std::vector<SharedItem>, VaultError> list_items(VaultStore& store, ItemFilter filter,
                                                              unsigned threads) {
    STORE_TRY(state, store.unlocked());
    // Once a caller's transaction has changed a row, rows read may still be rolled back: nothing
    // is kept then.
    if (filter == ItemFilter::Live && reads_committed_rows(store)) {
        return list_live_items(store, *state, threads);
    }
    auto listed = read_listing(store, *state, threads, [&](Scan& scan) {
        scan_table(store.conn(), filter, *state, scan);
        return std::expected<void, VaultError>();
    });
    if (!listed) {
        return std::unexpected(std::move(listed).error());
    }
    return std::move(listed->items);
}

std::expected<std::vector<SharedItem>, VaultError> list_items(VaultStore& store,
                                                              ItemFilter filter) {
    return list_items(store, filter, default_listing_threads());
}

std::expected<void, VaultError> lend_live_items(
    VaultStore& store, const std::function<void(std::span<const LentItem>)>& visit) {
    STORE_TRY(state, store.unlocked());
    std::vector<LentItem> lent;
    if (!reads_committed_rows(store)) {
        STORE_TRY(items, list_items(store, ItemFilter::Live, default_listing_threads()));
        std::deque<SecretString> copies;  // their texts stay in place as it grows
        lent.reserve(items.size());
        for (const SharedItem& item : items) {
            SiteKeyText key = site_key_text(*item);
            if (key.copy) {
                lent.push_back({item, copies.emplace_back(std::move(*key.copy)).view()});
            } else {
                lent.push_back({item, key.in_item});
            }
        }
        visit(lent);
        return {};
    }
    STORE_CHECK(refresh_live_listing(store, *state, default_listing_threads()));
    std::vector<store::KeptRow>& rows = state->kept_listing().rows;
    lent.reserve(rows.size());
    for (store::KeptRow& row : rows) {
        if (!row.site_known) {
            SiteKeyText key = site_key_text(*row.item);
            row.site_in_item = key.in_item;
            row.site_copy = std::move(key.copy);
            row.site_known = true;
        }
        lent.push_back({row.item, row.site_copy
                                      ? std::optional<std::string_view>(row.site_copy->view())
                                      : row.site_in_item});
    }
    visit(lent);
    return {};
}

std::expected<std::vector<SharedItem>, VaultError> list_site_logins(VaultStore& store,
                                                                    std::string_view key) {
    STORE_TRY(state, store.unlocked());
    std::vector<SharedItem> found;
    if (!reads_committed_rows(store)) {
        // Nothing is kept then: every listed login is read for its sites.
        STORE_TRY(items, list_items(store, ItemFilter::Live, default_listing_threads()));
        for (SharedItem& item : items) {
            if (!key.empty() && has_site_key(*item, key)) {
                found.push_back(std::move(item));
            }
        }
        return found;
    }
    STORE_CHECK(refresh_live_listing(store, *state, default_listing_threads()));
    if (key.empty()) {
        return found;
    }
    store::KeptListing& kept = state->kept_listing();
    index_sites(kept);
    const auto rows = kept.sites.rows_of_key.find(hash_of_key(key));
    if (rows == kept.sites.rows_of_key.end()) {
        return found;
    }
    std::vector<std::int64_t> rowids = rows->second;
    std::ranges::sort(rowids);
    // A row's keys were worked out from its item when it was indexed; only their texts tell a
    // key from another of the same hash.
    for (const std::int64_t rowid : rowids) {
        const store::KeptRow* row = kept_row(kept, rowid);
        const auto keys = kept.sites.keys_of_row.find(rowid);
        if (row != nullptr && keys != kept.sites.keys_of_row.end() &&
            std::ranges::find(keys->second, key, &SecretString::view) != keys->second.end()) {
            found.push_back(row->item);
        }
    }
    return found;
}

}  // namespace vorlamen::vault
