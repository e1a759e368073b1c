#pragma once

// What the last live listing read, so that the next one at the same data version reads again only
// the rows this connection changed since. Another connection's commit changes SQLite's data
// version, and the listing then reads every row again. Likewise the server access rows, reused
// whole while the data version and the connection's count of changed "server_items" rows stay,
// and the (id, nonce, trash time) rows of every item, read again where the connection changed
// rows (its own span of changes) or whole after another connection's commit.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/store/shared_item.h"
#include "vault/store/sql.h"

namespace vorlamen::vault::store {

struct KeptRow {
    std::int64_t rowid = 0;
    SharedItem item;
    // The item's site key (vault/web/site_key.h), worked out by the first lending that reads the
    // row after it was read: a view into the item's own addresses, or a wiped copy where the key
    // is not their text as it stands. A changed item comes back as a new row.
    bool site_known = false;
    std::optional<std::string_view> site_in_item{};
    std::optional<SecretString> site_copy{};
};

// The kept logins by the keys of their saved sites (`site_match_key`), held as hashes so that no
// address text stays here: a hash only names candidates, each checked against its own addresses.
// Built by the first lookup, then kept up to date row by row.
struct KeptSites {
    bool built = false;
    std::unordered_map<std::uint64_t, std::vector<std::int64_t>> rows_of_key;
    // Each row's keys as text, each once, so that a lookup checks a row without reading its sites.
    std::unordered_map<std::int64_t, std::vector<SecretString>> keys_of_row;
    std::vector<std::int64_t> stale;  // rows read again since the last lookup

    // Forgets what `rowid` was indexed under; the row is indexed again by the next lookup.
    void row_changed(std::int64_t rowid);

    void clear() noexcept {
        built = false;
        rows_of_key.clear();
        keys_of_row.clear();
        stale.clear();
    }
};

struct KeptListing {
    bool valid = false;
    std::int64_t data_version = 0;
    std::vector<KeptRow> rows;  // ascending rowid, the storage order
    KeptSites sites;

    void clear() noexcept {
        valid = false;
        rows.clear();
        sites.clear();
    }
};

struct KeptServerAccess {
    bool valid = false;
    std::int64_t data_version = 0;
    std::uint64_t server_item_changes = 0;  // `VaultStore::server_item_change_count` when read
    IdBytes account_id{};                   // what a NULL owner or grantee read as
    std::vector<ServerAccessRow> rows;

    void clear() noexcept {
        valid = false;
        rows.clear();
    }
};

struct KeptItemRows {
    bool valid = false;
    std::int64_t data_version = 0;
    std::vector<std::int64_t> rowids;  // ascending, one per row
    std::vector<ItemRowRef> rows;

    void clear() noexcept {
        valid = false;
        rowids.clear();
        rows.clear();
    }
};

// SQLite's data version of the file, which changes when another connection commits. Read inside
// a read transaction, it is the version of what that transaction reads.
[[nodiscard]] std::expected<std::int64_t, VaultError> data_version(Connection& connection);

}  // namespace vorlamen::vault::store
