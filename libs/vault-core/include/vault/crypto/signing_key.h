#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vault/base/secret.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault {

inline constexpr std::size_t signing_seed_bytes = 32;
// libsodium's Ed25519 secret key: the seed, then the public key.
inline constexpr std::size_t signing_secret_bytes = 64;
inline constexpr std::size_t signature_bytes = 64;

using Signature = std::array<std::uint8_t, signature_bytes>;

// An Ed25519 signing key (RFC 8032) kept as seed and public key, so signing does not derive the
// public key again. Wiped when dropped; a moved-from key is empty and must not be used.
class SigningKey {
  public:
    // The key pair of `seed` (SHA-512 of the seed, lower half clamped, times the base point).
    [[nodiscard]] static SigningKey from_seed(
        std::span<const std::uint8_t, signing_seed_bytes> seed);

    [[nodiscard]] std::span<const std::uint8_t, signing_seed_bytes> seed() const noexcept {
        return std::span<const std::uint8_t, signing_seed_bytes>(secret_.data(),
                                                                 signing_seed_bytes);
    }
    [[nodiscard]] PublicKey public_key() const noexcept;
    // The 64 bytes libsodium signs with.
    [[nodiscard]] std::span<const std::uint8_t, signing_secret_bytes> secret_key() const noexcept {
        return std::span<const std::uint8_t, signing_secret_bytes>(secret_.data(),
                                                                   signing_secret_bytes);
    }

  private:
    explicit SigningKey(SecretBytes secret) noexcept : secret_(std::move(secret)) {}
    SecretBytes secret_;
};

}  // namespace vorlamen::vault
