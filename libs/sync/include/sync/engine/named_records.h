#pragma once

// The account's mergeable named records and the local state they carry between devices:
// "favorites" (item id -> true), "archived" (item id -> the item's archived_at in Unix
// milliseconds), "contacts" (person id -> `Pin`) and "backup-invitations" (invitation id ->
// `Open`). Each record is built from the local vault, applied back to it, and merged three ways
// when two devices changed it at once. Every operation here expects the caller to hold the vault
// mutex.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sync/client/client_error.h"
#include "sync/engine/sync_report.h"
#include "sync/records/record_items.h"
#include "sync/records/sync_records.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// One pinned identity of a contact: {"email", "identityEpoch", "encryptionPublicKey",
// "signingPublicKey", "verified"}, keys as base64url without padding.
struct Pin {
    std::string email;
    std::uint64_t identity_epoch = 0;
    vault::PublicKey encryption_public_key{};
    vault::PublicKey signing_public_key{};
    bool verified = false;
    friend bool operator==(const Pin&, const Pin&) = default;
};

// One open backup invitation: {"item", "email", "permission"}.
struct Open {
    vault::ItemId item;
    std::string email;
    vault::ItemPermission permission = vault::ItemPermission::View;
    friend bool operator==(const Open&, const Open&) = default;
};

// A `Pin` of an object holding all five members in their types (other members skipped; each key
// 32 bytes), or none.
[[nodiscard]] std::optional<Pin> read_pin(const nlohmann::ordered_json& value);
[[nodiscard]] nlohmann::ordered_json pin_json(const Pin& pin);

// An `Open` of an object with "item" (UUID text), "email" and "permission", or of an array of the
// three in that order; a missing permission reads as view, "fill" as view, any other text refuses
// the entry.
[[nodiscard]] std::optional<Open> read_open(const nlohmann::ordered_json& value);
[[nodiscard]] nlohmann::ordered_json open_json(const Open& open);

// One well-formed entry of a "backup-invitations" map.
struct BackupInvitationEntry {
    vault::IdBytes id{};
    Open open;
};
// Walks `items` from `next` in id order and gives the next entry whose value reads as an `Open`,
// skipping those that do not; none at the end. `next` is left just past the entry given.
[[nodiscard]] std::optional<BackupInvitationEntry> read_backup_invitation_entry(
    const RecordItems& items, RecordItems::const_iterator& next);

// The map the local state implies for `name`: the favourite and archived items (trashed ones
// included), the pinned identity of every contact, every open backup invitation; empty for any
// other name. Locked, or the store's failure.
[[nodiscard]] std::expected<RecordItems, vault::VaultError> build_named_record(
    vault::VaultStore& store, std::string_view name);

// Brings the local state in line with `items` for `name`; other names change nothing.
// - "favorites": an item is a favourite exactly when its id maps to true.
// - "archived": an item's archived_at is its id's value when that is an integer fitting 64 signed
//   bits, else none.
// - "contacts": every entry that reads as a `Pin` is pinned; a contact's changed identity is kept
//   unless its keys are the newly pinned ones. Contacts the map leaves out stay.
// - "backup-invitations": the table is replaced by the entries, in one transaction, unless it
//   already holds exactly them.
// Only rows that change are written, all in one transaction. Locked, or the store's failure
// (nothing of the call is then written).
[[nodiscard]] std::expected<void, vault::VaultError> apply_record(vault::VaultStore& store,
                                                                  std::string_view name,
                                                                  const RecordItems& items);

// The three-way merge: for each id, the local value when it differs from the base's (added,
// changed or removed locally), else the server's.
[[nodiscard]] RecordItems merge_record_versions(const RecordItems& base, const RecordItems& local,
                                                const RecordItems& server);

// Keeps a named record of a sync answer. Nothing while a change of that record is pending (the
// push merges it), nor when the stored version is at least as new. An unlocked store applies a
// "backup-invitations" record that opens at once and stores it applied (an apply failure stores
// nothing); every other record is stored unapplied for the apply pass. The store's failure.
[[nodiscard]] std::expected<void, ClientError> store_server_record(vault::VaultStore& store,
                                                                   const RecordJson& record);

// The records pass after the items are applied: every unapplied stored record (and "favorites"
// and "archived" again when `new_items_arrived`, since a new item needs its flags) that has no
// pending change is opened, applied and marked applied, each in one transaction, adding 1 to
// `report.applied`. A record that does not open or read adds 1 to `report.failed` and stays
// unapplied. Locked, or the store's failure, ends the pass; records already applied stay applied.
[[nodiscard]] std::expected<void, vault::VaultError> apply_server_records(vault::VaultStore& store,
                                                                          bool new_items_arrived,
                                                                          SyncReport& report);

// True when some stored record is still unapplied (what the records pass would look at, besides
// "favorites" and "archived" after new items). The store's failure.
[[nodiscard]] std::expected<bool, vault::VaultError> any_unapplied_record(vault::VaultStore& store);

}  // namespace vorlamen::sync
