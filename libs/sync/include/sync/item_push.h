#pragma once

// The push of one pending item change. Each call takes the vault's lock only around local work,
// never across a request.

#include <expected>

#include "sync/client_error.h"
#include "sync/record_push.h"
#include "sync/shared_vault.h"
#include "vault/store/pending.h"

namespace vorlamen::sync {

// Pushes a pending "trash" (DELETE v1/items/<id>) or "restore" (POST v1/items/<id>/restore with
// {}) change. Nothing is sent, and the change stays pending, while the item has no server copy
// (its content goes first). True once the server's answer passed its checks and was stored as the
// server copy (applied only when the old copy was applied at the same version) and the change was
// removed at the generation sent. A 404 removes the change whatever its generation and gives false.
// Errors: the request's own, InvalidResponse for an answer that fails its checks, Vault for store
// failures.
[[nodiscard]] std::expected<bool, ClientError> push_trash_or_restore(
    SharedVault& vault, const PushContext& context, const vault::PendingEntry& change);

}  // namespace vorlamen::sync
