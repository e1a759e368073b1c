#include "command/list_math/letter_pairs.h"

#include <array>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

namespace {

// Each byte as the pairs read it: 0 for one that makes the text unusable, 1 for one left out,
// else the lower-cased letter or digit.
constexpr std::array<char, 256> pair_bytes = [] {
    std::array<char, 256> table{};
    for (int b = 1; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        table[static_cast<std::size_t>(b)] =
            vault::is_ascii_alpha(c) || vault::is_ascii_digit(c) ? vault::ascii_lower(c) : char{1};
    }
    return table;
}();

constexpr std::uint64_t pair_bit(char first, char second) noexcept {
    const auto pair = static_cast<std::uint32_t>(static_cast<unsigned char>(first)) << 8U |
                      static_cast<unsigned char>(second);
    return std::uint64_t{1} << ((pair * 0x9E37'79B1U) >> 26U);
}

// The pairs of `text` added to `pairs`; false when the text is unusable.
bool add_pairs(std::string_view text, std::uint64_t& pairs) noexcept {
    char previous = 0;
    for (const char byte : text) {
        const char c = pair_bytes[static_cast<unsigned char>(byte)];
        if (c == 0) {
            return false;
        }
        if (c == 1) {
            continue;
        }
        if (previous != 0) {
            pairs |= pair_bit(previous, c);
        }
        previous = c;
    }
    return true;
}

}  // namespace

std::uint64_t letter_pairs(std::string_view text) noexcept {
    std::uint64_t pairs = 0;
    return add_pairs(text, pairs) ? pairs : any_letter_pairs;
}

std::uint64_t letter_pairs(std::span<const std::string_view> texts) noexcept {
    std::uint64_t pairs = 0;
    for (const std::string_view text : texts) {
        if (!add_pairs(text, pairs)) {
            return any_letter_pairs;
        }
    }
    return pairs;
}

std::uint64_t needle_pairs(std::string_view needle) noexcept {
    std::uint64_t pairs = 0;
    return add_pairs(needle, pairs) ? pairs : 0;
}

std::uint32_t name_key(std::string_view name) noexcept {
    // FNV-1a over the lower-cased bytes.
    std::uint32_t hash = 0x811C'9DC5U;
    for (const char c : vault::trim(name)) {
        hash = (hash ^ static_cast<unsigned char>(vault::ascii_lower(c))) * 0x0100'0193U;
    }
    return hash == 0 ? 1 : hash;
}

}  // namespace vorlamen::command
