#pragma once

// The push step of a sync round: every change this device made to its vault and has not yet
// delivered, sent one at a time in the store's order. The vault's lock is held only around local
// work, never across a request.

#include <cstdint>
#include <expected>

#include "sync/client/client_error.h"
#include "sync/engine/record_push.h"
#include "sync/engine/sync_report.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"

namespace vorlamen::sync {

// Pushes the item's pending "content" change, at most 3 attempts: PUT v1/items/<id>, or, while
// the server copy is rekey-pending, POST v1/items/<id>/rekey with the item sealed again under its
// next key. A refusal carrying the server's item adds 1 to `report.conflicts` and merges (a
// re-key then ends not delivered); "rekey_required" marks the server copy and retries as a
// re-key; "stale_key", "history_changed" and "access_changed" retry a re-key; a 404 to an update
// forgets the server copy and retries as a new item. A refusal without the server's item moves
// the local item, its contents and trash time, to a fresh id in one transaction (a re-key gives
// `InvalidResponse` instead). True once accepted and recorded.
[[nodiscard]] std::expected<bool, ClientError> push_item_change(SharedVault& vault,
                                                                const PushContext& context,
                                                                SyncReport& report,
                                                                const vault::ItemId& item_id);

// Sends every pending change in list order. A locked vault sends nothing. Each delivered change
// adds 1 to `report.pushed`. A refusal 400-499 other than 401, `KeysChanged`, and a change whose
// stored server copy, key ring entries or fetched access list and history fail their checks
// (`InvalidResponse`, `Vault` BadSignature or Corrupted while preparing or re-keying) add 1 to
// `report.failed`, stay pending, and the push goes on. Any other error stops the push with that
// error; the changes after it are not attempted. Accepted content changes are recorded several
// at a time, each lot in one transaction, and all of them before a trash, restore or record
// change is sent and before the push returns, whatever it returns. The next content change is
// prepared while the request of the one before it is out.
[[nodiscard]] std::expected<void, ClientError> push_changes(SharedVault& vault,
                                                            const PushContext& context,
                                                            SyncReport& report);

}  // namespace vorlamen::sync
