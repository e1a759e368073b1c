#pragma once

// Caret offsets between the line edit (UTF-16 units) and the typing rules (UTF-8 bytes), both
// taken at code point boundaries, so a caret beside a character outside the BMP never splits it.

#include <QString>

#include <cstddef>
#include <string_view>

namespace vorlamen::command::form {

// The UTF-8 byte length of `text`'s first `position` UTF-16 units (a position inside a
// surrogate pair counts neither half; one past the end counts all).
[[nodiscard]] std::size_t utf8_caret(const QString& text, qsizetype position);

// The UTF-16 position of byte `offset` of `utf8` (moved back to the start of its code point).
[[nodiscard]] qsizetype utf16_caret(std::string_view utf8, std::size_t offset);

}  // namespace vorlamen::command::form
