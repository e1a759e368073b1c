#pragma once

// Opening one row of the items table: its box under the local cache key, then the item reader.
// Touches neither the store nor SQLite, so a listing runs it on worker threads.

#include <expected>

#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/sealed_box.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/store/shared_item.h"

namespace vorlamen::vault::store {

// The item of the row with this id and box, sealed for the account `account_id`. Corrupted for a
// box that does not open, a plaintext that is not an item, or an item with another id (plaintext
// and item wiped); Io (not enough memory) when an allocation fails: nothing is thrown.
[[nodiscard]] std::expected<SharedItem, VaultError> open_item_row(KeyView cache_key,
                                                                  const IdBytes& account_id,
                                                                  const ItemId& id,
                                                                  const SealedBox& sealed) noexcept;

}  // namespace vorlamen::vault::store
