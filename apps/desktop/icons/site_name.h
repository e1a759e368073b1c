#pragma once

#include <optional>
#include <string>

#include "vault/web/url.h"

namespace vorlamen::command {

// The site's own name: for an http or https address whose host is a domain, its registrable
// domain without the public suffix and the dot before it (the private section counts, so
// "x.github.io" names "x"); a trailing dot of the host is ignored. Nothing for other schemes,
// IP hosts, a host that is itself a public suffix or a single label such as "localhost".
[[nodiscard]] std::optional<std::string> site_name(const vault::Url& address);

}  // namespace vorlamen::command
