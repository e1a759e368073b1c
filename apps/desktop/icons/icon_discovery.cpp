/*
 * Finds a site's icon and name, starting from its front page. fetch_site loads and decodes the
 * page, rank_icon_candidates orders its icon links, and site_name_of picks a name from its meta
 * tags. The addresses from icon_urls_to_try are then fetched one after another until one delivers
 * a whole icon that the caller accepts. A page that cannot be fetched does not end the search,
 * because fixed paths on the site are still tried. The helpers hold no changing state, but several
 * return views or pointers into their arguments.
 */
#include "icons/icon_discovery.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "icons/fetch_guard.h"
#include "icons/page_fetch.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::icons {
namespace {

// `text` split at Unicode White_Space, empty words left out.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into text, so the caller has to keep that string alive while using them.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const vault::CodePoint point = vault::code_point_at(text, i);
        if (vault::is_white_space(point.value)) {
            // White space at the start or after other white space finds i equal to start and adds
            // no word. start then moves on by the character's full byte length, as it may take
            // several bytes.
            if (i > start) {
                words.push_back(text.substr(start, i - start));
            }
            start = i + point.length;
        }
        i += point.length;
    }
    if (start < text.size()) {
        words.push_back(text.substr(start));
    }
    return words;
}

std::string without_white_space(std::string_view text) {
    std::string out;
    for (const std::string_view word : words_of(text)) {
        out += word;
    }
    return out;
}

// The pointer leads into tag. Null means the attribute is missing, which is not the same as an
// empty value.
const std::string* attribute(const TagAttributes& tag, const std::string& name) {
    const auto found = tag.find(name);
    return found == tag.end() ? nullptr : &found->second;
}

std::optional<std::uint32_t> parse_u32(std::string_view digits) {
    // from_chars takes no plus sign, so one is removed first; "++5" still fails.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first non-digit, so the end is checked too: "16px" stops at "p" and
    // gives none. 4294967296 is one too large for 32 bits and sets the error.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Turns one link tag into a candidate; lower ranks are tried earlier. None when rel names no icon,
// href is missing or blank, or the address does not parse or is not https.
std::optional<IconCandidate> candidate_of(const TagAttributes& link, const vault::Url& page_url) {
    static const std::string rel_key = "rel", href_key = "href", media_key = "media",
                             type_key = "type", sizes_key = "sizes";
    const std::string* rel = attribute(link, rel_key);
    bool touch = false;
    bool icon = false;
    // Held in a variable because the words below point into it. Whole words are compared, so
    // "shortcut icon" counts and "mask-icon" does not.
    const std::string rel_text = rel ? vault::ascii_lowered(*rel) : std::string();
    for (const std::string_view word : words_of(rel_text)) {
        touch = touch || word == "apple-touch-icon" || word == "apple-touch-icon-precomposed";
        icon = icon || word == "icon";
    }
    if (!touch && !icon) {
        return std::nullopt;
    }
    const std::string* href = attribute(link, href_key);
    const std::string_view trimmed = href ? vault::trim(*href) : std::string_view();
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // The scheme is judged after resolving, so a relative "/a.png" takes on the scheme of
    // page_url.
    auto url = vault::parse_url(trimmed, page_url);
    if (!url || url->scheme != "https") {
        return std::nullopt;
    }
    IconCandidate candidate;
    candidate.touch = touch;
    // Touch icons rank 0, dark-mode icons 1 and light-mode icons 3; otherwise the default of
    // IconCandidate stands. A link that is both touch and icon counts as touch.
    if (touch) {
        candidate.appearance_rank = 0;
    } else if (const std::string* media = attribute(link, media_key)) {
        // Removing white space lets "(prefers-color-scheme: dark)" match the search text, which
        // has no space after the colon.
        const std::string compact = without_white_space(vault::ascii_lowered(*media));
        if (compact.find("prefers-color-scheme:dark") != std::string::npos) {
            candidate.appearance_rank = 1;
        } else if (compact.find("prefers-color-scheme:light") != std::string::npos) {
            candidate.appearance_rank = 3;
        }
    }
    const std::string* type = attribute(link, type_key);
    // An SVG goes before any stated size of the same appearance, as the formula below gives at
    // least 1.
    if ((type && type->find("svg") != std::string::npos) ||
        vault::ascii_lowered(url->path).ends_with(".svg")) {
        candidate.size_rank = 0;
    } else if (const std::string* sizes = attribute(link, sizes_key)) {
        std::optional<std::uint32_t> largest;
        for (const std::string_view word : words_of(*sizes)) {
            if (const auto size = parse_icon_size(word)) {
                largest = std::max(largest.value_or(0), *size);
            }
        }
        if (largest) {
            // From 128 up the smallest size ranks first, below 128 the largest: 128 gives 1, 180
            // gives 53, 127 gives 10001 and 16 gives 10112. Neither subtraction can drop below
            // zero, so the unsigned values do not wrap.
            candidate.size_rank = *largest >= 128 ? *largest - 127 : 10128 - *largest;
        }
    }
    candidate.url = std::move(*url);
    return candidate;
}

bool contains_href(const std::vector<vault::Url>& urls, const std::string& href) {
    return std::any_of(urls.begin(), urls.end(),
                       [&](const vault::Url& url) { return url.href() == href; });
}

}  // namespace

// The larger side counts, so "48x32" gives 48. The token is split at the first x: "16x16x16"
// leaves "16x16" as the height, which does not parse, and the result is none. "any" has no x and
// gives none too.
std::optional<std::uint32_t> parse_icon_size(std::string_view token) {
    const std::string lower = vault::ascii_lowered(token);
    const std::size_t x = lower.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = parse_u32(std::string_view(lower).substr(0, x));
    const auto height = parse_u32(std::string_view(lower).substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::max(*width, *height);
}

std::vector<IconCandidate> rank_icon_candidates(const std::vector<TagAttributes>& links,
                                                const vault::Url& page_url) {
    std::vector<IconCandidate> candidates;
    for (const TagAttributes& link : links) {
        if (auto candidate = candidate_of(link, page_url)) {
            candidates.push_back(std::move(*candidate));
        }
    }
    // Appearance is compared before size, so a touch icon of unknown size goes before a dark-mode
    // SVG. The stable sort keeps equal ranks in page order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const IconCandidate& a, const IconCandidate& b) {
                         return std::pair(a.appearance_rank, a.size_rank) <
                                std::pair(b.appearance_rank, b.size_rank);
                     });
    std::vector<IconCandidate> unique;
    std::vector<std::string> seen;
    // Duplicates are dropped after sorting, so the best-ranked entry of an address is the one
    // kept.
    for (IconCandidate& candidate : candidates) {
        std::string href = candidate.url.href();
        if (std::find(seen.begin(), seen.end(), href) != seen.end()) {
            continue;
        }
        seen.push_back(std::move(href));
        unique.push_back(std::move(candidate));
    }
    return unique;
}

// The order of keys is the order of preference, whatever the order of the tags in the page; kept
// has one slot for each key.
std::optional<std::string> site_name_of(const std::vector<TagAttributes>& metas) {
    static const std::array<std::string_view, 3> keys = {"og:site_name", "application-name",
                                                         "apple-mobile-web-app-title"};
    static const std::string property_key = "property", name_key = "name", content_key = "content";
    std::array<std::optional<std::string>, 3> kept;
    for (const TagAttributes& meta : metas) {
        const std::string* key = attribute(meta, property_key);
        if (key == nullptr) {
            key = attribute(meta, name_key);
        }
        if (key == nullptr) {
            continue;
        }
        const std::string lower = vault::ascii_lowered(*key);
        const auto slot = std::find(keys.begin(), keys.end(), lower);
        if (slot == keys.end()) {
            continue;
        }
        auto& content = kept[static_cast<std::size_t>(slot - keys.begin())];
        // The first tag of a key fills its slot, even with empty text. Given an empty
        // og:site_name, a second one "Shop" and an application-name "Shop App", the result is
        // "Shop App".
        if (content) {
            continue;
        }
        std::string joined;
        if (const std::string* value = attribute(meta, content_key)) {
            // Runs of white space become one space and the ends are trimmed: "  My   Shop " turns
            // into "My Shop".
            for (const std::string_view word : words_of(*value)) {
                if (!joined.empty()) {
                    joined += ' ';
                }
                joined += word;
            }
        }
        content = std::move(joined);
    }
    for (const auto& content : kept) {
        if (!content || content->empty()) {
            continue;
        }
        std::size_t scalars = 0;
        bool clean = true;
        for (std::size_t i = 0; i < content->size() && clean;) {
            const vault::CodePoint point = vault::code_point_at(*content, i);
            // Refuses U+0000 to U+001F and U+007F to U+009F. A name refused here or for its length
            // is not repaired or cut; the next key is tried.
            clean = point.value >= 0x20 && (point.value < 0x7F || point.value > 0x9F);
            ++scalars;
            i += point.length;
        }
        if (clean && scalars <= max_site_name_scalars) {
            return content;
        }
    }
    return std::nullopt;
}

// Returns at most four addresses. If ranked holds a, b and c with no touch icon, the result is the
// fixed touch path, a, b and the favicon; if one of them is a touch icon, it is a, b, c and the
// favicon.
std::vector<vault::Url> icon_urls_to_try(const vault::Url& site_url,
                                         const std::vector<IconCandidate>& ranked) {
    std::vector<vault::Url> urls;
    const bool has_touch =
        std::any_of(ranked.begin(), ranked.end(), [](const IconCandidate& c) { return c.touch; });
    if (!has_touch) {
        if (auto touch = vault::parse_url("/apple-touch-icon.png", site_url)) {
            urls.push_back(std::move(*touch));
        }
    }
    for (const IconCandidate& candidate : ranked) {
        if (urls.size() >= 3) {
            break;
        }
        // A page may list the fixed touch path as an ordinary icon; this keeps it from being
        // fetched twice.
        if (!contains_href(urls, candidate.url.href())) {
            urls.push_back(candidate.url);
        }
    }
    // Added even when three addresses are already there, so the favicon remains the last resort.
    if (auto favicon = vault::parse_url("/favicon.ico", site_url)) {
        if (!contains_href(urls, favicon->href())) {
            urls.push_back(std::move(*favicon));
        }
    }
    return urls;
}

// A type that is missing or not visible ASCII counts as a page. Only the start is compared, so
// "text/html; charset=utf-8" passes.
bool is_page_content_type(const std::optional<std::string>& content_type) {
    if (!content_type || !is_visible_ascii(*content_type)) {
        return true;
    }
    const std::string lower = vault::ascii_lowered(*content_type);
    return lower.starts_with("text/html") || lower.starts_with("application/xhtml");
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, i);
        // Writes the replacement character's own UTF-8 bytes instead of copying the source bytes.
        // One source byte can become three, so out may outgrow the reserved size.
        if (point.value == 0xFFFD) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(i, point.length));
        }
        i += point.length;
    }
    return out;
}

std::optional<FetchedSite> fetch_site(std::string_view site, const IconClient& client,
                                      const IconAcceptance& accept, std::stop_token stop) {
    auto site_url = vault::parse_url("https://" + std::string(site) + "/");
    if (!site_url || !is_fetchable_url(*site_url)) {
        return std::nullopt;
    }
    std::vector<IconCandidate> ranked;
    std::optional<std::string> name;
    {
        const BodyRule page_rule{page_cap_bytes, &is_page_content_type};
        // complete is not checked here, unlike for icons: the part of a page that was read can
        // still hold useful tags. Links are resolved against final_url, the address the page came
        // from in the end.
        if (auto page = fetch_url(*site_url, client, page_rule, stop)) {
            const std::string text = decode_utf8_lossy(page->bytes);
            page->bytes = {};
            ranked = rank_icon_candidates(find_tags(text, "link"), page->final_url);
            name = site_name_of(find_tags(text, "meta"));
        }
    }
    const BodyRule icon_rule{icon_cap_bytes, nullptr};
    for (const vault::Url& url : icon_urls_to_try(*site_url, ranked)) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        auto icon = fetch_url(url, client, icon_rule, stop);
        // An icon that was cut short is passed over, and the next address gets its turn.
        if (!icon || !icon->complete) {
            continue;
        }
        if (!accept(icon->bytes, icon->content_type)) {
            continue;
        }
        return FetchedSite{std::move(icon->bytes), std::move(icon->content_type), std::move(name)};
    }
    // A name found on the page is dropped when no icon was accepted, as the two are returned only
    // together.
    return std::nullopt;
}

}  // namespace vorlamen::icons
