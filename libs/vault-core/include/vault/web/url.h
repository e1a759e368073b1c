#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// URLs as the WHATWG URL Standard reads and writes them: the basic URL parser (without state
// overrides), host parsing with IPv4, IPv6, opaque hosts and UTS #46 domain-to-ASCII, the
// serialisers and application/x-www-form-urlencoded.
//
// Input text is UTF-8; ill-formed sequences read as U+FFFD as the Encoding Standard decodes
// them. Parsing is one forward pass (each byte is looked at a bounded number of times) and
// never recurses.
//
// WARNING: every part is a plain std::string, never wiped. A link that carries a secret in its
// query (an otpauth link's "secret") must not go through parse_url whole: parse the text before
// its first "?" here, and read the query with parse_form_urlencoded_secret.

enum class HostKind : std::uint8_t { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Host {
    HostKind kind = HostKind::Empty;
    // Domain: lower-case ASCII (international labels in their "xn--" form).
    // Opaque: the percent-encoded host of a non-special URL. Empty otherwise.
    std::string name;
    std::uint32_t ipv4 = 0;               // HostKind::Ipv4, first octet in the high byte
    std::array<std::uint16_t, 8> ipv6{};  // HostKind::Ipv6, pieces in address order

    friend bool operator==(const Host&, const Host&) = default;
};

// The host serialiser: a domain or opaque name as it is, dotted decimal for IPv4, the compressed
// lower-case IPv6 form in brackets ("[::1]"), "" for the empty host.
[[nodiscard]] std::string serialize_host(const Host& host);

struct Url {
    std::string scheme;    // lower case, without ":"
    std::string username;  // percent-encoded
    std::string password;  // percent-encoded
    std::optional<Host> host;
    std::optional<std::uint16_t> port;  // never the scheme's default port
    // The path serialised: "/seg/seg" for a list of segments ("" for none), or, when
    // `opaque_path` is set, the opaque path itself (as in "mailto:x@y").
    std::string path;
    bool opaque_path = false;
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    // ftp, file, http, https, ws or wss.
    [[nodiscard]] bool is_special() const noexcept;

    // The URL serialiser (with the fragment).
    [[nodiscard]] std::string href() const;
    // The ASCII serialisation of the origin: "scheme://host[:port]" for http, https, ws, wss and
    // ftp; for blob the origin of the URL in its path when that is http or https; "null" for
    // every opaque origin.
    [[nodiscard]] std::string origin() const;

    // The parts as the URL API shows them: "https:", "host:8080" (or "host"), "host", "8080"
    // (or ""), the path, "?query" (or "" when the query is absent or empty), "#frag" (likewise).
    [[nodiscard]] std::string protocol() const;
    [[nodiscard]] std::string host_and_port() const;
    [[nodiscard]] std::string hostname() const;
    [[nodiscard]] std::string port_text() const;
    [[nodiscard]] std::string search() const;
    [[nodiscard]] std::string hash() const;

    // The URL API's protocol setter (the basic URL parser's scheme state override on `value`
    // followed by ":"): tabs and newlines are removed, the scheme is read up to the first ":",
    // lower-cased, and set unless the change would turn a special URL into a non-special one or
    // back, give credentials or a port to "file", or leave a "file" URL without a host. A port
    // that is the new scheme's default is dropped. False, with the URL unchanged, where the
    // standard leaves it unchanged.
    bool set_protocol(std::string_view value);

    friend bool operator==(const Url&, const Url&) = default;
};

// Why a text is not a URL. Never carries the text, which may hold "user:password@".
enum class UrlError : std::uint8_t {
    MissingScheme,  // no scheme, and no base to resolve against (or a base with an opaque path)
    MissingHost,    // a special URL without a host, or credentials or a port without one
    InvalidHostCodePoint,  // a forbidden host or domain code point, or bad percent-encoding
    DomainToAscii,         // UTS #46 refused the domain, or it came out empty
    InvalidIpv4,           // a host ending in a number that is not a valid IPv4 address
    InvalidIpv6,           // a bracketed host that is not an IPv6 address
    InvalidPort,           // a port with a non-digit or above 65535
};

// "the address has no scheme", …; never contains the input.
[[nodiscard]] std::string_view describe(UrlError error) noexcept;

// The basic URL parser: `text` alone, or resolved against `base` when given. Returns the whole URL
// or one error; never a partial URL.
[[nodiscard]] std::expected<Url, UrlError> parse_url(std::string_view text,
                                                     const Url* base = nullptr);
[[nodiscard]] std::expected<Url, UrlError> parse_url(std::string_view text, const Url& base);

// Name and value pairs of application/x-www-form-urlencoded text, in order.
using FormPairs = std::vector<std::pair<std::string, std::string>>;

// The application/x-www-form-urlencoded parser: splits on "&", the first "=" parts name from
// value, "+" reads as a space, percent escapes are decoded (a bad escape stays as it is) and the
// bytes are decoded as UTF-8 with U+FFFD for ill-formed sequences. A leading "?" is not removed.
// Cannot fail.
[[nodiscard]] FormPairs parse_form_urlencoded(std::string_view text);

// The same parser for a query that carries secrets: each value is decoded straight into wiping
// memory (names stay plain). Cannot fail.
struct SecretFormPair {
    std::string name;
    SecretString value;
};
[[nodiscard]] std::vector<SecretFormPair> parse_form_urlencoded_secret(std::string_view text);

// The application/x-www-form-urlencoded serialiser: "name=value" pairs joined with "&", spaces as
// "+", and every byte outside ASCII alphanumerics and "*-._" percent-encoded. Cannot fail.
[[nodiscard]] std::string serialize_form_urlencoded(const FormPairs& pairs);

}  // namespace vorlamen::vault
