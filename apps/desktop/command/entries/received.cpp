/*
 * Turns the server's access rows into notices for items newly shared with the account. Rows are
 * first narrowed to personal shares, then compared with the stored id set, and what is left is
 * completed from the local store and sorted by time. Giving a notice does not add its id to the
 * set, so the same notice comes back on later passes until `write_seen_received` stores that id.
 * That write takes the complete set, not an addition to it.
 */
#include "command/entries/received.h"

#include <algorithm>

#include "vault/base/unicode.h"
#include "vault/draft/received_record.h"
#include "vault/model/display_text.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::command {

std::vector<vault::ServerAccessRow> read_received_items(
    std::span<const vault::ServerAccessRow> access, const vault::IdBytes& account_id) {
    std::vector<vault::ServerAccessRow> received;
    for (const vault::ServerAccessRow& row : access) {
        // Each id is compared together with its kind, so an id of another kind with equal bytes
        // never counts as the account.
        if (row.owner.kind == vault::ItemOwner::Kind::User && row.owner.id != account_id &&
            row.grantee.kind == vault::ItemGrantee::Kind::User && row.grantee.id == account_id &&
            !row.trashed_at && !row.owner_deleted) {
            received.push_back(row);
        }
    }
    return received;
}

std::expected<std::optional<std::set<vault::ItemId>>, vault::VaultError> read_seen_received(
    vault::VaultStore& store) {
    auto record = vault::read_record(store, received_record_name);
    if (!record) {
        return std::unexpected(record.error());
    }
    // A missing record stays distinct from an empty set: `received_notices` takes the first as a
    // starting point to write, the second as nothing announced yet.
    if (!*record) {
        return std::optional<std::set<vault::ItemId>>();
    }
    const vault::SecretBytes& text = **record;
    auto ids = vault::id_set_from_items(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (!ids) {
        return std::unexpected(vault::VaultError(ids.error()));
    }
    return std::optional<std::set<vault::ItemId>>(std::move(*ids));
}

std::expected<void, vault::VaultError> write_seen_received(vault::VaultStore& store,
                                                           const std::set<vault::ItemId>& ids) {
    // The view below borrows these bytes, so the string must live until `write_record` returns.
    const std::string json = vault::received_record_json(ids);
    return vault::write_record(
        store, received_record_name,
        vault::ByteView(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

std::set<vault::ItemId> row_id_set(std::span<const vault::ServerAccessRow> rows) {
    std::set<vault::ItemId> ids;
    for (const vault::ServerAccessRow& row : rows) {
        ids.insert(row.id);
    }
    return ids;
}

std::expected<ReceivedPass, vault::VaultError> received_notices(
    vault::VaultStore& store, std::span<const vault::ServerAccessRow> access,
    const vault::IdBytes& account_id) {
    const std::vector<vault::ServerAccessRow> received = read_received_items(access, account_id);
    auto seen = read_seen_received(store);
    if (!seen) {
        return std::unexpected(seen.error());
    }
    ReceivedPass pass;
    if (!*seen) {
        auto cursor = vault::read_sync_cursor(store);
        if (!cursor) {
            return std::unexpected(cursor.error());
        }
        // Shares there before the record existed are never announced.
        if (*cursor != 0) {
            // The set is taken before the trash and archive checks below, so an item restored
            // later is not announced as new.
            if (auto written = write_seen_received(store, row_id_set(received)); !written) {
                return std::unexpected(written.error());
            }
            pass.wrote_record = true;
        }
        // At cursor 0 the record stays missing and a later pass lands here again; an empty set
        // written now would make the first sync's shares all look new.
        return pass;
    }
    std::vector<std::pair<std::int64_t, ReceivedNotice>> dated;
    for (const vault::ServerAccessRow& row : received) {
        if ((*seen)->contains(row.id)) {
            continue;
        }
        auto trashed = vault::item_trashed_at(store, row.id);
        // A failed lookup skips only this row, while a failed contact read further down ends the
        // whole pass.
        if (!trashed || *trashed) {
            continue;
        }
        auto item = vault::read_item(store, row.id);
        if (!item || item->archived_at) {
            continue;
        }
        auto contact = vault::read_contact(store, row.granted_by);
        if (!contact) {
            return std::unexpected(contact.error());
        }
        // The granter can be someone other than the owner, so the owner's contact is only the
        // second choice.
        if (!*contact) {
            contact = vault::read_contact(store, row.owner.id);
            if (!contact) {
                return std::unexpected(contact.error());
            }
        }
        ReceivedNotice notice;
        notice.sharer_email = *contact ? (*contact)->email : std::string();
        notice.title = vault::display_title(*item);
        notice.item_id = row.id;
        notice.level = static_cast<std::uint8_t>(row.level);
        dated.emplace_back(row.updated_at, std::move(notice));
    }
    // Equal times keep their order in `access`: rows A, B, C dated 5, 9, 5 come out as B, A, C.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [at, notice] : dated) {
        pass.notices.push_back(std::move(notice));
    }
    return pass;
}

}  // namespace vorlamen::command
