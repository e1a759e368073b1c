#pragma once

// Shared by the crypto area's sources (and its tests): key length checks, and X25519 with its
// all-zero check. libsodium starts through the base's ensure_sodium.

#include <cstdint>
#include <expected>
#include <span>

#include "vault/base/sealed_box.h"
#include "vault/base/secret.h"
#include "vault/base/sodium_init.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault::crypto {

// A 32-byte secret as a key; Corrupted for any other length.
[[nodiscard]] inline std::expected<KeyView, VaultError> key_of(const SecretBytes& key) noexcept {
    if (key.size() != key_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return KeyView(key.data(), key_bytes);
}

// X25519(secret, point) into `out`. False when the result is all zeros (a low-order point); `out`
// is then zero.
[[nodiscard]] bool x25519(std::span<std::uint8_t, 32> out, KeyView secret,
                          PublicKeyView point) noexcept;

}  // namespace vorlamen::vault::crypto
