/*
 * Reads and writes "name=value&name=value" text. Parsing splits the raw text first and decodes
 * each name and value afterwards, so an escaped "&" or "=" inside a value cannot act as a
 * separator. Two parsers share the splitter and differ only in how the value is held: a plain
 * string or a SecretString. Both directions replace invalid UTF-8 instead of failing, so no input
 * is refused.
 */
#include "url_text.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

std::string decode_form_part(std::string_view part) {
    std::string spaced(part);
    for (char& c : spaced) {
        // This must come before percent decoding, or a literal plus sent as "%2B" would turn into
        // a space: "a+b%2Bc" becomes "a b+c".
        if (c == '+') {
            c = ' ';
        }
    }
    std::string bytes = url_detail::percent_decode(spaced);
    if (url_detail::is_valid_utf8(bytes)) {
        return bytes;
    }
    return url_detail::to_valid_utf8(bytes);
}

// "+" as a space, then percent escapes, written into one buffer reserved up front so that no
// copy of the value is left behind by growth.
SecretString decode_form_secret(std::string_view part) {
    SecretString bytes;
    // Decoding never lengthens the text, since "%41" shrinks from three bytes to one, so the raw
    // size is enough.
    bytes.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '+') {
            bytes.push_back(' ');
        } else if (part[i] == '%' && i + 2 < part.size() &&
                   url_detail::is_ascii_hex_digit(part[i + 1]) &&
                   url_detail::is_ascii_hex_digit(part[i + 2])) {
            bytes.push_back(static_cast<char>(url_detail::hex_value(part[i + 1]) * 16 +
                                              url_detail::hex_value(part[i + 2])));
            i += 2;
        } else {
            // A "%" without two hex digits after it is kept as it stands: "50%" stays "50%".
            bytes.push_back(part[i]);
        }
    }
    if (url_detail::is_valid_utf8(bytes.view())) {
        return bytes;
    }
    SecretString valid;
    // U+FFFD takes three bytes in UTF-8, so this holds even a value whose every byte is replaced.
    valid.reserve(bytes.size() * 3);
    url_detail::append_valid_utf8(valid, bytes.view());
    return valid;
}

// Calls `each(name, value)` for every non-empty "&"-separated sequence of `text`.
template <typename Each>
void for_each_sequence(std::string_view text, Each each) {
    std::size_t start = 0;
    // With "a&" the last round starts at the size itself, finds an empty sequence and stops.
    while (start <= text.size()) {
        const std::size_t amp = text.find('&', start);
        const std::size_t end = amp == std::string_view::npos ? text.size() : amp;
        const std::string_view sequence = text.substr(start, end - start);
        if (!sequence.empty()) {
            // Only the first "=" splits: "a=b=c" gives "a" and "b=c", and "a" alone gives an empty
            // value. Both views point into the text, so the callback has to copy what it keeps.
            const std::size_t eq = sequence.find('=');
            each(sequence.substr(0, eq),
                 eq == std::string_view::npos ? std::string_view{} : sequence.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        start = amp + 1;
    }
}

void encode_form_part(std::string& out, std::string_view text) {
    // Repairing the text before encoding means the escapes written below spell valid UTF-8.
    const std::string valid =
        url_detail::is_valid_utf8(text) ? std::string(text) : url_detail::to_valid_utf8(text);
    for (char c : valid) {
        if (c == ' ') {
            out += '+';
        } else {
            url_detail::percent_encode_byte_append(out, static_cast<unsigned char>(c),
                                                   url_detail::EncodeSet::FormUrlencoded);
        }
    }
}

}  // namespace

FormPairs parse_form_urlencoded(std::string_view text) {
    FormPairs pairs;
    for_each_sequence(text, [&pairs](std::string_view name, std::string_view value) {
        pairs.emplace_back(decode_form_part(name), decode_form_part(value));
    });
    return pairs;
}

std::vector<SecretFormPair> parse_form_urlencoded_secret(std::string_view text) {
    std::vector<SecretFormPair> pairs;
    for_each_sequence(text, [&pairs](std::string_view name, std::string_view value) {
        // Only the value is kept as a secret; the name goes through the ordinary decoder.
        pairs.push_back({decode_form_part(name), decode_form_secret(value)});
    });
    return pairs;
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
    std::string out;
    bool first = true;
    for (const auto& [name, value] : pairs) {
        if (!first) {
            out += '&';
        }
        first = false;
        encode_form_part(out, name);
        // Written for an empty value too, so a pair of two empty strings becomes "=" and is still
        // read back as a pair.
        out += '=';
        encode_form_part(out, value);
    }
    return out;
}

}  // namespace vorlamen::vault
