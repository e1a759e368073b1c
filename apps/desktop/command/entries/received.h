#pragma once

// Items other people shared with the account personally, and the record "received" of those
// already announced: the notices the home list shows until the details record an item.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "command/entries/list_entry.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/store/server_rows.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

// The record's name among the store's named records.
inline constexpr std::string_view received_record_name = "received";

// The rows of `access` received personally: not owned by the account nor by a space, granted
// to the account itself as a user, not in the server's trash and whose owner is not deleted.
[[nodiscard]] std::vector<vault::ServerAccessRow> read_received_items(
    std::span<const vault::ServerAccessRow> access, const vault::IdBytes& account_id);

// The ids of the record, or none when it does not exist. A store failure, or a record that does
// not read as an id set, is an error (Serialization for the latter). Its plain text is wiped.
[[nodiscard]] std::expected<std::optional<std::set<vault::ItemId>>, vault::VaultError>
read_seen_received(vault::VaultStore& store);

// Writes the record with `ids`, ascending by their bytes.
[[nodiscard]] std::expected<void, vault::VaultError> write_seen_received(
    vault::VaultStore& store, const std::set<vault::ItemId>& ids);

// The ordered set of the rows' item ids.
[[nodiscard]] std::set<vault::ItemId> row_id_set(std::span<const vault::ServerAccessRow> rows);

// What the received pass gives: the notices, newest first, and whether it wrote the record.
struct ReceivedPass {
    std::vector<ReceivedNotice> notices;
    bool wrote_record = false;
};

// The notices of the received rows of `access` that the record does not hold, skipping items
// in the local trash, unreadable or archived; the sharer's e-mail is the granter's contact's,
// else the owner's, else empty. Without a record, after a completed sync (a sync cursor above
// 0), the record is written with every received id and no notice is given. Any failure gives
// an error and nothing else.
[[nodiscard]] std::expected<ReceivedPass, vault::VaultError> received_notices(
    vault::VaultStore& store, std::span<const vault::ServerAccessRow> access,
    const vault::IdBytes& account_id);

}  // namespace vorlamen::command
