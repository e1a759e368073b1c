#pragma once

// The two operations every search comparison of the list rests on: folding a text into a
// wiping buffer, and a substring test over folded bytes.

#include <string_view>

#include "vault/base/secret.h"

namespace vorlamen::command {

// Appends `fold_for_search` of `text` to `out`.
void append_folded(vault::SecretString& out, std::string_view text);

// Whether `word` occurs in `text`, byte for byte; an empty word always does. Linear in the
// text's length: words of up to 16 bytes take a filter on their first and last byte 16
// positions at a time, longer ones glibc's two-way `memmem`.
[[nodiscard]] bool contains_word(std::string_view text, std::string_view word) noexcept;

// The offset of the first occurrence of `word` in `text`, or `std::string_view::npos`.
[[nodiscard]] std::size_t find_word(std::string_view text, std::string_view word) noexcept;

}  // namespace vorlamen::command
