/*
 * Judges icons that are already at hand: whether SVG bytes may be drawn, which decoder a media
 * type takes, and which icon stored in the vault a new login reuses. svg_is_self_contained makes
 * one lower-case copy of the bytes, and both scanners run on that copy, so they compare with
 * lower-case text alone. choose_vault_icon goes through the items once, holds a pointer to the
 * best one so far and copies its icon out at the end. Nothing is kept between calls.
 */
#include "icons/icon_choice.h"

#include <limits>
#include <string>
#include <string_view>

#include "vault/base/ascii.h"
#include "vault/web/site_key.h"

namespace vorlamen::command::form {
namespace {

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Upper-case letters are left out because the scanned text is already lowered. Bytes of non-ASCII
// characters do not count as name characters, so an "href" right after one is still judged as an
// attribute.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
           c == ':';
}

// Needs lowered text, as both prefixes are compared in lower case. An empty or blank value matches
// neither and is refused.
bool is_inside_reference(std::string_view value) {
    std::size_t start = 0;
    while (start < value.size() && is_xml_space(value[start])) {
        ++start;
    }
    value.remove_prefix(start);
    return value.starts_with("#") || value.starts_with("data:image/");
}

// Every `href` attribute (any prefix: "xlink:href") has a quoted value that stays inside.
bool hrefs_stay_inside(std::string_view text) {
    // The search resumes right after the word, not after the closing quote, so an "href" within a
    // value is judged as well.
    for (std::size_t at = text.find("href"); at != std::string_view::npos;
         at = text.find("href", at + 4)) {
        // A colon is a name character but also ends a prefix, so "xlink:href" is checked while
        // "data-href" is passed over.
        const bool name_starts = at == 0 || !is_name_char(text[at - 1]) || text[at - 1] == ':';
        const std::size_t after = at + 4;
        if (!name_starts || (after < text.size() && is_name_char(text[after]))) {
            continue;  // part of a longer name, such as "hreflang"
        }
        std::size_t i = after;
        while (i < text.size() && is_xml_space(text[i])) {
            ++i;
        }
        if (i >= text.size() || text[i] != '=') {
            continue;  // the word in text, not an attribute
        }
        ++i;
        while (i < text.size() && is_xml_space(text[i])) {
            ++i;
        }
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) {
            return false;
        }
        const char quote = text[i];
        // For href="#a" the opening quote is at 5 and close is 8, so substr(6, 2) yields "#a". The
        // npos test has to come first, because the length is computed from close.
        const std::size_t close = text.find(quote, i + 1);
        if (close == std::string_view::npos ||
            !is_inside_reference(text.substr(i + 1, close - i - 1))) {
            return false;
        }
    }
    return true;
}

// Every CSS `url(...)` names a fragment or an embedded image.
bool urls_stay_inside(std::string_view text) {
    for (std::size_t at = text.find("url("); at != std::string_view::npos;
         at = text.find("url(", at + 4)) {
        std::string_view rest = text.substr(at + 4);
        std::size_t i = 0;
        // Only the start of the value decides, so the closing quote and bracket are not looked
        // for: url('#g') is judged by "#g')". If nothing follows the bracket, the rest is empty
        // and refused.
        while (i < rest.size() && (is_xml_space(rest[i]) || rest[i] == '"' || rest[i] == '\'')) {
            ++i;
        }
        if (!is_inside_reference(rest.substr(i))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool svg_is_self_contained(std::span<const std::uint8_t> svg) {
    // Tested before the copy below, so an oversized input costs no allocation.
    if (svg.size() > max_self_contained_svg_bytes) {
        return false;
    }
    const std::string text = vault::ascii_lowered(
        std::string_view(reinterpret_cast<const char*>(svg.data()), svg.size()));
    if (text.find("<!doctype") != std::string::npos || text.find("<!entity") != std::string::npos) {
        return false;
    }
    return hrefs_stay_inside(text) && urls_stay_inside(text);
}

std::optional<PictureFormat> picture_format_of(std::string_view media_type) noexcept {
    if (media_type == "image/png") {
        return PictureFormat::Png;
    }
    if (media_type == "image/jpeg") {
        return PictureFormat::Jpeg;
    }
    if (media_type == "image/webp") {
        return PictureFormat::Webp;
    }
    if (media_type == "image/svg+xml") {
        return PictureFormat::Svg;
    }
    return std::nullopt;
}

namespace {

// `now - then` without overflow: clamped to the range of the type.
std::int64_t saturating_age(std::int64_t now, std::int64_t then) noexcept {
    std::int64_t age = 0;
    // Overflow needs one negative and one non-negative operand, so the sign of then tells the
    // direction. With now 0 and then at the type's minimum, the true age is 2^63, one more than
    // fits, and the maximum is returned.
    if (__builtin_sub_overflow(now, then, &age)) {
        return then > 0 ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
    }
    return age;
}

}  // namespace

std::optional<vault::SiteIcon> choose_vault_icon(std::span<const vault::SharedItem> items,
                                                 std::string_view site, std::int64_t now) {
    const vault::Item* best = nullptr;
    const std::uint64_t site_hash = vault::SharedItem::icon_site_hash(site);
    for (const vault::SharedItem& shared : items) {
        // Most items have no icon of the site, which their holder tells without reading the item.
        if (!shared.may_have_icon_site(site_hash)) {
            continue;
        }
        const vault::Item& item = *shared;
        if (!item.site_icon) {
            continue;
        }
        const vault::SiteIcon& icon = *item.site_icon;
        // fetched_at must be present before the age is computed, and the comparison with best
        // further down relies on it too. An age of exactly vault_icon_fresh_ms still counts as
        // fresh.
        if (icon.site != site || !icon.fetched_at || icon.tile != std::uint8_t{2} ||
            saturating_age(now, *icon.fetched_at) > vault_icon_fresh_ms) {
            continue;
        }
        const vault::Login* login = item.content.login();
        if (login == nullptr) {
            continue;
        }
        // The login's own site key last: it reads its first address.
        const std::optional<std::string> own = vault::site_key(login->urls);
        if (!own || *own != icon.site) {
            continue;
        }
        // With >= a later item replaces one of the same time: fetch times 5, 9, 9 end with the
        // third item.
        if (best == nullptr || *icon.fetched_at >= *best->site_icon->fetched_at) {
            best = &item;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return best->site_icon;
}

}  // namespace vorlamen::command::form
