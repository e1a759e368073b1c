/*
 * Percent-encodes and decodes bytes, and checks or repairs UTF-8. A table built at compile time
 * holds, for each ASCII byte, the encode sets it belongs to, and both encoders ask it through
 * in_encode_set. The three UTF-8 functions share one walker and differ in the callbacks they hand
 * it: one stops at the first error, the other two write a replacement and go on. Nothing is kept
 * between calls.
 */
#include "url_text.h"

#include <array>

namespace vorlamen::vault::url_detail {
namespace {

// A byte's sets are packed into eight bits: the eighth enumerator, FormUrlencoded, takes 0x80, and
// a ninth would no longer fit.
constexpr std::uint8_t bit(EncodeSet set) {
    return static_cast<std::uint8_t>(1u << static_cast<int>(set));
}

// One bit per set for each ASCII byte; bytes >= 0x80 are in every set.
constexpr std::array<std::uint8_t, 128> make_encode_table() {
    std::array<std::uint8_t, 128> table{};
    auto add = [&table](std::string_view chars, std::uint8_t bits) {
        for (char c : chars) {
            table[static_cast<unsigned char>(c)] |= bits;
        }
    };
    constexpr std::uint8_t all = 0xFF;
    for (int c = 0; c < 0x20; ++c) {
        table[c] = all;
    }
    table[0x7F] = all;

    // Each of these values is a set together with the sets that contain it, so a character is
    // added at the smallest set that has it. Fragment and Query need separate values because
    // neither contains the other: "`" is escaped in a fragment but not in a query, "#" the other
    // way round.
    const std::uint8_t fragment_up = bit(EncodeSet::Fragment) | bit(EncodeSet::Path) |
                                     bit(EncodeSet::Userinfo) | bit(EncodeSet::Component) |
                                     bit(EncodeSet::FormUrlencoded);
    const std::uint8_t query_up = bit(EncodeSet::Query) | bit(EncodeSet::SpecialQuery) |
                                  bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) |
                                  bit(EncodeSet::Component) | bit(EncodeSet::FormUrlencoded);
    const std::uint8_t path_up = bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) |
                                 bit(EncodeSet::Component) | bit(EncodeSet::FormUrlencoded);
    const std::uint8_t userinfo_up =
        bit(EncodeSet::Userinfo) | bit(EncodeSet::Component) | bit(EncodeSet::FormUrlencoded);
    const std::uint8_t component_up = bit(EncodeSet::Component) | bit(EncodeSet::FormUrlencoded);

    add(" \"<>", fragment_up | query_up);
    add("`", fragment_up);
    add("#", query_up);
    add("'", bit(EncodeSet::SpecialQuery) | bit(EncodeSet::FormUrlencoded));
    add("?`{}", path_up);
    add("/:;=@[\\]^|", userinfo_up);
    // "%" enters only here, so the sets up to Userinfo leave an existing "%41" alone, while
    // Component turns it into "%2541".
    add("$%&+,", component_up);
    add("!'()~", bit(EncodeSet::FormUrlencoded));
    return table;
}

constexpr std::array<std::uint8_t, 128> encode_table = make_encode_table();
constexpr char upper_hex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
    // The range test must come first: the table has no entry for bytes from 0x80 up.
    return byte >= 0x80 || (encode_table[byte] & bit(set)) != 0;
}

// A space becomes "%20" in every set but C0Control, FormUrlencoded included; "+" is not written
// for it here.
void percent_encode_byte_append(std::string& out, unsigned char byte, EncodeSet set) {
    if (in_encode_set(byte, set)) {
        out += '%';
        out += upper_hex[byte >> 4];
        out += upper_hex[byte & 0xF];
    } else {
        out += static_cast<char>(byte);
    }
}

// `bytes` must not point into `out`, whose buffer may move as it grows. With "a b" and Path, the
// escape at index 1 first copies "a", then writes "%20" and sets run to 2; the last append copies
// "b".
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
    // Runs that need no escape are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (in_encode_set(byte, set)) {
            out.append(bytes.data() + run, i - run);
            percent_encode_byte_append(out, byte, set);
            run = i + 1;
        }
    }
    out.append(bytes.data() + run, bytes.size() - run);
}

std::string percent_decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A "%" needs two more bytes after it, so "%4" at the end stays as it is.
        if (bytes[i] == '%' && i + 2 < bytes.size() && is_ascii_hex_digit(bytes[i + 1]) &&
            is_ascii_hex_digit(bytes[i + 2])) {
            out += static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2]));
            // Skipping the digits keeps decoding to a single pass: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

namespace {

// Walks `bytes` with the Encoding Standard's UTF-8 decoder, calling `valid(begin, end)` for each
// well-formed sequence and `bad()` for each U+FFFD it would produce. Stops early when a callback
// returns false.
template <typename Valid, typename Bad>
void walk_utf8(std::string_view bytes, Valid valid, Bad bad) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        std::size_t needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (b < 0x80) {
            if (!valid(i, i + 1)) {
                return;
            }
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only start overlong forms, so they fall through to the error branch
        // with stray continuation bytes and 0xF5 and above.
        if (b >= 0xC2 && b <= 0xDF) {
            needed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            needed = 2;
            // The narrowed bounds shut out overlong forms after 0xE0 and surrogates after 0xED.
            lower = b == 0xE0 ? 0xA0 : 0x80;
            upper = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            needed = 3;
            // Here they shut out overlong forms after 0xF0 and code points above U+10FFFF after
            // 0xF4.
            lower = b == 0xF0 ? 0x90 : 0x80;
            upper = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            if (!bad()) {
                return;
            }
            ++i;
            continue;
        }
        // The first continuation byte has the narrowed range; the rest the usual one. A byte
        // out of range ends the sequence with one U+FFFD and is read again on its own.
        std::size_t j = i + 1;
        std::size_t seen = 0;
        while (seen < needed && j < n && p[j] >= lower && p[j] <= upper) {
            lower = 0x80;
            upper = 0xBF;
            ++seen;
            ++j;
        }
        if (seen == needed) {
            if (!valid(i, j)) {
                return;
            }
        } else if (!bad()) {
            return;
        }
        // j is at least i + 1, so the walk always advances. For E2 82 41 it stops at 41 after one
        // bad(), and 41 is then read as a character of its own.
        i = j;
    }
}

}  // namespace

// Empty input is valid, since neither callback runs.
bool is_valid_utf8(std::string_view bytes) noexcept {
    bool ok = true;
    walk_utf8(
        bytes, [](std::size_t, std::size_t) { return true; },
        [&ok] {
            ok = false;
            return false;
        });
    return ok;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    // A lone bad byte grows from one byte to three, so the spare 8 bytes cover four of them before
    // the string has to grow.
    out.reserve(bytes.size() + 8);
    walk_utf8(
        bytes,
        [&](std::size_t begin, std::size_t end) {
            out.append(bytes.substr(begin, end - begin));
            return true;
        },
        [&out] {
            out += "\xEF\xBF\xBD";
            return true;
        });
    return out;
}

// Writes straight into the secret string, so no std::string holds a copy of the text on the way.
void append_valid_utf8(SecretString& out, std::string_view bytes) {
    walk_utf8(
        bytes,
        [&](std::size_t begin, std::size_t end) {
            out.append(bytes.substr(begin, end - begin));
            return true;
        },
        [&out] {
            out.append("\xEF\xBF\xBD");
            return true;
        });
}

}  // namespace vorlamen::vault::url_detail
