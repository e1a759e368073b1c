/*
 * Caches the spaces and groups the server listed as JSON rows in the vault store, and reports
 * whether a new listing changes which circles carry a key grant. Storing compares the new rows
 * with the cached ones, replaces them all in one transaction if they differ, and compares the
 * granted ids before and after. Loading turns the rows back into records. Callers hold the vault
 * lock throughout.
 */
#include "sync/keys/circle_cache.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "sync/records/sync_records.h"
#include "vault/store/server_rows.h"
#include "vault/store/sql.h"

namespace vorlamen::sync {
namespace {

constexpr std::string_view space_kind = "space";
constexpr std::string_view group_kind = "group";

// Rows of an unknown kind and rows whose JSON does not read are skipped, so one bad row does not
// hide the other circles.
StoredCircles records_of(const std::vector<vault::ServerCircleRow>& rows) {
    StoredCircles circles;
    for (const vault::ServerCircleRow& row : rows) {
        if (row.kind == space_kind) {
            if (auto space = read_space_json(row.json)) {
                circles.spaces.push_back(std::move(*space));
            }
        } else if (row.kind == group_kind) {
            if (auto group = read_group_json(row.json)) {
                circles.groups.push_back(std::move(*group));
            }
        }
    }
    return circles;
}

vault::ServerCircleRow row_of(std::string_view kind, const vault::IdBytes& id, std::string json) {
    return {std::string(kind), vault::Bytes(id.begin(), id.end()), std::move(json)};
}

// The order of "ORDER BY kind, id": both compared bytewise, a prefix first.
bool listed_before(const vault::ServerCircleRow& a, const vault::ServerCircleRow& b) {
    return std::tie(a.kind, a.id) < std::tie(b.kind, b.id);
}

// Swaps the whole set inside one transaction. Any failed step returns before the commit at the
// end.
std::expected<void, vault::VaultError> replace_rows(
    vault::VaultStore& store, const std::vector<vault::ServerCircleRow>& old,
    const std::vector<vault::ServerCircleRow>& rows) {
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    // One row at a time by its key, so the store's change hook counts each one.
    for (const vault::ServerCircleRow& row : old) {
        auto statement =
            store.conn().prepare("DELETE FROM server_circles WHERE kind = ?1 AND id = ?2");
        if (!statement) {
            return std::unexpected(std::move(statement.error()));
        }
        statement->bind(1, std::string_view(row.kind)).bind(2, vault::ByteView(row.id));
        if (auto done = statement->run(); !done) {
            return done;
        }
    }
    for (const vault::ServerCircleRow& row : rows) {
        auto statement =
            store.conn().prepare("INSERT INTO server_circles (kind, id, json) VALUES (?1, ?2, ?3)");
        if (!statement) {
            return std::unexpected(std::move(statement.error()));
        }
        statement->bind(1, std::string_view(row.kind))
            .bind(2, vault::ByteView(row.id))
            .bind(3, std::string_view(row.json));
        if (auto done = statement->run(); !done) {
            return done;
        }
    }
    return transaction->commit();
}

}  // namespace

std::expected<StoredCircles, ClientError> load_stored_circles(vault::VaultStore& store) {
    auto rows = vault::list_server_circles(store);
    if (!rows) {
        return std::unexpected(ClientError(std::move(rows.error())));
    }
    return records_of(*rows);
}

// Sorting and removing duplicates lets two results be compared as sets with a plain !=. A group
// counts if it has its own grant or one through its space. With space S1 granted, S2 not, and
// group G granted through its space, the result holds S1 and G only.
std::vector<vault::IdBytes> granted_circle_ids(const std::vector<SpaceJson>& spaces,
                                               const std::vector<GroupJson>& groups) {
    std::vector<vault::IdBytes> ids;
    for (const SpaceJson& space : spaces) {
        if (space.key) {
            ids.push_back(space.id);
        }
    }
    for (const GroupJson& group : groups) {
        if (group.key || group.space_key) {
            ids.push_back(group.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Returns whether the set of granted ids changed, not whether anything was written. A renamed
// space gives a new row and a rewrite but returns false; a space that gains its first grant
// returns true.
std::expected<bool, ClientError> store_circles(vault::VaultStore& store,
                                               const std::vector<SpaceJson>& spaces,
                                               const std::vector<GroupJson>& groups) {
    // One listing serves both the records compared and the rows replaced: the caller holds the
    // vault lock, so the table cannot change in between.
    auto cached = vault::list_server_circles(store);
    if (!cached) {
        return std::unexpected(ClientError(std::move(cached.error())));
    }
    std::vector<vault::ServerCircleRow> rows;
    rows.reserve(spaces.size() + groups.size());
    for (const SpaceJson& space : spaces) {
        rows.push_back(row_of(space_kind, space.id, write_space_json(space)));
    }
    for (const GroupJson& group : groups) {
        rows.push_back(row_of(group_kind, group.id, write_group_json(group)));
    }
    // The new rows are put in the order of the cached listing, so that a server answer in another
    // order is not taken for a change. The comparison covers the JSON text as well as kind and id.
    std::vector<vault::ServerCircleRow> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), listed_before);
    if (sorted == *cached) {
        return false;  // the same rows hold the same circles, so the same grants
    }

    // The old ids come from the listing read above, before the rows are replaced; reading the
    // table afterwards would compare the new set with itself.
    const StoredCircles before = records_of(*cached);
    const bool changed =
        granted_circle_ids(before.spaces, before.groups) != granted_circle_ids(spaces, groups);
    // An error here means the caller gets no answer on the change, even though it was already
    // worked out.
    if (auto replaced = replace_rows(store, *cached, rows); !replaced) {
        return std::unexpected(ClientError(std::move(replaced.error())));
    }
    return changed;
}

}  // namespace vorlamen::sync
