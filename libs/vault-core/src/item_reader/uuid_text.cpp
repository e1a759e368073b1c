#include "vault/item_reader/uuid_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "vault/base/ascii.h"

namespace vorlamen::vault {
namespace {

// 32 digits, with hyphens exactly after the 8th, 12th, 16th and 20th when `hyphenated`.
std::optional<ItemId> parse_digits(std::string_view text, bool hyphenated) noexcept {
    std::array<std::uint8_t, item_id_bytes> bytes{};
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = ascii_hex_value(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        bytes[digit / 2] = static_cast<std::uint8_t>((bytes[digit / 2] << 4) | value);
        ++digit;
    }
    if (digit != 32) {
        return std::nullopt;
    }
    return ItemId(bytes);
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
