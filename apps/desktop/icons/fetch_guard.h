#pragma once

#include <sys/socket.h>

#include "vault/web/url.h"

namespace vorlamen::icons {

// Whether a URL may be requested for a site's icon at all: "https" only, no user name or
// password, a domain-name host (never an address typed as digits) that, without its trailing
// dots, holds a dot and does not end in ".localhost", ".local" or ".internal". Resolves no names;
// `is_public_address` judges where a connection would actually go.
[[nodiscard]] bool is_fetchable_url(const vault::Url& url) noexcept;

// Whether a socket address (AF_INET or AF_INET6, `length` bytes at `address`) is a public
// unicast address: false for the unspecified, loopback, private, shared, link-local,
// documentation, benchmarking, multicast and reserved ranges, for IPv4-mapped and NAT64
// addresses whose IPv4 part is one of those, for every other family and for a short `length`.
[[nodiscard]] bool is_public_address(const sockaddr* address, socklen_t length) noexcept;

}  // namespace vorlamen::icons
