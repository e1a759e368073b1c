#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Reading text eight bytes at a time: a word loaded from the text, and tests that look at all of
// its bytes at once. The first byte of the text is the word's lowest.
namespace vorlamen::vault {

// `byte` in each of the eight bytes of a word.
constexpr std::uint64_t each_byte(std::uint8_t byte) noexcept {
    return 0x0101'0101'0101'0101ULL * byte;
}

// The high bit of each byte of `word` whose value lies in [low, high], the other bits clear.
// Every byte of `word` must be below 0x80 (so no sum carries into the next byte), as must `high`.
constexpr std::uint64_t bytes_in_range(std::uint64_t word, std::uint8_t low,
                                       std::uint8_t high) noexcept {
    const std::uint64_t from_low = word + each_byte(static_cast<std::uint8_t>(0x80 - low));
    const std::uint64_t past_high = word + each_byte(static_cast<std::uint8_t>(0x7F - high));
    return from_low & ~past_high & each_byte(0x80);
}

// The high bit of each byte of `word`, whatever its value, that is not a decimal digit.
constexpr std::uint64_t bytes_not_digits(std::uint64_t word) noexcept {
    const std::uint64_t high = word & each_byte(0x80);
    return high | (bytes_in_range(word & ~high, '0', '9') ^ each_byte(0x80));
}

// The `size` bytes (4 or 8) at `at` as a little-endian number.
template <std::size_t size>
requires(size == 4 || size == 8) std::uint64_t load_little_endian(const char* at)
noexcept {
    std::conditional_t<size == 8, std::uint64_t, std::uint32_t> value = 0;
    std::memcpy(&value, at, size);
    if constexpr (std::endian::native == std::endian::big) {
        value = std::byteswap(value);
    }
    return value;
}

}  // namespace vorlamen::vault
