#pragma once

// HKDF-SHA-256 (RFC 5869) over libsodium's HMAC-SHA-256. The inputs are given in parts and fed to
// HMAC in order, so labelled inputs (HPKE) need no scratch copy of secrets.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "vault/base/bytes.h"

namespace vorlamen::vault::crypto {

inline constexpr std::size_t hkdf_prk_bytes = 32;
inline constexpr std::size_t hkdf_max_output_bytes = 255 * 32;

using Prk = std::span<std::uint8_t, hkdf_prk_bytes>;
using PrkView = std::span<const std::uint8_t, hkdf_prk_bytes>;

// PRK = HMAC(salt, ikm parts joined); an empty salt acts as 32 zero bytes.
void hkdf_extract(Prk prk, ByteView salt, std::initializer_list<ByteView> ikm) noexcept;

// HKDF-Expand under one PRK, keyed once for any number of outputs. Wipes its state when dropped.
class HkdfExpander {
  public:
    explicit HkdfExpander(PrkView prk) noexcept;
    HkdfExpander(const HkdfExpander&) = delete;
    HkdfExpander& operator=(const HkdfExpander&) = delete;
    ~HkdfExpander();

    // out.size() bytes (at most 8160) of HKDF-Expand(prk, info parts joined).
    void expand(std::span<std::uint8_t> out, std::initializer_list<ByteView> info) const noexcept;

  private:
    crypto_auth_hmacsha256_state keyed_;
};

inline void hkdf_expand(std::span<std::uint8_t> out, PrkView prk,
                        std::initializer_list<ByteView> info) noexcept {
    HkdfExpander(prk).expand(out, info);
}

}  // namespace vorlamen::vault::crypto
