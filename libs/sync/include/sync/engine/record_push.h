#pragma once

// Delivers a pending change of a named record: the record's local map, sealed with the account's
// record key, is put to "v1/records/<name>" as the next version of the copy this device holds;
// when the server holds a newer version, the two are merged three ways and pushed again.

#include <cstdint>
#include <expected>
#include <stop_token>
#include <string_view>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/sync_report.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "vault/base/read_error.h"

namespace vorlamen::sync {

// What a push sends with: the client, the session token, the caller's stop token, and the
// session's identity epoch, which is the epoch of the account's encryption key that a new item's
// own grant names. The epoch has no default, so that a context built without it does not compile
// quietly under -Wextra.
struct PushContext {
    const ApiClient& client;
    std::string_view token;
    std::stop_token cancel;
    std::uint64_t account_key_epoch;
};

// {"record": RecordJson}; array form of exactly one value.
struct RecordResponse {
    RecordJson record;
    friend bool operator==(const RecordResponse&, const RecordResponse&) = default;
};
[[nodiscard]] std::expected<RecordResponse, vault::ReadError> read_record_response(
    std::string_view text);

inline constexpr int max_record_push_attempts = 3;

// Pushes the pending change of record `name`, taking the vault's lock only around local work.
// A name outside the mergeable four has its pending change removed without a request. For
// "favorites" and "archived", an id this device holds no item of keeps the value of the copy it
// stores (another device marked an item not pulled here yet). True when the server accepted a
// push; false when nothing was to be sent (the local map equals the stored copy, the change is
// gone) or three attempts each ended in a merge. A refusal because the server holds a newer
// version adds 1 to `report.conflicts`, merges (local changes since the stored copy win),
// applies the merge and stores the server's copy; the change is dropped when the merge is the
// server's content, else queued again and pushed in the next attempt.
// Errors: Vault (Locked, store failures), Network, InvalidResponse (an answer that does not read;
// a conflicting record of another name or not newer than the base; a conflicting
// "backup-invitations" record that does not open), Api (any other refusal).
[[nodiscard]] std::expected<bool, ClientError> push_record_change(SharedVault& vault,
                                                                  const PushContext& context,
                                                                  SyncReport& report,
                                                                  std::string_view name);

}  // namespace vorlamen::sync
