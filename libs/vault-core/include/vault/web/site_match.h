#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/web/url.h"

namespace vorlamen::vault {

// How one saved site of a login relates to a page, by code: 1 the same host, 0 another host of the
// same site, 2 no match. Callers exchange these codes; never renumber.
enum class SiteMatch : std::uint8_t { Exact = 1, SameSite = 0, NoMatch = 2 };

// Compares one saved URL text of a login with a page.
//
// The saved text is trimmed of Unicode white space and parsed; when that fails or gives no host,
// it is parsed once more with "https://" in front ("example.com", "intranet:8080"). Both URLs
// must be http or https, and a saved https URL matches only https pages. Two domain hosts that
// both have a registrable domain give Exact when equal and SameSite when only their registrable
// domains are equal, whatever their ports. Hosts without a registrable domain (a public suffix
// such as "github.io" or a single label such as "intranet"), and two IPv4 or two IPv6 addresses,
// give Exact only when the hosts and the effective ports (explicit, else 80 or 443) are equal.
// Every other pair, hosts of different types included, gives NoMatch. Never fails.
[[nodiscard]] SiteMatch site_match(std::string_view saved, const Url& page);
// The same with the page's address as text; a page that does not parse gives NoMatch.
[[nodiscard]] SiteMatch site_match(std::string_view saved, std::string_view page);
// The same with the saved site already read by `read_saved_site`.
[[nodiscard]] SiteMatch site_match(const Url& saved, const Url& page);

// A saved site text as `site_match` reads it: trimmed, parsed, and parsed once more with
// "https://" in front when that fails or gives no host; none when neither gives a host.
[[nodiscard]] std::optional<Url> read_saved_site(std::string_view saved);
// The same into `out`, for a caller that keeps the site in storage of its own: true with the
// site in `out`, else false with `out` empty.
bool read_saved_site(std::string_view saved, std::optional<Url>& out);

// The text under which `site_match` groups hosts: for an http or https URL with a domain host, its
// registrable domain, else the host itself; for an IP address, the address as serialised. None for
// any other URL. Whenever `site_match` gives a match, the saved site and the page have a key and
// the two keys are equal, so a caller may index saved sites by it and match only those of the
// page's key.
[[nodiscard]] std::optional<std::string> site_match_key(const Url& url);

// `site_match` under a second name that callers use; any result but NoMatch is a match.
[[nodiscard]] inline SiteMatch site_match_level(std::string_view saved, const Url& page) {
    return site_match(saved, page);
}
[[nodiscard]] inline SiteMatch site_match_level(std::string_view saved, std::string_view page) {
    return site_match(saved, page);
}

// True for https pages, and for http pages whose host is "localhost", ends in ".localhost", is an
// IPv4 address 127.x.x.x or is the IPv6 address ::1. False for everything else.
[[nodiscard]] bool is_secure_page(const Url& page) noexcept;
// The same with the address as text; a text that does not parse gives false.
[[nodiscard]] bool is_secure_page(std::string_view page);

// The registrable domain of a domain name by the public suffix list, private section included
// ("www.bbc.co.uk" gives "bbc.co.uk", "a.github.io" gives "a.github.io"). `domain` is a host as
// the URL parser serialises it (lower-case ASCII); one trailing dot is ignored and never returned.
// Nothing for a public suffix itself ("co.uk", "github.io"), a single label ("localhost"), an
// empty text or an IP address.
[[nodiscard]] std::optional<std::string> registrable_domain(std::string_view domain);

// The longest public suffix of a domain name by the same list ("co.uk" for "www.bbc.co.uk",
// "github.io" for "a.github.io", the last label for a name the list does not know). The same
// input rules as `registrable_domain`; nothing for an empty text or an IP address.
[[nodiscard]] std::optional<std::string> public_suffix(std::string_view domain);

}  // namespace vorlamen::vault
