#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

inline constexpr std::size_t key_bytes = 32;
inline constexpr std::size_t nonce_bytes = 24;
inline constexpr std::size_t tag_bytes = 16;
// Item bodies are padded with spaces to a multiple of this, and to at least this.
inline constexpr std::size_t padding_block_bytes = 512;
// XChaCha20-Poly1305's limit: plaintexts of this length or longer cannot be sealed.
inline constexpr std::uint64_t max_plaintext_bytes = (std::uint64_t{1} << 38) - 64;

using KeyView = std::span<const std::uint8_t, key_bytes>;

// One XChaCha20-Poly1305 encryption: a random nonce, and the ciphertext with its 16-byte tag
// (always plaintext length + 16). No version byte: the label in the associated data carries it.
struct SealedBox {
    std::array<std::uint8_t, nonce_bytes> nonce{};
    Bytes ciphertext;

    // The blob form: the nonce, then the ciphertext.
    [[nodiscard]] Bytes to_blob() const;
    friend bool operator==(const SealedBox&, const SealedBox&) = default;
};

// Seals `plaintext` under `key` and `associated_data` with a fresh nonce from `random`.
// Fails with Random when the generator fails, Corrupted when the plaintext is too long for the
// cipher. No copy of the plaintext is made.
[[nodiscard]] std::expected<SealedBox, VaultError> seal_with_random_nonce(
    KeyView key, ByteView associated_data, ByteView plaintext,
    platform::RandomSource& random = platform::system_random());

// Opens `box`. Fails with Corrupted for a ciphertext shorter than the tag and for any wrong key,
// nonce, associated data or byte, never saying which; no partial plaintext survives.
[[nodiscard]] std::expected<SecretBytes, VaultError> open_sealed(KeyView key,
                                                                 ByteView associated_data,
                                                                 const SealedBox& box);

// Pads `plaintext` with spaces to max(1, ceil(n / 512)) * 512 bytes, seals it and returns the blob
// (nonce, then ciphertext): 40 bytes longer than the padded length. Errors as
// seal_with_random_nonce.
[[nodiscard]] std::expected<Bytes, VaultError> seal_padded(
    KeyView key, ByteView associated_data, ByteView plaintext,
    platform::RandomSource& random = platform::system_random());

// Splits a blob into nonce (the first 24 bytes) and ciphertext (the rest, possibly empty).
// A blob shorter than 24 bytes is Corrupted.
[[nodiscard]] std::expected<SealedBox, VaultError> split_sealed(ByteView blob);

}  // namespace vorlamen::vault
