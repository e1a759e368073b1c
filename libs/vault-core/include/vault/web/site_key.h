#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/web/url.h"

namespace vorlamen::vault {

// How a saved address came to be read.
enum class AddressReading : std::uint8_t {
    AsIs,          // the trimmed text parsed as a URL with a host
    AfterNoHost,   // it parsed without a host ("localhost:8080" reads as a scheme), so it was
                   // read again behind "https://"
    AfterFailure,  // it did not parse (a bare "example.com"), so it was read behind "https://"
};

// One saved address as the site rules read it, parsed once and kept by callers that look at it
// again (site keys, hosts shown, icons, site matching).
struct SiteAddress {
    std::string scheme;  // lower case, without ":"
    Host host;
    std::optional<std::uint16_t> port;  // never the scheme's default port
    AddressReading reading = AddressReading::AsIs;

    friend bool operator==(const SiteAddress&, const SiteAddress&) = default;
};

// `address` with White_Space trimmed at both ends, parsed as a URL; when that fails or gives no
// host, "https://" followed by the trimmed text is parsed instead, unless the text holds "://"
// already. Nothing for a blank text or when neither reading gives a host. A present result always
// has a host, possibly the empty one of "file:///x".
[[nodiscard]] std::optional<SiteAddress> read_site_address(std::string_view address);

// The key under which a site's icon is kept: for the scheme "https" exactly, the host serialised
// (domains in lower-case ASCII, IPv6 in brackets), followed by ":" and the port when the address
// names one other than 443. Nothing for every other scheme.
[[nodiscard]] std::optional<std::string> site_key(const SiteAddress& address);

// The site key of a login's address list: the first address whose trimmed text is not empty,
// read with `read_site_address`; later addresses are never looked at, so an "http" first address
// gives nothing even when a later one is "https". Nothing for a list of blank texts.
[[nodiscard]] std::optional<std::string> site_key(std::span<const SecretString> addresses);

// The same key without a copy, when the address that decides it is a plain "https://host" one
// whose host is in lower case already: a view of that host inside `addresses`. Nothing when the
// key needs another reading or a copy (ask `site_key`) or there is none.
[[nodiscard]] std::optional<std::string_view> site_key_in_place(
    std::span<const SecretString> addresses);

}  // namespace vorlamen::vault
