#include "vault/item_reader/uuid_text.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "vault/base/ascii.h"
#include "vault/base/byte_words.h"

namespace vorlamen::vault {
namespace {

// Eight hexadecimal digits, the first in the lowest byte, as four bytes in the order written.
// A byte that is not a digit sets a bit of `faults`, which the caller checks once for all its
// words: ids are read by the hundred from pages of events, and a flag returned with each word
// would cost more than the reading.
inline std::uint32_t read_eight_digits(std::uint64_t word, std::uint64_t& faults) noexcept {
    const std::uint64_t high = word & each_byte(0x80);
    // Bytes with the high bit set would carry in the range tests; clear it there, the fault kept.
    const std::uint64_t low = word & ~high;
    const std::uint64_t digit = bytes_in_range(low, '0', '9');
    const std::uint64_t letter = bytes_in_range(low | each_byte(0x20), 'a', 'f');
    faults |= high | ((digit | letter) ^ each_byte(0x80));
    // '0'-'9' end in their value, 'a'-'f' and 'A'-'F' in it less nine.
    const std::uint64_t nibbles = (low & each_byte(0x0F)) + (letter >> 7) * 9;
    // Each pair of bytes to one: the first digit is the high half.
    std::uint64_t pairs = ((nibbles & 0x000F'000F'000F'000FULL) << 4) | (nibbles >> 8);
    pairs &= 0x00FF'00FF'00FF'00FFULL;
    pairs = (pairs | (pairs >> 8)) & 0x0000'FFFF'0000'FFFFULL;
    return static_cast<std::uint32_t>(pairs | (pairs >> 16));
}

// 32 digits (`text` holds 32 characters, or 36 when `hyphenated`), with hyphens exactly after
// the 8th, 12th, 16th and 20th when `hyphenated`.
std::optional<ItemId> parse_digits(std::string_view text, bool hyphenated) noexcept {
    if (hyphenated && (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')) {
        return std::nullopt;
    }
    // The digits read as four words of eight, the first digit of each in its lowest byte.
    const char* at = text.data();
    const std::array<std::uint64_t, 4> words =
        hyphenated
            ? std::array{load_little_endian<8>(at),
                         load_little_endian<4>(at + 9) | load_little_endian<4>(at + 14) << 32,
                         load_little_endian<4>(at + 19) | load_little_endian<4>(at + 24) << 32,
                         load_little_endian<8>(at + 28)}
            : std::array{load_little_endian<8>(at), load_little_endian<8>(at + 8),
                         load_little_endian<8>(at + 16), load_little_endian<8>(at + 24)};
    std::uint64_t faults = 0;
    const std::uint64_t first = read_eight_digits(words[0], faults);
    const std::uint64_t second = read_eight_digits(words[1], faults);
    const std::uint64_t third = read_eight_digits(words[2], faults);
    const std::uint64_t fourth = read_eight_digits(words[3], faults);
    if (faults != 0) {
        return std::nullopt;
    }
    std::array<std::uint64_t, 2> halves{first | second << 32, third | fourth << 32};
    if constexpr (std::endian::native == std::endian::big) {
        halves = {std::byteswap(halves[0]), std::byteswap(halves[1])};
    }
    return ItemId(std::bit_cast<std::array<std::uint8_t, item_id_bytes>>(halves));
}

}  // namespace

std::optional<ItemId> parse_uuid_text(std::string_view text) noexcept {
    constexpr std::string_view urn_prefix = "urn:uuid:";
    switch (text.size()) {
        case 32:
            return parse_digits(text, false);
        case 36:
            return parse_digits(text, true);
        case 38:
            if (text.front() != '{' || text.back() != '}') {
                return std::nullopt;
            }
            return parse_digits(text.substr(1, 36), true);
        case 45:
            if (!equals_ignoring_ascii_case(text.substr(0, urn_prefix.size()), urn_prefix)) {
                return std::nullopt;
            }
            return parse_digits(text.substr(urn_prefix.size()), true);
        default:
            return std::nullopt;
    }
}

}  // namespace vorlamen::vault
