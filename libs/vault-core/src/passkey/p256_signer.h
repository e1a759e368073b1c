#pragma once

// ECDSA P-256 for passkey assertions: reading the stored key and deterministic signing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::vault::passkey_detail {

inline constexpr std::size_t p256_scalar_bytes = 32;
inline constexpr std::size_t sha256_bytes = 32;

// The private scalar (32 bytes, big-endian) of an unencrypted PKCS#8 PrivateKeyInfo that holds
// an EC key on prime256v1, is consumed to its last byte and whose scalar lies in 1 to n-1.
// Nothing otherwise. Every copy of the scalar made on the way is wiped.
[[nodiscard]] std::optional<SecretBytes> read_p256_private_key(ByteView pkcs8);

struct P256Signature {
    std::array<std::uint8_t, p256_scalar_bytes> r{};
    std::array<std::uint8_t, p256_scalar_bytes> s{};
};

// ECDSA over `digest` (a SHA-256 value) with the nonce of RFC 6979 (HMAC-SHA-256), through
// libgcrypt. `scalar` must come from read_p256_private_key. Nothing when libgcrypt fails.
[[nodiscard]] std::optional<P256Signature> sign_p256_digest(
    const SecretBytes& scalar, std::span<const std::uint8_t, sha256_bytes> digest);

// ASN.1 DER SEQUENCE { INTEGER r, INTEGER s }. Nothing only when libcrypto fails.
[[nodiscard]] std::optional<Bytes> der_signature(const P256Signature& signature);

}  // namespace vorlamen::vault::passkey_detail
