#pragma once

#include <cstddef>
#include <string_view>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// Unicode's White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point) noexcept;

// A letter or digit of any script: Unicode's Alphabetic property, or General Category Nd, Nl or
// No (so "²" and "½" count, as do the marks Alphabetic includes).
[[nodiscard]] bool is_alphanumeric(char32_t code_point) noexcept;

// One decoded code point of UTF-8 text. Invalid or truncated sequences read as U+FFFD covering
// one byte, so a walk always advances.
struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken, 1 to 4
};
[[nodiscard]] CodePoint code_point_at(std::string_view utf8, std::size_t offset) noexcept;

// `utf8` without White_Space code points at either end.
[[nodiscard]] std::string_view trim(std::string_view utf8) noexcept;
// Empty after trimming.
[[nodiscard]] bool is_blank(std::string_view utf8) noexcept;

// Full Unicode case mappings of the root locale (ICU's u_strToLower and u_strToUpper), so one
// character may become several ("\u0130" lowers to "i\u0307", "\u00DF" uppers to "SS"). Invalid
// UTF-8 reads as U+FFFD per byte, as in `code_point_at`. The result is a secret text because
// passwords go through it; every intermediate buffer is wiped.
[[nodiscard]] SecretString to_lower_case(std::string_view utf8);
[[nodiscard]] SecretString to_upper_case(std::string_view utf8);
// Appends `to_lower_case(utf8)` to `out`; ASCII text is lowered in place at the end of `out`.
void append_lower_case(std::string_view utf8, SecretString& out);

}  // namespace vorlamen::vault
