#include "crypto_internal.h"

#include <sodium.h>

#include "platform/log.h"

namespace vorlamen::vault::crypto {

bool x25519(std::span<std::uint8_t, 32> out, KeyView secret, PublicKeyView point) noexcept {
    ensure_sodium();
    // libsodium refuses some low-order points outright and reports an all-zero result; both
    // come back as a refusal with `out` zeroed.
    if (crypto_scalarmult_curve25519(out.data(), secret.data(), point.data()) != 0 ||
        sodium_is_zero(out.data(), out.size())) {
        sodium_memzero(out.data(), out.size());
        return false;
    }
    return true;
}

}  // namespace vorlamen::vault::crypto

namespace vorlamen::vault {

PublicKey x25519_public_key(KeyView secret) noexcept {
    ensure_sodium();
    PublicKey public_key{};
    if (crypto_scalarmult_curve25519_base(public_key.data(), secret.data()) != 0) {
        platform::fatal("X25519 public key", "X25519 of the base point failed");
    }
    return public_key;
}

}  // namespace vorlamen::vault
