#include "url_text.h"
#include "vault/url.h"

namespace vorlamen::vault {
namespace {

std::string decode_form_part(std::string_view part) {
    std::string spaced(part);
    for (char& c : spaced) {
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

void encode_form_part(std::string& out, std::string_view text) {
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
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t amp = text.find('&', start);
        const std::size_t end = amp == std::string_view::npos ? text.size() : amp;
        const std::string_view sequence = text.substr(start, end - start);
        if (!sequence.empty()) {
            const std::size_t eq = sequence.find('=');
            const std::string_view name = sequence.substr(0, eq);
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view{} : sequence.substr(eq + 1);
            pairs.emplace_back(decode_form_part(name), decode_form_part(value));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        start = amp + 1;
    }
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
        out += '=';
        encode_form_part(out, value);
    }
    return out;
}

}  // namespace vorlamen::vault
