/*
 * Derives an Ed25519 key pair from a seed with libsodium, keeps only the secret half, and reads
 * the public key back out of it.
 */
#include "vault/crypto/signing_key.h"

#include <sodium.h>

#include <algorithm>

#include "crypto_internal.h"
#include "platform/log.h"

namespace vorlamen::vault {

SigningKey SigningKey::from_seed(std::span<const std::uint8_t, signing_seed_bytes> seed) {
    ensure_sodium();
    SecretBytes secret(signing_secret_bytes);
    PublicKey public_key{};
    if (crypto_sign_seed_keypair(public_key.data(), secret.data(), seed.data()) != 0) {
        platform::fatal("signing key", "Ed25519 key generation failed");
    }
    return SigningKey(std::move(secret));
}

PublicKey SigningKey::public_key() const noexcept {
    PublicKey public_key{};
    // A libsodium Ed25519 secret key is the seed followed by the public key, so the copy starts
    // right after the seed.
    std::copy_n(secret_.data() + signing_seed_bytes, public_key_bytes, public_key.begin());
    return public_key;
}

}  // namespace vorlamen::vault
