/*
 * Draws a fresh 32-byte key from the given random source and pairs it with the epoch; a failed
 * draw returns Random.
 */
#include "vault/crypto/epoch_key.h"

namespace vorlamen::vault {

std::expected<EpochKey, VaultError> new_item_key(std::uint64_t epoch,
                                                 platform::RandomSource& random) {
    SecretBytes key(32);
    if (!platform::random_bytes(key.span(), random)) {
        return std::unexpected(VaultError(VaultErrorKind::Random));
    }
    return EpochKey{std::move(key), epoch};
}

}  // namespace vorlamen::vault
