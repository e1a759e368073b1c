#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vorlamen::vault {

// Plain (non-secret) owned bytes: nonces, ciphertexts, public keys, associated data.
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The UTF-8 bytes of a text, without copying.
inline ByteView as_bytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The inputs joined in order, with no separators and no length fields. Cannot fail.
[[nodiscard]] Bytes concat_bytes(ByteView a, ByteView b);
[[nodiscard]] Bytes concat_bytes(ByteView a, ByteView b, ByteView c);
[[nodiscard]] Bytes concat_bytes(ByteView a, ByteView b, ByteView c, ByteView d);

}  // namespace vorlamen::vault
