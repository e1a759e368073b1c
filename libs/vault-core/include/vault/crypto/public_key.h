#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vault/base/sealed_box.h"

namespace vorlamen::vault {

// X25519 and Ed25519 public keys are 32 bytes.
inline constexpr std::size_t public_key_bytes = 32;
using PublicKey = std::array<std::uint8_t, public_key_bytes>;
using PublicKeyView = std::span<const std::uint8_t, public_key_bytes>;

// The X25519 public key of a 32-byte secret (RFC 7748: the clamped secret times the base point).
// Cannot fail; the store compares it with an account's published encryption key.
[[nodiscard]] PublicKey x25519_public_key(KeyView secret) noexcept;

}  // namespace vorlamen::vault
