#include "command/list_math/site_scores.h"

#include <array>
#include <limits>

#include "command/list_math/short_search.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/web/site_match.h"

namespace vorlamen::command {

namespace {

constexpr std::int64_t one_day_ms = 86'400'000;

// The weight of one use `t` at `now`, from the age compared in 128 bits.
std::uint64_t use_weight(std::int64_t t, std::int64_t now) noexcept {
    const __int128 age = static_cast<__int128>(now) - t;
    if (age < one_day_ms) {
        return 100;
    }
    if (age < 7 * one_day_ms) {
        return 70;
    }
    if (age < 30 * one_day_ms) {
        return 50;
    }
    if (age < 90 * one_day_ms) {
        return 30;
    }
    return 10;
}

}  // namespace

namespace {

// Each ASCII byte as `alnum_lower` keeps it: lower-cased for a letter or digit, 1 for one it
// drops; 0 for a byte of a longer character.
constexpr std::array<char, 256> ascii_letters = [] {
    std::array<char, 256> table{};
    for (int b = 0; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        table[static_cast<std::size_t>(b)] =
            vault::is_ascii_alpha(c) || vault::is_ascii_digit(c) ? vault::ascii_lower(c) : char{1};
    }
    return table;
}();

// Whether `alnum_lower(text)` holds `key`, without building it for ASCII text that fits here:
// the hosts and titles of most logins.
bool alnum_holds(std::string_view text, std::string_view key) {
    std::array<char, 256> kept;
    if (text.size() <= kept.size()) {
        std::size_t size = 0;
        bool ascii = true;
        for (const char byte : text) {
            const char c = ascii_letters[static_cast<unsigned char>(byte)];
            if (c == 0) {
                ascii = false;
                break;
            }
            kept[size] = c;
            size += c != 1 ? 1 : 0;
        }
        if (ascii) {
            return holds_text(std::string_view(kept.data(), size), key);
        }
    }
    return alnum_lower(text).find(key) != std::string::npos;
}

}  // namespace

std::uint64_t usage_score(std::span<const std::int64_t> use_times, std::int64_t now) noexcept {
    std::uint64_t sum = 0;
    for (const std::int64_t t : use_times) {
        const std::uint64_t weight = use_weight(t, now);
        sum = sum > std::numeric_limits<std::uint64_t>::max() - weight
                  ? std::numeric_limits<std::uint64_t>::max()
                  : sum + weight;
    }
    return sum;
}

std::string alnum_lower(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // ASCII without the Unicode tables: letters and digits are all its alphanumerics.
        if (const char c = text[at]; static_cast<unsigned char>(c) < 0x80) {
            if (vault::is_ascii_alpha(c) || vault::is_ascii_digit(c)) {
                kept.push_back(c);
            }
            ++at;
            continue;
        }
        const vault::CodePoint point = vault::code_point_at(text, at);
        if (vault::is_alphanumeric(point.value)) {
            kept.append(text.substr(at, point.length));
        }
        at += point.length;
    }
    bool ascii = true;
    for (const char c : kept) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        for (char& c : kept) {
            c = vault::ascii_lower(c);
        }
        return kept;
    }
    return std::string(vault::to_lower_case(kept).view());
}

std::optional<std::string_view> plain_url_host(std::string_view address) noexcept {
    std::string_view rest;
    if (address.starts_with("https://")) {
        rest = address.substr(8);
    } else if (address.starts_with("http://")) {
        rest = address.substr(7);
    } else {
        return std::nullopt;
    }
    std::size_t end = 0;
    std::size_t label_start = 0;
    while (end < rest.size()) {
        const char c = rest[end];
        if (c == '.') {
            if (end == label_start || end - label_start > 63 ||
                rest.substr(label_start, 4) == "xn--") {
                return std::nullopt;
            }
            label_start = end + 1;
        } else if (!((c >= 'a' && c <= 'z') || vault::is_ascii_digit(c) || c == '-')) {
            break;
        }
        ++end;
    }
    if (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#') {
        return std::nullopt;
    }
    // The last label: not empty, not too long, not punycode, and beginning with a letter, so the
    // host never reads as an IPv4 address.
    if (end == label_start || end - label_start > 63 || rest.substr(label_start, 4) == "xn--" ||
        !(rest[label_start] >= 'a' && rest[label_start] <= 'z')) {
        return std::nullopt;
    }
    return rest.substr(0, end);
}

std::string code_link_host(std::string_view address) {
    const auto url = vault::parse_url(address);
    if (url && url->host && url->host->kind != vault::HostKind::Empty) {
        return vault::serialize_host(*url->host);
    }
    return std::string(address);
}

bool code_link_names_match(std::string_view account, std::string_view username) {
    const std::string_view a = vault::trim(account);
    const std::string_view u = vault::trim(username);
    if (a.empty() || u.empty()) {
        return false;
    }
    if (vault::equals_ignoring_ascii_case(a, u)) {
        return true;
    }
    if (u.find('@') != std::string_view::npos) {
        return false;
    }
    const std::string_view local = a.substr(0, a.find('@'));
    return !local.empty() && local.size() < a.size() && vault::equals_ignoring_ascii_case(local, u);
}

std::uint8_t code_link_score(const CodeLinkNames& link, const CodeLinkLogin& login) {
    const bool names = code_link_names_match(link.account, login.username);
    const std::string_view key = link.issuer_key;
    // Characters, not bytes: a single non-ASCII letter is still one.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < key.size() && characters < 2;) {
        at += vault::code_point_at(key, at).length;
        ++characters;
    }
    if (characters < 2) {
        return names ? 3 : 0;
    }
    bool site_hit = false;
    for (const std::string_view address : login.urls) {
        // A plain address's host is read as written, without parsing or a copy.
        const std::optional<std::string_view> plain = plain_url_host(address);
        if (plain ? alnum_holds(*plain, key) : alnum_holds(code_link_host(address), key)) {
            site_hit = true;
            break;
        }
    }
    if (names && site_hit) {
        return 4;
    }
    if (names) {
        return 3;
    }
    if (site_hit) {
        return 2;
    }
    return alnum_holds(login.title, key) ? 1 : 0;
}

}  // namespace vorlamen::command
