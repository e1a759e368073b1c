#pragma once

// The pull of a sync round: the server's changes since the vault's cursor, page by page, stored
// as server copies (items, named records), removals, people and the circle cache, each page in
// one transaction with the cursor it reached. A cursor the server no longer holds, or a change
// of the circles whose keys the account holds, ends the pull with a full resync by manifest.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/sync_report.h"
#include "sync/records/circle_records.h"
#include "sync/records/item_json.h"
#include "sync/records/people.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// One page of changes. "cursor", "more", "items", "removed" and "records" are required; the
// lists "changed", "people", "spaces", "groups" and "everyone" are empty when absent and never
// null; "recovery" and "backup" are none when null or absent. The array form has 8 to 12 values:
// the last four may be left off.
struct SyncJson {
    std::uint64_t cursor = 0;
    bool more = false;
    std::vector<ItemJson> items;
    std::vector<vault::IdBytes> removed;
    std::vector<RecordJson> records;
    std::vector<std::string> changed;  // "device", "profile", "invitations"; others ignored
    std::vector<PersonJson> people;
    std::optional<PendingRecovery> recovery;
    std::optional<BackupJson> backup;
    std::vector<SpaceJson> spaces;
    std::vector<GroupJson> groups;
    std::vector<GroupJson> everyone;
    friend bool operator==(const SyncJson&, const SyncJson&) = default;
};

// The whole of `text` as a page; a repeated key is refused.
[[nodiscard]] std::expected<SyncJson, vault::ReadError> read_sync_json(std::string_view text);

// "v1/sync?cursor=<decimal>".
[[nodiscard]] std::string sync_path(std::uint64_t cursor);

// Keeps a person's address, name and avatar version in the `people` table: a new row, or an
// update when one of the three differs. True when a row changed. An avatar version above
// INT64_MAX is Corrupted before anything runs; otherwise the store's failure.
[[nodiscard]] std::expected<bool, vault::VaultError> upsert_person(vault::VaultStore& store,
                                                                   const PersonJson& person);

// Pulls every page from the stored cursor until one says no more follow, and gives the backup
// state of the last page (none when it had none), or of the manifest after a resync. Per page,
// before any of it is stored: an answer that does not read, or a page with "more" whose "cursor"
// is not above the one asked from, is `InvalidResponse`. Then the page's circles are stored and
// the people its circles and items name fetched when unknown, and in one transaction its items
// (`store_server_item`), removals, records, people and cursor. The report takes each page's
// "recovery" and "changed" flags, `people_changed`, `failed` from the items. A 410 sets
// `devices_changed`, `account_changed` and `invitations_changed` and ends with `full_resync`; a
// changed set of held circle keys ends with it after the last page, setting `circles_changed`.
// Errors: the first one met (Api, Network, InvalidResponse, Vault, Closed); pages stored before
// it stay, nothing of the failing page does.
[[nodiscard]] std::expected<std::optional<BackupJson>, ClientError> parse_sync_answer(
    SharedVault& vault, const ApiClient& client, std::string_view token, SyncReport& report,
    std::stop_token cancel = {});

}  // namespace vorlamen::sync
