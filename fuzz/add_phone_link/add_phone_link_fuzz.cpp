// The add-device link and its QR grid over arbitrary e-mail, name and key bytes. The link is
// decoded back by a strict decoder of its own: only letters, digits and "*-._" stand for
// themselves, "+" is a space and "%" takes two upper-case hexadecimal digits. Its pairs are the
// trimmed e-mail, the trimmed name when one is left, and the key's text last, whose 26 symbols
// decode back to the key's bytes. The grid is a code of a full QR version or none, never a crash.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/dialogs/add_phone_code.h"
#include "vault/base/unicode.h"

namespace {

using vorlamen::fuzz::require;

int upper_hex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool stands_for_itself(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

// One encoded name or value; none when a byte is written in a way the encoder never writes.
std::optional<std::string> decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = upper_hex(text[i + 1]);
            const int low = upper_hex(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            const auto byte = static_cast<unsigned char>(high * 16 + low);
            // A byte that could stand for itself is never escaped.
            if (stands_for_itself(static_cast<char>(byte)) || byte == ' ') {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(byte));
            i += 2;
        } else if (stands_for_itself(c)) {
            out.push_back(c);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The key's text form: "V1-" and 26 base32 symbols in groups of 6, 5, 5, 5, 5, most significant
// bit first; the two bits left over are zero.
std::optional<std::array<std::uint8_t, 16>> decode_key(std::string_view text) {
    static constexpr std::string_view symbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    if (text.size() != 33 || !text.starts_with("V1-") || text[9] != '-' || text[15] != '-' ||
        text[21] != '-' || text[27] != '-') {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> key{};
    std::size_t bits = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (i == 9 || i == 15 || i == 21 || i == 27) {
            continue;
        }
        const std::size_t value = symbols.find(text[i]);
        if (value == std::string_view::npos) {
            return std::nullopt;
        }
        for (int bit = 4; bit >= 0; --bit, ++bits) {
            const bool set = ((value >> bit) & 1U) != 0;
            if (bits < 128) {
                key[bits / 8] |= static_cast<std::uint8_t>(set ? 0x80U >> (bits % 8) : 0);
            } else if (set) {
                return std::nullopt;
            }
        }
    }
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    std::array<std::uint8_t, 16> key{};
    const vault::ByteView key_bytes = input.bytes(key.size());
    std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
    const std::uint8_t flags = input.byte();
    const std::string_view email = input.sized_text();
    std::optional<std::string_view> name;
    if ((flags & 1) != 0) {
        name = input.rest_text();
    }

    const vault::SecretString link = settings::add_device_link(email, name, key);
    const std::string_view text = link.view();
    constexpr std::string_view prefix = "vorlamen://add-device?";
    require(text.starts_with(prefix));

    std::vector<std::pair<std::string, std::string>> pairs;
    std::string_view query = text.substr(prefix.size());
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        require(eq != std::string_view::npos);
        const auto pair_name = decode(pair.substr(0, eq));
        const auto pair_value = decode(pair.substr(eq + 1));
        require(pair_name.has_value() && pair_value.has_value());
        pairs.emplace_back(*pair_name, *pair_value);
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }

    std::vector<std::pair<std::string, std::string>> expected;
    expected.emplace_back("email", std::string(vault::trim(email)));
    if (name && !vault::trim(*name).empty()) {
        expected.emplace_back("name", std::string(vault::trim(*name)));
    }
    require(pairs.size() == expected.size() + 1);
    require(std::equal(expected.begin(), expected.end(), pairs.begin()));
    require(pairs.back().first == "key");
    require(decode_key(pairs.back().second) == key);

    if (const std::optional<settings::QrCode> code = settings::encode_qr_code(link)) {
        require(code->width >= 21 && code->width <= 177 && (code->width - 17) % 4 == 0);
        require(code->modules.size() == code->width * code->width);
        require(std::all_of(code->modules.span().begin(), code->modules.span().end(),
                            [](std::uint8_t m) { return m <= 1; }));
    }
    return 0;
}
