#pragma once

// Trimming and blank tests with an ASCII fast path. Most values neither begin nor end with white
// space, and the Unicode property lookup of a full trim (a walk over the whole text) otherwise
// dominates converting a draft. Results equal those of `trim` and `is_blank`.

#include <string_view>

#include "vault/unicode.h"

namespace vorlamen::vault::draft_detail {

[[nodiscard]] constexpr bool is_ascii_white_space(char32_t c) noexcept {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// A byte below 0x80 is a whole code point, wherever it stands in UTF-8.
[[nodiscard]] constexpr bool is_plain_ascii(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !is_ascii_white_space(byte);
}

[[nodiscard]] inline std::string_view trimmed(std::string_view text) noexcept {
    if (text.empty() || (is_plain_ascii(text.front()) && is_plain_ascii(text.back()))) {
        return text;
    }
    return trim(text);
}

[[nodiscard]] inline bool blank(std::string_view text) noexcept {
    if (text.empty()) {
        return true;
    }
    if (is_plain_ascii(text.front())) {
        return false;
    }
    return is_blank(text);
}

[[nodiscard]] inline bool white_space(char32_t code_point) noexcept {
    return code_point < 0x80 ? is_ascii_white_space(code_point) : is_white_space(code_point);
}

}  // namespace vorlamen::vault::draft_detail
