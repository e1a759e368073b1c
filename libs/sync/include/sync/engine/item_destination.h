#pragma once

// Where an item the server has not seen yet goes, and the checks that guard moving an item the
// server has. Every call reads the open vault while the caller holds its mutex.

#include <cstdint>
#include <expected>
#include <optional>

#include "sync/client/client_error.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// Api {409, "stale_circles"}: this device's circles are behind the server's; a sync brings them
// up to date.
[[nodiscard]] ClientError stale_circles_error();
// Api {403, "forbidden"}.
[[nodiscard]] ClientError forbidden_error();

// Records the space a new item is created in (none: the personal vault; the last call wins).
// Api {409, "move_required"} once the server has the item, nothing written; Vault for a store
// failure.
[[nodiscard]] std::expected<void, ClientError> set_new_item_space(
    vault::VaultStore& store, const vault::ItemId& item_id,
    const std::optional<vault::IdBytes>& space_id);

// True when a sync must run before the item moves: a pending content, trash or restore change,
// no server copy, or a server copy waiting for a re-key. Vault for a store failure.
[[nodiscard]] std::expected<bool, ClientError> item_needs_sync_before_move(
    vault::VaultStore& store, const vault::ItemId& item_id);

// Succeeds when `skip` is set, or when the key ring's everyone group of `space_id` and the one the
// server's details name (`details_everyone_epoch`, its key epoch, or none) are both absent or at
// the same key epoch; `stale_circles_error` otherwise. The key ring's own failures are returned.
[[nodiscard]] std::expected<void, ClientError> check_circles_current(
    vault::VaultStore& store, const vault::IdBytes& space_id,
    std::optional<std::uint64_t> details_everyone_epoch, bool skip);

}  // namespace vorlamen::sync
