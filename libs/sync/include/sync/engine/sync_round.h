#pragma once

// One sync round: push this device's pending changes, pull the server's changes since the stored
// cursor (falling back to a full resync by manifest), apply every unapplied server item and named
// record to the working copy, then report the verified backup state, the changes still pending
// and whether the vault is locked. Only one round of a vault runs at a time.

#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>

#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/sync_report.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"

namespace vorlamen::sync {

// The server's page size: the apply step holds the vault's lock for at most this many rows.
inline constexpr std::size_t default_apply_batch_rows = 500;

struct SyncSettings {
    // Unapplied server items taken in one hold of the vault's lock and one transaction; 0 reads
    // as 1.
    std::size_t apply_batch_rows = default_apply_batch_rows;
};

// Runs one round with `client` and `session` (its token and its account key epoch) and gives what
// it did. The caller must not hold the vault's lock. A round already running on `vault` is waited
// for, then this one runs in full, so a round started after a request sees the server after it.
// Errors: the push's or the pull's first error (Api, Network, InvalidResponse, KeysChanged,
// Vault), a store failure while applying, checking the backup state or counting what is pending,
// and `Closed` once the vault has been closed. A vault locked during the round is no error: it
// applies nothing and the report says `locked`. On an error the report is dropped; what the
// steps stored stays stored, and a later round resumes from the stored cursor.
[[nodiscard]] std::expected<SyncReport, ClientError> engine_sync(SharedVault& vault,
                                                                 const ApiClient& client,
                                                                 const ServerSession& session,
                                                                 std::stop_token cancel = {},
                                                                 const SyncSettings& settings = {});

// The report's backup state from the pull's `backup`: none when the pull gave none; otherwise the
// invitations that `verify_backup_invitations` believes against the account's local rows and its
// own identity, and the keepers whose identity verifies and who are not deleted, both in answer
// order. Takes the vault's lock once. Errors: `Closed`, or the store's failure to list the rows.
[[nodiscard]] std::expected<std::optional<Backup>, ClientError> check_backup_invitations(
    SharedVault& vault, const std::optional<BackupJson>& backup);

}  // namespace vorlamen::sync
