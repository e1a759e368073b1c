/*
 * Turns a parsed URL back into text, whole or in pieces, and holds the scheme rules that this
 * depends on. The parts are stored already encoded, so writing them is plain joining, and an
 * absent host, port, query or fragment is kept apart from an empty one. The scheme setter is the
 * one method here that changes a URL, and it drops a port that has become the default, so that the
 * text never spells out a port its new scheme implies.
 */
#include "vault/web/url.h"

#include "url_scheme.h"

namespace vorlamen::vault {
namespace url_detail {

bool is_special_scheme(std::string_view scheme) noexcept {
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" ||
           scheme == "wss" || scheme == "ftp";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    // "file" is special but has no default port, so it ends here along with unknown schemes.
    return std::nullopt;
}

}  // namespace url_detail

bool Url::is_special() const noexcept {
    return url_detail::is_special_scheme(scheme);
}

// Replaces the scheme, or returns false and leaves the URL untouched: the member is assigned only
// after every check. Text after the first ":" is ignored, so "HTTPS:rest" sets "https".
bool Url::set_protocol(std::string_view value) {
    auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    std::string buffer;
    bool ended = false;
    for (const char c : value) {
        if (c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        // The first character must be a letter; digits, "+", "-" and "." are accepted only after
        // it.
        if (buffer.empty() ? is_alpha(c)
                           : (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
            buffer.push_back(lower(c));
            continue;
        }
        if (c == ':' && !buffer.empty()) {
            ended = true;
            break;
        }
        return false;
    }
    // The value always ends in the ":" the setter appends.
    if (!ended && buffer.empty()) {
        return false;
    }
    const bool now_special = is_special();
    const bool new_special = url_detail::is_special_scheme(buffer);
    // Special and other schemes follow different parsing rules, so the parts already stored would
    // not suit a scheme from the other group.
    if (now_special != new_special) {
        return false;
    }
    // A file URL has no place for credentials or a port.
    if ((!username.empty() || !password.empty() || port) && buffer == "file") {
        return false;
    }
    // The other special schemes need a host, which this URL lacks.
    if (scheme == "file" && host && host->kind == HostKind::Empty) {
        return false;
    }
    scheme = std::move(buffer);
    // Changing "http" to "https" on a URL with port 443 clears the port.
    if (port && port == url_detail::default_port(scheme)) {
        port.reset();
    }
    return true;
}

std::string Url::href() const {
    std::string out = scheme;
    out += ':';
    if (host) {
        out += "//";
        // A password without a user name is still written, as ":password@".
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out += ':';
                out += password;
            }
            out += '@';
        }
        out += serialize_host(*host);
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
    } else if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') {
        // Without "/." a path whose first segment is empty would read back as a host.
        out += "/.";
    }
    out += path;
    // An empty query still writes its "?", unlike in search(), which returns nothing for it.
    if (query) {
        out += '?';
        out += *query;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme == "blob") {
        auto inner = parse_url(path);
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
        scheme == "ftp") {
        std::string out = scheme;
        out += "://";
        if (host) {
            out += serialize_host(*host);
        }
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
        return out;
    }
    // Other schemes, "file" included, have an opaque origin, written as the word "null".
    return "null";
}

std::string Url::protocol() const {
    return scheme + ":";
}

std::string Url::host_and_port() const {
    if (!host) {
        return {};
    }
    std::string out = serialize_host(*host);
    if (port) {
        out += ':';
        out += std::to_string(*port);
    }
    return out;
}

std::string Url::hostname() const {
    return host ? serialize_host(*host) : std::string{};
}

std::string Url::port_text() const {
    return port ? std::to_string(*port) : std::string{};
}

std::string Url::search() const {
    return query && !query->empty() ? "?" + *query : std::string{};
}

std::string Url::hash() const {
    return fragment && !fragment->empty() ? "#" + *fragment : std::string{};
}

std::string_view describe(UrlError error) noexcept {
    switch (error) {
        case UrlError::MissingScheme:
            return "the address has no scheme";
        case UrlError::MissingHost:
            return "the address has no host";
        case UrlError::InvalidHostCodePoint:
            return "the host has a character that is not allowed";
        case UrlError::DomainToAscii:
            return "the host is not a valid international domain name";
        case UrlError::InvalidIpv4:
            return "the host is not a valid IPv4 address";
        case UrlError::InvalidIpv6:
            return "the host is not a valid IPv6 address";
        case UrlError::InvalidPort:
            return "the port is not a number from 0 to 65535";
    }
    // Reached only for a value outside the enumerators; without a default label, the compiler can
    // warn when a new error has no text.
    return "the address is not valid";
}

}  // namespace vorlamen::vault
