#pragma once

// The full resync: the server's manifest of everything the account can see, compared with the
// server copies the vault keeps, so that only items whose version or trash state differ are
// fetched, the named records only when one is new or newer, and items the server no longer
// lists leave the vault; then the cursor moves to the manifest's.

#include <cstddef>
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
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// One item the server holds: "id" and "version" required, "deletedAt" none when null or absent
// (only its presence counts). Array form of exactly three values.
struct ManifestItemJson {
    vault::IdBytes id{};
    std::uint64_t version = 0;
    std::optional<std::string> deleted_at;
    friend bool operator==(const ManifestItemJson&, const ManifestItemJson&) = default;
};

// One named record the server holds; both required, array form of exactly two values.
struct ManifestRecordJson {
    std::string name;
    std::uint64_t version = 0;
    friend bool operator==(const ManifestRecordJson&, const ManifestRecordJson&) = default;
};

// Everything the account can see. "cursor", "items" and "records" required; "recovery" and
// "backup" none when null or absent; the three circle lists empty when absent, never null. The
// array form has 4 to 8 values: "recovery" may be null but not left off.
struct ManifestJson {
    std::uint64_t cursor = 0;
    std::vector<ManifestItemJson> items;
    std::vector<ManifestRecordJson> records;
    std::optional<PendingRecovery> recovery;
    std::optional<BackupJson> backup;
    std::vector<SpaceJson> spaces;
    std::vector<GroupJson> groups;
    std::vector<GroupJson> everyone;
    friend bool operator==(const ManifestJson&, const ManifestJson&) = default;
};

// Every named record of the account; "records" required, array form of exactly one value.
struct RecordsJson {
    std::vector<RecordJson> records;
    friend bool operator==(const RecordsJson&, const RecordsJson&) = default;
};

// Readers of the whole of `text`; a repeated key is refused.
[[nodiscard]] std::expected<ManifestJson, vault::ReadError> read_manifest_json(
    std::string_view text);
[[nodiscard]] std::expected<ManifestItemJson, vault::ReadError> read_manifest_item_json(
    std::string_view text);
[[nodiscard]] std::expected<RecordsJson, vault::ReadError> read_records_json(std::string_view text);

// At most this many item fetches of one resync are outstanding; a fetch stays outstanding until
// its result is taken, in manifest order.
inline constexpr std::size_t max_resync_fetches = 6;

// Rebuilds the server copies from GET "v1/sync/manifest" and gives the manifest's backup state.
// The report's `recovery` becomes the manifest's. The circles are stored and the people they name
// fetched when unknown; items the vault holds no copy of, an older version of, or a copy in
// another trash state, are fetched (`fetch_server_item`) and, with the people they name known,
// stored in one transaction (`store_server_item`, counting refusals in `failed`). A failed fetch
// then ends the resync with the first failure in manifest order: the other fetched items stay
// stored, nothing is deleted and the cursor stays. Otherwise GET "v1/records" runs when a
// manifest record is missing or newer locally, and in one transaction the items the manifest no
// longer lists are deleted everywhere, every fetched record is stored and the cursor written.
// Errors: the first one met (Api, Network, InvalidResponse, Vault, Closed); the lock is never
// held across a request.
[[nodiscard]] std::expected<std::optional<BackupJson>, ClientError> full_resync(
    SharedVault& vault, const ApiClient& client, std::string_view token, SyncReport& report,
    std::stop_token cancel = {});

}  // namespace vorlamen::sync
