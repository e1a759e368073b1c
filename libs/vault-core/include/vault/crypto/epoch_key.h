#pragma once

#include <cstdint>
#include <expected>

#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

// A 32-byte key and its epoch: an item key, or the X25519 secret of a group or a space. The key
// bytes are wiped when dropped. Operations given a key that is not 32 bytes fail with Corrupted.
struct EpochKey {
    SecretBytes key;
    std::uint64_t epoch = 0;
};

// A new item key: 32 bytes from `random` with `epoch` (1 for a new item, the old epoch plus one
// for a rekey). Random when the generator fails.
[[nodiscard]] std::expected<EpochKey, VaultError> new_item_key(
    std::uint64_t epoch, platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
