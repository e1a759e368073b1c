#pragma once

// The URL parser handing its result straight to a caller's storage, for readers that keep the URL
// there and would otherwise move every part of it once more.

#include <optional>
#include <string_view>

#include "vault/web/url.h"

namespace vorlamen::vault::url_detail {

// `parse_url(text)` without a base, into `out`: nothing on success, with the URL in `out`; the
// error otherwise, with `out` empty.
[[nodiscard]] std::optional<UrlError> parse_url_into(std::string_view text,
                                                     std::optional<Url>& out);

}  // namespace vorlamen::vault::url_detail
