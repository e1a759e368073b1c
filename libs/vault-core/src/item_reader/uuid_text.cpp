#include "vault/item_reader/uuid_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "vault/base/ascii.h"

namespace vorlamen::vault {
namespace {

// Each byte's hexadecimal value, or -1: ids are read by the hundred from pages of events.
constexpr std::array<std::int8_t, 256> hex_values = [] {
    std::array<std::int8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(ascii_hex_value(c));
    }
    return values;
}();

// 32 digits (`text` holds 32 characters, or 36 when `hyphenated`), with hyphens exactly after
// the 8th, 12th, 16th and 20th when `hyphenated`.
std::optional<ItemId> parse_digits(std::string_view text, bool hyphenated) noexcept {
    if (hyphenated && (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')) {
        return std::nullopt;
    }
    std::array<std::uint8_t, item_id_bytes> bytes{};
    int invalid = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
            ++at;
        }
        const int high = hex_values[static_cast<unsigned char>(text[at])];
        const int low = hex_values[static_cast<unsigned char>(text[at + 1])];
        invalid |= high | low;
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
        at += 2;
    }
    if (invalid < 0) {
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
