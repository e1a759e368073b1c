/*
 * Checks three decisions about showing an icon: whether an SVG refers to nothing outside itself,
 * which picture format a media type stands for, and which login's icon serves a given site. Each
 * is a call without stored state, mostly driven by a table of named rows. The rows for
 * choose_vault_icon build whole items with login_with_icon and tell the icons apart by their
 * names.
 */
#include "icons/icon_choice.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vault/item/item.h"

namespace vorlamen::command::form {
namespace {

// Views the characters as bytes without a copy. The span is used only during the call, while svg
// is alive.
bool contained(const std::string& svg) {
    return svg_is_self_contained(
        std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

TEST(SvgSelfContained, DrawsOnlyWhatTheBytesHold) {
    struct Row {
        const char* name;
        std::string svg;
        bool contained;
    };
    // An href passes when its quoted value is a fragment or a data:image/ address; case, an xlink:
    // prefix and spaces around the equals sign make no difference. An unquoted or unclosed value
    // is refused even if it starts with #. CSS url() follows the fragment rule too, and any
    // doctype is refused, in either case. The x in R"x( is needed where the SVG holds a bracket
    // followed by a quote, which would end a plain raw string.
    const Row rows[] = {
        {"plain", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"/></svg>)",
         true},
        {"fragment use", R"(<svg><use xlink:href="#a"/><use href='#b'/></svg>)", true},
        {"embedded image", R"(<svg><image href = "data:image/png;base64,AAAA"/></svg>)", true},
        {"hreflang is another name", R"(<svg><a hreflang="en"/></svg>)", true},
        {"the word href in text", "<svg><text>href here</text></svg>", true},
        {"fragment paint", R"x(<svg><rect style="fill:url(#g)"/></svg>)x", true},
        {"external use", R"(<svg><use xlink:href="other.svg#a"/></svg>)", false},
        {"external image", R"(<svg><image HREF="https://tracker.example/p.png"/></svg>)", false},
        {"file image", R"(<svg><image href="file:///etc/passwd"/></svg>)", false},
        {"data that is not an image", R"(<svg><use href="data:text/html,x"/></svg>)", false},
        {"unquoted href", "<svg><use href=#a/></svg>", false},
        {"unclosed href", R"(<svg><use href="#a/></svg>)", false},
        {"external css url",
         R"x(<svg><style>rect{fill:url( 'https://x.example/f')}</style></svg>)x", false},
        {"doctype", R"(<!DOCTYPE svg><svg/>)", false},
        {"entity", R"(<!doctype svg [<!ENTITY e SYSTEM "file:///etc/passwd">]><svg>&e;</svg>)",
         false},
        {"too large", "<svg>" + std::string(max_self_contained_svg_bytes, ' ') + "</svg>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(contained(row.svg), row.contained);
    }
}

TEST(SvgSelfContained, TakesTheLargestAllowedSize) {
    const std::string head = "<svg>";
    const std::string tail = "</svg>";
    // Head and tail take 5 + 6 = 11 bytes, so the padding is the limit less 11 and the whole
    // string is exactly at the limit.
    const std::string at_limit =
        head + std::string(max_self_contained_svg_bytes - head.size() - tail.size(), ' ') + tail;
    EXPECT_TRUE(contained(at_limit));
    // One space more is harmless as SVG, so only the size can refuse it.
    EXPECT_FALSE(contained(at_limit + " "));
}

// The match is exact: upper case or a parameter such as "; charset=x" gives no format, unlike
// is_page_content_type, which takes both.
TEST(PictureFormat, FollowsTheMediaTypeExactly) {
    EXPECT_EQ(picture_format_of("image/png"), PictureFormat::Png);
    EXPECT_EQ(picture_format_of("image/jpeg"), PictureFormat::Jpeg);
    EXPECT_EQ(picture_format_of("image/webp"), PictureFormat::Webp);
    EXPECT_EQ(picture_format_of("image/svg+xml"), PictureFormat::Svg);
    for (const char* other :
         {"image/gif", "IMAGE/PNG", "image/png; charset=x", "", "image/x-icon"}) {
        EXPECT_EQ(picture_format_of(other), std::nullopt) << other;
    }
}

// A login at `url` holding an icon of `site` fetched at `fetched_at` with `tile`.
vault::SharedItem login_with_icon(const char* url, const char* site,
                                  std::optional<std::int64_t> fetched_at,
                                  std::optional<std::uint8_t> tile = 2, const char* name = "") {
    vault::Item item;
    vault::Login login;
    // Replaces the whole list, so the login has one address unless a row adds more.
    login.urls = {vault::SecretString(url)};
    item.content = std::move(login);
    vault::SiteIcon icon;
    icon.site = site;
    icon.media_type = "image/png";
    // Set even when empty, so a chosen icon always has a name to compare and a missing name means
    // that no icon was chosen.
    icon.name = std::string(name);
    icon.fetched_at = fetched_at;
    icon.tile = tile;
    item.site_icon = icon;
    return vault::SharedItem(std::move(item));
}

TEST(ChooseVaultIcon, TakesTheFreshestTileOfTheSameSite) {
    constexpr std::int64_t day = 86'400'000;
    // A thousand days in, so that now - 91 * day is still a positive time.
    constexpr std::int64_t now = 1'000 * day;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const char* site = "example.com";
    const char* url = "https://example.com/login";
    struct Row {
        const char* name;
        std::vector<vault::SharedItem> items;
        std::int64_t now;
        // The chosen icon's name, or none.
        std::optional<std::string> chosen;
    };
    // An item of any kind but login.
    vault::Item note;
    // Right site, fresh and with tile 2: only the kind of the item can keep this icon from being
    // chosen.
    note.site_icon = vault::SiteIcon{site, "image/png", {}, "note", now, 2};
    // The limits match those of the icon cache: 90 days pass, 91 do not, and the extreme times
    // must not overflow. Both the icon's site and the login's first address must be the site asked
    // for. Of several that fit, the latest fetch wins wherever it stands in the list, and on equal
    // times the later item does.
    const std::vector<Row> rows = {
        {"ten days old", {login_with_icon(url, site, now - 10 * day, 2, "a")}, now, "a"},
        {"exactly 90 days", {login_with_icon(url, site, now - 90 * day, 2, "a")}, now, "a"},
        {"91 days old", {login_with_icon(url, site, now - 91 * day, 2, "a")}, now, std::nullopt},
        {"in the future", {login_with_icon(url, site, max, 2, "a")}, now, "a"},
        {"fetched after a negative now", {login_with_icon(url, site, max, 2, "a")}, min, "a"},
        {"from the first instant", {login_with_icon(url, site, min, 2, "a")}, max, std::nullopt},
        {"no fetch time", {login_with_icon(url, site, std::nullopt, 2, "a")}, now, std::nullopt},
        {"not a tile", {login_with_icon(url, site, now, 1, "a")}, now, std::nullopt},
        {"no tile byte", {login_with_icon(url, site, now, std::nullopt, "a")}, now, std::nullopt},
        {"another site",
         {login_with_icon("https://example.org", "example.org", now, 2, "a")},
         now,
         std::nullopt},
        {"icon of a site the login is not at",
         {login_with_icon("https://example.org", site, now, 2, "a")},
         now,
         std::nullopt},
        {"only the first address counts",
         {[&] {
             // The icon names the right site, but the login's first address is example.org.
             vault::SharedItem shared = login_with_icon("https://example.org", site, now, 2, "a");
             // The matching address comes second and so does not help.
             shared.edit().content.login()->urls.push_back(vault::SecretString(url));
             return shared;
         }()},
         now,
         std::nullopt},
        {"an icon of another site changed to the site",
         {[&] {
             // Starts as an icon of example.org, which would not be chosen.
             vault::SharedItem shared = login_with_icon(url, "example.org", now, 2, "a");
             // The edit comes after the item was wrapped, so the row passes only if the choice
             // goes by the edited site and not the one it was built with.
             shared.edit().site_icon->site = site;
             return shared;
         }()},
         now,
         "a"},
        {"not a login", {vault::SharedItem(note)}, now, std::nullopt},
        {"the later fetch wins",
         {login_with_icon(url, site, now - 2 * day, 2, "old"),
          login_with_icon(url, site, now - day, 2, "new"),
          login_with_icon(url, site, now - 3 * day, 2, "older")},
         now,
         "new"},
        {"equal times: the later item",
         {login_with_icon(url, site, now - day, 2, "first"),
          login_with_icon(url, site, now - day, 2, "second")},
         now,
         "second"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<vault::SiteIcon> chosen = choose_vault_icon(row.items, site, row.now);
        // No icon and a wrong icon both show here: the first compares as nullopt, the second by
        // its name.
        EXPECT_EQ(chosen ? chosen->name : std::nullopt, row.chosen);
    }
}

}  // namespace
}  // namespace vorlamen::command::form
