#pragma once

// How entries are weighed against what the user is doing outside the window: the name of the
// page in front, how often and how lately an item was used, and how well a login fits a waiting
// code link. Pure functions over texts and times, so the list's builders and the item form share
// them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "icons/site_name.h"
#include "vault/web/url.h"

namespace vorlamen::command {

// The weight of an item's use times at `now` (ms since 1970): each time adds 100 when less than
// a day old or later than now, 70 under 7 days, 50 under 30, 30 under 90, else 10. Ages are
// worked out without overflow for every int64; the sum saturates.
[[nodiscard]] std::uint64_t usage_score(std::span<const std::int64_t> use_times,
                                        std::int64_t now) noexcept;

// Only the alphanumeric characters of `text` (Unicode Alphabetic or Numeric), lower-cased.
[[nodiscard]] std::string alnum_lower(std::string_view text);

// The host a code link's site hit looks in: the host of `address` parsed as a URL, else the
// whole text.
[[nodiscard]] std::string code_link_host(std::string_view address);

// The host of an http or https address in lower-case ASCII of the plainest form, "scheme://"
// then labels of letters, digits and hyphens joined by dots (the last beginning with a letter,
// none beginning "xn--", up to 63 bytes each) and then nothing, "/", "?" or "#": the host as
// written, which parsing would give unchanged. None for any other text.
[[nodiscard]] std::optional<std::string_view> plain_url_host(std::string_view address) noexcept;

// What a waiting code link compares: `alnum_lower` of its issuer, worked out once per rebuild,
// and its account name.
struct CodeLinkNames {
    std::string_view issuer_key;
    std::string_view account;
};

// A login as a code link weighs it.
struct CodeLinkLogin {
    std::string_view username;
    std::string_view title;
    std::span<const std::string_view> urls;
};

// Whether the link's account name `account` belongs to the user name `username`: both trimmed
// and non-empty, and equal ignoring ASCII case, or the user name has no at sign and equals the
// non-empty part of the account name before its first at sign.
[[nodiscard]] bool code_link_names_match(std::string_view account, std::string_view username);

// 0 to 4: 4 matching names and a site whose host holds the issuer's alphanumeric name, 3 the
// names alone, 2 the site alone, 1 the title holds it, else 0. An issuer of fewer than two
// alphanumeric characters scores by the names alone (3 or 0).
[[nodiscard]] std::uint8_t code_link_score(const CodeLinkNames& link, const CodeLinkLogin& login);

}  // namespace vorlamen::command
