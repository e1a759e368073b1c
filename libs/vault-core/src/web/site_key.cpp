#include "vault/web/site_key.h"

#include <algorithm>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {

namespace {

// Longest host and label the shortcut reads; longer ones take the full parse.
constexpr std::size_t shortcut_host_bytes = 253;
constexpr std::size_t shortcut_label_bytes = 63;

// A label the shortcut takes: not empty, not too long, not punycode.
bool plain_label(std::string_view label) {
    return !label.empty() && label.size() <= shortcut_label_bytes &&
           !equals_ignoring_ascii_case(label.substr(0, 4), "xn--");
}

// The host of the common address "https://host" followed by the end, "/", "?" or "#", where the
// host is dot-separated non-empty labels of ASCII letters, digits and "-", none starting with
// "xn--" and the last starting with a letter (so it is neither an address nor punycode to
// check): the full parse gives that host lower-cased, without a port, as the key. Nothing when
// the text is anything else, which the full parse then reads.
std::optional<std::string_view> plain_https_host(std::string_view text) {
    constexpr std::string_view scheme = "https://";
    if (text.size() <= scheme.size() ||
        !equals_ignoring_ascii_case(text.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(scheme.size());
    // One pass: the host ends at "/", "?", "#" or the end; its labels are checked as they end.
    std::size_t end = 0;
    std::size_t label_start = 0;
    for (; end < rest.size(); ++end) {
        const char c = rest[end];
        if (c == '/' || c == '?' || c == '#') {
            break;
        }
        if (c == '.') {
            if (!plain_label(rest.substr(label_start, end - label_start))) {
                return std::nullopt;
            }
            label_start = end + 1;
        } else if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '-') {
            return std::nullopt;
        }
    }
    const std::string_view host = rest.substr(0, end);
    const std::string_view last = rest.substr(label_start, end - label_start);
    if (host.size() > shortcut_host_bytes || !plain_label(last) || !is_ascii_alpha(last.front())) {
        return std::nullopt;
    }
    return host;
}

std::optional<std::string> plain_https_key(std::string_view text) {
    const std::optional<std::string_view> host = plain_https_host(text);
    if (!host) {
        return std::nullopt;
    }
    return ascii_lowered(*host);
}

std::optional<SiteAddress> address_of(Url&& url, AddressReading reading) {
    return SiteAddress{std::move(url.scheme), std::move(*url.host), url.port, reading};
}

}  // namespace

std::optional<SiteAddress> read_site_address(std::string_view address) {
    const std::string_view trimmed = trim(address);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    AddressReading retry = AddressReading::AfterFailure;
    if (std::expected<Url, UrlError> url = parse_url(trimmed)) {
        if (url->host) {
            return address_of(std::move(*url), AddressReading::AsIs);
        }
        retry = AddressReading::AfterNoHost;
    }
    // A text that already names a scheme and an authority is not a bare host: reading it again
    // behind "https://" would turn its scheme into the host ("https://exa mple.com" into "https").
    if (trimmed.find("://") != std::string_view::npos) {
        return std::nullopt;
    }
    SecretString prefixed("https://");  // the address may hold "user:password@"
    prefixed.append(trimmed);
    std::expected<Url, UrlError> url = parse_url(prefixed.view());
    if (!url || !url->host) {
        return std::nullopt;
    }
    return address_of(std::move(*url), retry);
}

std::optional<std::string> site_key(const SiteAddress& address) {
    if (address.scheme != "https") {
        return std::nullopt;
    }
    std::string key = serialize_host(address.host);
    if (address.port) {
        key += ':';
        key += std::to_string(*address.port);
    }
    return key;
}

std::optional<std::string> site_key(std::span<const SecretString> addresses) {
    for (const SecretString& address : addresses) {
        // Most saved addresses are plain https ones, never blank: their key needs no full parse.
        if (std::optional<std::string> key = plain_https_key(address.view())) {
            return key;
        }
        if (is_blank(address.view())) {
            continue;
        }
        const std::optional<SiteAddress> read = read_site_address(address.view());
        return read ? site_key(*read) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> site_key_in_place(std::span<const SecretString> addresses) {
    for (const SecretString& address : addresses) {
        if (const std::optional<std::string_view> host = plain_https_host(address.view())) {
            if (std::none_of(host->begin(), host->end(),
                             [](char c) { return ascii_lower(c) != c; })) {
                return host;
            }
            return std::nullopt;
        }
        if (!is_blank(address.view())) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::vault
