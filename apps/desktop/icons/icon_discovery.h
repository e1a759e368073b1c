#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "icons/icon_client.h"
#include "icons/tag_scan.h"
#include "vault/web/url.h"

namespace vorlamen::icons {

// The longest site name taken from a page, in Unicode scalar values.
inline constexpr std::size_t max_site_name_scalars = 40;

// One icon a page declares. Lower ranks are better; the appearance counts first.
struct IconCandidate {
    // 0 an Apple touch icon; else 1 for a dark colour scheme, 3 for a light one, 2 for neither.
    std::uint32_t appearance_rank = 2;
    // 0 SVG; S - 127 for a declared size S of 128 or more; 10128 - S below; 20000 unknown.
    std::uint32_t size_rank = 20000;
    vault::Url url;  // resolved, always "https"
    bool touch = false;

    friend bool operator==(const IconCandidate&, const IconCandidate&) = default;
};

// The icon a site offers, exactly as downloaded.
struct FetchedSite {
    std::vector<std::uint8_t> data;  // at most `icon_cap_bytes`
    // The response's Content-Type as sent, when made of visible ASCII and TAB only.
    std::optional<std::string> content_type;
    std::optional<std::string> name;  // from the page's meta tags
};

// Whether downloaded bytes (with their content type) make a usable icon.
using IconAcceptance = std::function<bool(std::span<const std::uint8_t> bytes,
                                          const std::optional<std::string>& content_type)>;

// A "sizes" token: "WxH" (case-insensitive "x"), both sides unsigned 32-bit decimals with an
// optional "+", giving the larger side. Nothing for "any", "16x16x16" and the like.
[[nodiscard]] std::optional<std::uint32_t> parse_icon_size(std::string_view token);

// The icon candidates of a page's `link` tags (`find_tags(page, "link")`), resolved against
// `page_url`, sorted stably by (appearance, size) rank, each URL once.
[[nodiscard]] std::vector<IconCandidate> rank_icon_candidates(
    const std::vector<TagAttributes>& links, const vault::Url& page_url);

// The site's name from a page's `meta` tags (`find_tags(page, "meta")`): og:site_name, then
// application-name, then apple-mobile-web-app-title, the first tag of each key counting; its
// white space collapsed, at most `max_site_name_scalars` long and without control characters.
[[nodiscard]] std::optional<std::string> site_name_of(const std::vector<TagAttributes>& metas);

// The URLs to download in turn, at most four: "/apple-touch-icon.png" of `site_url` unless a
// candidate is a touch icon, the best candidates, all cut to three, then "/favicon.ico" of
// `site_url` unless already there.
[[nodiscard]] std::vector<vault::Url> icon_urls_to_try(const vault::Url& site_url,
                                                       const std::vector<IconCandidate>& ranked);

// Whether a home page's Content-Type (as sent; nothing when absent) lets the page be read: a
// missing one or one with a byte outside visible ASCII and TAB does; otherwise it must start,
// ASCII-case-insensitively, with "text/html" or "application/xhtml".
[[nodiscard]] bool is_page_content_type(const std::optional<std::string>& content_type);

// `bytes` decoded as UTF-8 with U+FFFD in place of every ill-formed sequence.
[[nodiscard]] std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Looks up the icon of `site` (a site key: host, and ":port" when it names one): reads
// "https://SITE/" (the page is optional), then downloads the candidates one after another until
// `accept` takes one. Nothing when the site is refused (no request is made) or no candidate is
// accepted. Blocks for at most about 30 seconds, and ends with nothing soon after `stop` is asked
// to stop; quiet.
[[nodiscard]] std::optional<FetchedSite> fetch_site(std::string_view site, const IconClient& client,
                                                    const IconAcceptance& accept,
                                                    std::stop_token stop = {});

}  // namespace vorlamen::icons
