#pragma once

// Byte-level helpers shared by the URL parser, the host parser and the form codec.

#include <cstdint>
#include <string>
#include <string_view>

#include "vault/base/ascii.h"
#include "vault/base/secret.h"

namespace vorlamen::vault::url_detail {

// The URL Standard's percent-encode sets, each a superset of the one before (except the two
// query sets, which both contain the C0 control set). Every byte >= 0x80 is in every set, so
// percent-encoding UTF-8 bytes one by one equals UTF-8 percent-encoding their code points.
enum class EncodeSet : std::uint8_t {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
    FormUrlencoded,
};

[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set) noexcept;

// Appends `bytes` to `out`, each byte of `set` as "%XX" (upper-case hex).
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);
void percent_encode_byte_append(std::string& out, unsigned char byte, EncodeSet set);

// Percent-decoding of bytes: "%" and two hex digits give one byte, any other "%" stays.
[[nodiscard]] std::string percent_decode(std::string_view bytes);

// True when `bytes` is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// `bytes` decoded as UTF-8 and encoded again: every ill-formed sequence becomes U+FFFD
// (EF BF BD), replacing maximal subparts as the Encoding Standard's UTF-8 decoder does.
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);
// The same, appended to `out`.
void append_valid_utf8(SecretString& out, std::string_view bytes);

using vault::ascii_lower;
using vault::is_ascii_alpha;
using vault::is_ascii_digit;
using vault::is_ascii_hex_digit;
// Callers check is_ascii_hex_digit first.
inline int hex_value(int c) noexcept {
    return ascii_hex_value(c);
}

}  // namespace vorlamen::vault::url_detail
