#include "vault/base/unicode.h"

#include <sodium.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <span>

#include "vault/base/ascii.h"

namespace vorlamen::vault {

namespace {

// The ASCII members of White_Space: tab to carriage return, and space.
constexpr bool is_ascii_white_space(char32_t c) noexcept {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// A byte below 0x80 is a whole code point wherever it stands, even in invalid UTF-8, since it is
// never a continuation byte. One that is not white space therefore ends any trim at its side.
constexpr bool is_plain_ascii(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !is_ascii_white_space(byte);
}

}  // namespace

bool is_white_space(char32_t code_point) noexcept {
    if (code_point < 0x80) {
        return is_ascii_white_space(code_point);
    }
    return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
}

bool is_alphanumeric(char32_t code_point) noexcept {
    if (code_point < 0x80) {
        const char32_t lower = code_point | 0x20;
        return (lower >= 'a' && lower <= 'z') || (code_point >= '0' && code_point <= '9');
    }
    const auto c = static_cast<UChar32>(code_point);
    constexpr std::uint32_t numbers = U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK;
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0 || (U_GET_GC_MASK(c) & numbers) != 0;
}

CodePoint code_point_at(std::string_view utf8, std::size_t offset) noexcept {
    constexpr CodePoint invalid{0xFFFD, 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[offset + i]); };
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
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return invalid;
    }
    return {value, length};
}

std::string_view trim(std::string_view utf8) noexcept {
    // Most texts neither begin nor end with white space; they skip the walk over the whole text.
    if (utf8.empty() || (is_plain_ascii(utf8.front()) && is_plain_ascii(utf8.back()))) {
        return utf8;
    }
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
    if (!utf8.empty() && (is_plain_ascii(utf8.front()) || is_plain_ascii(utf8.back()))) {
        return false;
    }
    return trim(utf8).empty();
}

namespace {

// UTF-16 text for ICU: short texts stay on the stack, longer ones in a secret block. Wiped when
// it goes, since it holds password text.
class Utf16Buffer {
  public:
    explicit Utf16Buffer(std::size_t capacity) { reserve(capacity); }
    Utf16Buffer(const Utf16Buffer&) = delete;
    Utf16Buffer& operator=(const Utf16Buffer&) = delete;
    ~Utf16Buffer() { sodium_memzero(inline_, sizeof inline_); }

    void reserve(std::size_t capacity) {
        if (capacity > capacity_) {
            heap_.resize(capacity * sizeof(UChar));
            data_ = reinterpret_cast<UChar*>(heap_.data());
            capacity_ = capacity;
        }
    }
    UChar* data() noexcept { return data_; }
    const UChar* data() const noexcept { return data_; }
    std::size_t capacity() const noexcept { return capacity_; }

  private:
    UChar inline_[128];  // written before it is read; no need to clear it first
    SecretBytes heap_;   // UChar-aligned: the allocator's blocks are max-aligned
    UChar* data_ = inline_;
    std::size_t capacity_ = std::size(inline_);
};

// UTF-8 to UTF-16 with each invalid byte as U+FFFD; the length written.
std::size_t to_utf16(std::string_view utf8, Utf16Buffer& out) {
    // Every UTF-8 byte gives at most one UTF-16 unit.
    out.reserve(utf8.size());
    UChar* data = out.data();
    std::size_t length = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            data[length++] = byte;
            ++at;
            continue;
        }
        const CodePoint cp = code_point_at(utf8, at);
        at += cp.length;
        U16_APPEND_UNSAFE(data, length, static_cast<UChar32>(cp.value));
    }
    return length;
}

SecretString to_utf8(const UChar* text, std::size_t length) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        bytes += U8_LENGTH(c);
    }
    SecretString out;
    out.resize(bytes);
    auto* data = reinterpret_cast<std::uint8_t*>(out.data());
    std::size_t at = 0;
    for (std::size_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        U8_APPEND_UNSAFE(data, at, c);
    }
    return out;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

SecretString map_case(std::string_view utf8, CaseMapping mapping) {
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 3)) {
        throw std::bad_alloc();  // beyond what ICU can address in one call
    }
    Utf16Buffer source(utf8.size());
    const std::size_t length = to_utf16(utf8, source);
    // Full mappings grow a text by at most a factor of three; one retry covers any other answer.
    Utf16Buffer mapped(length + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written = mapping(mapped.data(), static_cast<int32_t>(mapped.capacity()),
                                        source.data(), static_cast<int32_t>(length), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            mapped.reserve(static_cast<std::size_t>(written));
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        return to_utf8(mapped.data(), static_cast<std::size_t>(written));
    }
    // ICU fails only on bad arguments or memory; the text itself never makes it fail.
    throw std::bad_alloc();
}

// The root locale maps each ASCII letter to its partner and leaves every other ASCII byte, so an
// all-ASCII text needs no trip through UTF-16.
SecretString map_ascii_case(std::string_view ascii, char (*mapping)(char) noexcept) {
    SecretString out(ascii);
    for (char& c : std::span(out.data(), out.size())) {
        c = mapping(c);
    }
    return out;
}

}  // namespace

SecretString to_lower_case(std::string_view utf8) {
    if (is_ascii(utf8)) {
        return map_ascii_case(utf8, ascii_lower);
    }
    return map_case(utf8, u_strToLower);
}

SecretString to_upper_case(std::string_view utf8) {
    if (is_ascii(utf8)) {
        return map_ascii_case(utf8, ascii_upper);
    }
    return map_case(utf8, u_strToUpper);
}

void append_lower_case(std::string_view utf8, SecretString& out) {
    if (!is_ascii(utf8)) {
        out.append(map_case(utf8, u_strToLower).view());
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + utf8.size());
    std::ranges::transform(utf8, out.data() + at, ascii_lower);
}

}  // namespace vorlamen::vault
