/*
 * Splits a one-time-code link into a parsed URL and secret query pairs, and turns label text into
 * issuer and account. parse_link cuts the query off before the URL parser runs;
 * percent_decode_text collects raw bytes and passes them to valid_utf8, and split_label works on
 * text that is already decoded. The wipe functions empty the plain strings a Url holds, so they
 * belong after the last read of that Url.
 */
#include <sodium.h>

#include "totp_internal.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault::totp_detail {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

void wipe(std::string& text) noexcept {
    // Growing to the capacity never reallocates, and makes every byte of the buffer ours to write.
    text.resize(text.capacity());
    // A plain memset on a buffer about to be emptied may be optimised away; sodium_memzero is not.
    sodium_memzero(text.data(), text.size());
    text.clear();
}

std::optional<ParsedLink> parse_link(std::string_view text) {
    // The URL parser drops leading and trailing C0 controls and spaces, and every tab and line
    // break; the query is read the same way here.
    const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    // The cast in the test matters: where char is signed, a UTF-8 byte such as 0xC3 would be
    // negative and be stripped like a space.
    while (!text.empty() && is_c0_or_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_c0_or_space(text.back())) {
        text.remove_suffix(1);
    }
    const std::size_t question = text.find('?');
    const std::size_t hash = text.find('#');
    std::string_view query;
    std::string_view before = text;
    if (question != std::string_view::npos && (hash == std::string_view::npos || question < hash)) {
        before = text.substr(0, question);
        query = text.substr(question + 1);
        query = query.substr(0, query.find('#'));
    }
    auto url = parse_url(before);
    if (!url) {
        return std::nullopt;
    }
    SecretString kept;
    kept.reserve(query.size());
    for (const char c : query) {
        if (c != '\t' && c != '\n' && c != '\r') {
            kept.push_back(c);
        }
    }
    return ParsedLink{std::move(*url), parse_form_urlencoded_secret(kept.view())};
}

void wipe(Url& url) noexcept {
    wipe(url.username);
    wipe(url.password);
    wipe(url.path);
    if (url.host) {
        wipe(url.host->name);
    }
    if (url.query) {
        wipe(*url.query);
    }
    if (url.fragment) {
        wipe(*url.fragment);
    }
}

SecretString percent_decode_text(std::string_view text) {
    SecretString bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a final "%4" stays as written. After a bad
        // escape just the "%" is copied and the next character is read afresh: "%%41" gives "%A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = ascii_hex_value(static_cast<unsigned char>(text[i + 1]));
            const int low = ascii_hex_value(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Checked after all escapes are decoded, because one character may span several of them, as
    // "%C3%A9" does.
    return valid_utf8(bytes.view());
}

SecretString valid_utf8(std::string_view bytes) {
    // The Encoding Standard's UTF-8 decoder: a byte that cannot continue the sequence ends it with
    // one U+FFFD and is read again as a possible start.
    SecretString out;
    out.reserve(bytes.size());
    std::size_t start = 0;
    std::size_t needed = 0;
    std::size_t seen = 0;
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            start = i;
            ++i;
            if (b <= 0x7F) {
                out.push_back(static_cast<char>(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                // The narrowed range applies to the second byte alone: it shuts out overlong forms
                // after E0 and F0, surrogates after ED, and values above U+10FFFF after F4.
                lower = b == 0xE0 ? 0xA0 : 0x80;
                upper = b == 0xED ? 0x9F : 0xBF;
                needed = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;
                upper = b == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
            } else {
                out.append(replacement_character);
            }
            continue;
        }
        // For E2 82 41, the 41 falls outside 80..BF, so E2 82 becomes one U+FFFD and 41 is then
        // read as "A".
        if (b < lower || b > upper) {
            needed = 0;
            seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out.append(replacement_character);
            continue;  // the same byte again, as a start
        }
        lower = 0x80;
        upper = 0xBF;
        ++i;
        if (++seen == needed) {
            out.append(bytes.substr(start, i - start));
            needed = 0;
            seen = 0;
        }
    }
    // Input that ends inside a sequence gets one U+FFFD for the whole unfinished tail.
    if (needed != 0) {
        out.append(replacement_character);
    }
    return out;
}

LabelParts split_label(std::string_view label) {
    const std::size_t colon = label.find(':');
    if (colon == std::string_view::npos) {
        return {SecretString(), SecretString(trim(label))};
    }
    // Later colons stay in the account: "a:b:c" gives "a" and "b:c".
    return {SecretString(trim(label.substr(0, colon))),
            SecretString(trim(label.substr(colon + 1)))};
}

}  // namespace vorlamen::vault::totp_detail
