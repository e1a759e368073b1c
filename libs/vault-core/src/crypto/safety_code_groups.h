#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vorlamen::vault::crypto {

inline constexpr std::size_t safety_code_digest_bytes = 30;

// Six groups of 5 digest bytes, each read as a 40-bit big-endian number modulo 100000 and written
// as exactly five digits: 30 digits.
[[nodiscard]] std::string safety_code_groups(
    std::span<const std::uint8_t, safety_code_digest_bytes> digest);

}  // namespace vorlamen::vault::crypto
