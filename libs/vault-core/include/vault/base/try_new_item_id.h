#pragma once

#include <expected>

#include "platform/random_bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

// A new random id as `new_item_id` makes it, or Random when the generator fails: an item must
// never be saved under a predictable id, and a caller that can refuse (copying an item) carries on.
[[nodiscard]] std::expected<ItemId, VaultError> try_new_item_id(
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
