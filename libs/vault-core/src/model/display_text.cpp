/*
 * Builds the short texts shown for an item: title, subtitle, personal name, postal address, host
 * and masking dots. `display_title` falls back on `item_subtitle`, which picks a helper by content
 * kind; several helpers have fallbacks of their own, and the result can still be empty. Login
 * addresses go through `display_host_of` and the URL parser, whose plain string parts are zeroed
 * after use. Texts taken from the item are returned as `SecretString`, while the dots, which carry
 * none of its characters, are a plain string.
 */
#include "vault/model/display_text.h"

#include <sodium.h>

#include <algorithm>
#include <string>

#include "vault/base/unicode.h"
#include "vault/crypto/code_text.h"
#include "vault/model/card.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

constexpr std::string_view ellipsis = "\u2026";

void wipe(std::string& text) noexcept {
    // Zeroes the whole capacity, so bytes left past the end by longer earlier contents go too. The
    // length stays the same.
    sodium_memzero(text.data(), text.capacity());
}

// The parser's parts of a login address are plain strings; wipe them once read.
struct WipedUrl {
    std::expected<Url, UrlError> url;
    // Runs on every return path of `host_of_parsed`, and may write to the parts even though the
    // object there is const.
    ~WipedUrl() {
        if (url) {
            for (std::string* part : {&url->scheme, &url->username, &url->password, &url->path}) {
                wipe(*part);
            }
            if (url->host) {
                wipe(url->host->name);
            }
            if (url->query) {
                wipe(*url->query);
            }
            if (url->fragment) {
                wipe(*url->fragment);
            }
        }
    }
};

// What the parser makes of an address: no URL or no host, the empty host (as of "file:///x"), or
// a host to show.
struct ParsedHost {
    bool empty_host = false;
    std::optional<SecretString> host;
};

ParsedHost host_of_parsed(std::string_view text) {
    const WipedUrl parsed{parse_url(text)};
    const auto& url = parsed.url;
    if (!url || !url->host) {
        return {};
    }
    if (url->host->kind == HostKind::Empty) {
        return {.empty_host = true, .host = std::nullopt};
    }
    std::string serialised = serialize_host(*url->host);
    std::string_view host = serialised;
    // Never down to nothing: "www." alone stays.
    if (host.size() > 4 && host.starts_with("www.")) {
        host.remove_prefix(4);
    }
    // `host` points into `serialised`, so the result must be built before that string is wiped.
    ParsedHost out{.empty_host = false, .host = SecretString(host)};
    wipe(serialised);
    return out;
}

// The end of `text`'s trailing White_Space, found walking forward (invalid UTF-8 cannot be
// decoded backwards reliably).
std::string_view trim_end(std::string_view text) noexcept {
    // `end` moves only past code points to keep, so a text of nothing but white space gives an
    // empty view.
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = code_point_at(text, at);
        at += cp.length;
        if (!is_white_space(cp.value) || (cp.value == 0xFFFD && cp.length == 1)) {
            end = at;
        }
    }
    return text.substr(0, end);
}

SecretString note_subtitle(std::string_view notes) {
    while (!notes.empty()) {
        const std::size_t newline = notes.find('\n');
        const std::string_view line = trim(notes.substr(0, newline));
        // Advanced before the blank test, so `continue` moves on to the next line. The last line
        // leaves an empty view, which ends the loop.
        notes = newline == std::string_view::npos ? std::string_view() : notes.substr(newline + 1);
        if (line.empty()) {
            continue;
        }
        // The byte offset after `note_subtitle_characters - 1` characters, when the line has
        // more than `note_subtitle_characters`.
        std::size_t characters = 0;
        std::size_t cut = 0;
        for (std::size_t at = 0; at < line.size(); ++characters) {
            // With a limit of 5, "abcdefg" has `cut` at 4 and gives "abcd" plus the ellipsis, five
            // characters; "abcde" is returned whole.
            if (characters == note_subtitle_characters - 1) {
                cut = at;
            }
            at += code_point_at(line, at).length;
        }
        if (characters <= note_subtitle_characters) {
            return SecretString(line);
        }
        // Trimming again keeps white space from standing right before the ellipsis.
        SecretString shortened(trim_end(line.substr(0, cut)));
        shortened.append(ellipsis);
        return shortened;
    }
    return SecretString();
}

// The first address that yields a host wins; addresses without one are passed over, and the
// trimmed username is the last resort.
SecretString login_subtitle(const Login& login) {
    for (const SecretString& url : login.urls) {
        if (auto host = display_host_of(url.view())) {
            return std::move(*host);
        }
    }
    return SecretString(trim(login.username.view()));
}

// The issuer comes before the brand detected from the number; with neither, the subtitle is empty.
SecretString card_subtitle(const CreditCard& card) {
    const std::string_view issuer = trim(card.issuer.view());
    if (!issuer.empty()) {
        return SecretString(issuer);
    }
    const std::optional<CardBrand> brand = detect_card_brand(card.number.view());
    return brand ? SecretString(card_brand_name(*brand)) : SecretString();
}

SecretString identity_subtitle(const Identity& identity) {
    SecretString chosen;
    if (identity.entity == IdentityEntity::Company) {
        chosen = identity.trade_name.empty() ? identity.legal_name : identity.trade_name;
    } else {
        chosen = identity_display_name(identity);
    }
    // Trimmed in one place for both kinds of entity; when nothing is left, the email stands in.
    const std::string_view trimmed = trim(chosen.view());
    return SecretString(trimmed.empty() ? trim(identity.email.view()) : trimmed);
}

SecretString api_key_subtitle(const ApiKey& key) {
    const std::string_view host = trim(key.host.view());
    if (host.empty()) {
        return SecretString("Key");
    }
    SecretString out(host);
    out.append("'s Key");
    return out;
}

SecretString account_subtitle(const AccountCode& account) {
    // The decoded bytes are wiped as the optional goes, right after the test.
    const bool is_secret_key = parse_code_text(account.code.view(), secret_key_prefix).has_value();
    // Text that does not parse as a secret key, malformed text included, is labelled a recovery
    // code.
    return SecretString(is_secret_key ? "Account key" : "Recovery code");
}

}  // namespace

SecretString identity_display_name(const Identity& identity) {
    SecretString name;
    for (const SecretString* part :
         {&identity.first_name, &identity.middle_name, &identity.last_name}) {
        if (part->empty()) {
            continue;
        }
        // The space is written only between parts that are present, so a first and last name
        // without a middle one are one space apart.
        if (!name.empty()) {
            name.push_back(' ');
        }
        name.append(part->view());
    }
    return name;
}

SecretString join_present(std::string_view first, std::string_view second) {
    SecretString out;
    out.reserve(first.size() + second.size() + 2);
    out.append(first);
    if (!first.empty() && !second.empty()) {
        out.append(", ");
    }
    out.append(second);
    return out;
}

SecretString address_text(const Address& address) {
    const SecretString lines[] = {
        join_present(address.line1.view(), address.line2.view()),
        join_present(address.city.view(), address.region.view()),
        join_present(address.postal_code.view(), address.country.view()),
    };
    SecretString out;
    // Empty lines are dropped, so an address with only a city and a country gives two lines with
    // no blank one around them.
    for (const SecretString& line : lines) {
        if (line.empty()) {
            continue;
        }
        if (!out.empty()) {
            out.push_back('\n');
        }
        out.append(line.view());
    }
    return out;
}

std::optional<SecretString> display_host_of(std::string_view url) {
    const std::string_view trimmed = trim(url);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    ParsedHost direct = host_of_parsed(trimmed);
    if (direct.host || direct.empty_host) {
        // An empty host shows nothing and is not read again behind "https://", where the scheme
        // would pass for a host name.
        return std::move(direct.host);
    }
    SecretString with_scheme("https://");
    with_scheme.append(trimmed);
    return std::move(host_of_parsed(with_scheme.view()).host);
}

SecretString item_subtitle(const ItemContent& content, std::string_view notes) {
    switch (content.kind()) {
        case ContentKind::Login:
            return login_subtitle(*content.login());
        case ContentKind::SecureNote:
            return note_subtitle(notes);
        case ContentKind::CreditCard:
            return card_subtitle(*content.credit_card());
        case ContentKind::Identity:
            return identity_subtitle(*content.identity());
        case ContentKind::ApiKey:
            return api_key_subtitle(*content.api_key());
        case ContentKind::Account:
            return account_subtitle(*content.account());
        case ContentKind::Wifi:
            // Wi-Fi is handled after the switch, so that every path returns. A new kind needs a
            // returning case of its own: falling out of the switch would read `wifi()` on content
            // of another kind.
            break;
    }
    return SecretString(trim(content.wifi()->ssid.view()));
}

// The result may still be empty, when the subtitle has nothing to show either.
SecretString display_title(const Item& item) {
    const std::string_view trimmed = trim(item.title.view());
    if (!trimmed.empty()) {
        return SecretString(trimmed);
    }
    return item_subtitle(item.content, item.notes.view());
}

std::string concealed_dots(std::string_view value) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < value.size() && count < concealed_dots_max; ++count) {
        // An ASCII byte is one code point; only the others need decoding.
        at += static_cast<unsigned char>(value[at]) < 0x80 ? 1 : code_point_at(value, at).length;
    }
    // Values shorter than the minimum, the empty one included, look alike, as do those at or
    // beyond the maximum, where the loop above stops counting.
    count = std::max(count, concealed_dots_min);
    // The details page masks every concealed row on each refresh: one copy of a ready run.
    static constexpr std::string_view dots =
        "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    static_assert(dots.size() == concealed_dots_max * 3);
    // Each dot takes three bytes in UTF-8, so a count of 7 copies 21 bytes and the cut never
    // splits a character.
    return std::string(dots.substr(0, count * 3));
}

}  // namespace vorlamen::vault
