/*
 * Decodes UTF-8 one code point at a time and uses that to strip or detect Unicode white space. The
 * trimming code steps through the text by the length each decode reports, so a bad byte costs one
 * step and can never stall or overrun the walk. No state is kept, and results are views into the
 * caller's text, which must outlive them.
 */
#include "vault/unicode.h"

#include <unicode/uchar.h>

namespace vorlamen::vault {

bool is_white_space(char32_t code_point) noexcept {
    return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
}

CodePoint code_point_at(std::string_view utf8, std::size_t offset) noexcept {
    // A length of 1 lets a caller resume at the very next byte. A real U+FFFD in the text has
    // length 3, so the two can be told apart.
    constexpr CodePoint invalid{0xFFFD, 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[offset + i]); };
    // The offset must be below the size: the subtraction would wrap and the lead byte would be
    // read past the end.
    const std::size_t left = utf8.size() - offset;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return invalid;
    }
    if (left < length) {
        return invalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return invalid;
        }
        // Each continuation byte adds six bits: for C3 A9, 3 << 6 | 0x29 gives 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 0x80), surrogates and values past the
    // Unicode range.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return invalid;
    }
    return {value, length};
}

std::string_view trim(std::string_view utf8) noexcept {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        CodePoint cp = code_point_at(utf8, begin);
        if (!is_white_space(cp.value) || (cp.value == 0xFFFD && cp.length == 1)) {
            break;
        }
        begin += cp.length;
    }
    // Walk forward to find the end of the last non-white-space code point: UTF-8 cannot be
    // decoded backwards reliably when it may be invalid.
    std::size_t end = begin;
    std::size_t at = begin;
    while (at < utf8.size()) {
        CodePoint cp = code_point_at(utf8, at);
        at += cp.length;
        if (!is_white_space(cp.value)) {
            end = at;
        }
    }
    return utf8.substr(begin, end - begin);
}

bool is_blank(std::string_view utf8) noexcept {
    return trim(utf8).empty();
}

}  // namespace vorlamen::vault
