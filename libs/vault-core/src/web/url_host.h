#pragma once

// The URL Standard's host parser, used by the URL parser and by the site-matching unit.

#include <expected>
#include <string>
#include <string_view>

#include "vault/web/url.h"

namespace vorlamen::vault::url_detail {

// The host parser: `input` is the host text of a URL (valid UTF-8, percent escapes undecoded);
// `is_opaque` is set for non-special URLs. Never called with an empty `input` for a special URL.
[[nodiscard]] std::expected<Host, UrlError> parse_host(std::string_view input, bool is_opaque);

// The "ends in a number" test: true when the last label (after one trailing dot) is all digits
// or a "0x" hexadecimal number, so the host must be an IPv4 address.
[[nodiscard]] bool ends_in_a_number(std::string_view domain) noexcept;

}  // namespace vorlamen::vault::url_detail
