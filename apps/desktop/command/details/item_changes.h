#pragma once

// The store operations behind the details view's item actions.

#include <cstdint>
#include <expected>

#include "platform/random_bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command::details {

// Saves a copy of item `id` under a new random id: out of the archive, changed at the later of
// `now_ms` and one after the source's change time (the largest time stays), everything else,
// creation time and favourite mark included, as the source has it. Fails with the read's or the
// save's error, or Random when no id can be drawn; then nothing is saved. The caller holds the
// vault lock.
[[nodiscard]] std::expected<vault::ItemId, vault::VaultError> copy_item(
    vault::VaultStore& store, const vault::ItemId& id, std::int64_t now_ms,
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::command::details
