/*
 * Checks the way from a page's HTML to the list of icon addresses to try, and the reading of the
 * page itself. find_tags pulls out the link tags, rank_icon_candidates resolves and orders them
 * against the page's address, and icon_urls_to_try adds the fallback addresses of the site.
 * site_name_of takes a name from the meta tags in the same way. The last tests cover which content
 * types count as a page and how broken UTF-8 is decoded.
 */
#include "icons/icon_discovery.h"

#include <gtest/gtest.h>

namespace vorlamen::icons {
namespace {

// ASSERT cannot be used in a function that returns a value, so a bad address is recorded as a
// failure and an empty Url lets the test go on.
vault::Url url_of(const char* text) {
    auto url = vault::parse_url(text);
    EXPECT_TRUE(url) << text;
    return url ? *url : vault::Url{};
}

std::vector<std::string> hrefs(const std::vector<IconCandidate>& candidates) {
    std::vector<std::string> out;
    for (const IconCandidate& candidate : candidates) {
        out.push_back(candidate.url.href());
    }
    return out;
}

// The same for the plain addresses from icon_urls_to_try, while the overload above takes ranked
// candidates.
std::vector<std::string> hrefs(const std::vector<vault::Url>& urls) {
    std::vector<std::string> out;
    for (const vault::Url& url : urls) {
        out.push_back(url.href());
    }
    return out;
}

TEST(IconSize, ReadsWidthByHeight) {
    struct Row {
        const char* token;
        std::optional<std::uint32_t> size;
    };
    // The larger side counts: 180X120 gives 180 and +16x+48 gives 48. Both sides must be there and
    // fit 32 bits, so 4294967295 passes and 4294967296 does not. A plus sign is allowed, but a
    // minus sign or a leading space is not.
    const Row rows[] = {
        {"32x32", 32},
        {"180X120", 180},
        {"+16x+48", 48},
        {"16x16x16", std::nullopt},
        {"any", std::nullopt},
        {"x16", std::nullopt},
        {"16x", std::nullopt},
        {"-1x16", std::nullopt},
        {"4294967295x1", 4294967295u},
        {"4294967296x1", std::nullopt},
        {" 16x16", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(parse_icon_size(row.token), row.size);
    }
}

// The page's address matters because relative links are resolved against it.
std::vector<IconCandidate> ranked(const std::string& html, const char* page = "https://a.test/") {
    return rank_icon_candidates(find_tags(html, "link"), url_of(page));
}

TEST(IconRanking, OrdersByAppearanceThenSize) {
    struct Row {
        const char* name;
        std::string html;
        std::vector<std::string> order;
    };
    // Touch icons come first, then dark, plain and light ones; within the same appearance SVG
    // leads and size decides the rest. A repeated address keeps its first place. Links that are
    // not https, relations that name no icon and blank addresses drop out, while spaces around an
    // address are trimmed.
    const Row rows[] = {
        {"sizes 16, 180, 32",
         R"(<link rel=icon sizes=16x16 href=/16.png><link rel=icon sizes=180x180 href=/180.png>)"
         R"(<link rel=icon sizes=32x32 href=/32.png>)",
         {"https://a.test/180.png", "https://a.test/32.png", "https://a.test/16.png"}},
        {"256 before 512 before none",
         R"(<link rel=icon href=/n.png><link rel=icon sizes=512x512 href=/512.png>)"
         R"(<link rel=icon sizes=256x256 href=/256.png>)",
         {"https://a.test/256.png", "https://a.test/512.png", "https://a.test/n.png"}},
        {"svg by type or path before 180 px",
         R"(<link rel=icon sizes=180x180 href=/180.png><link rel=icon href=/i.SVG>)"
         R"(<link rel=icon type=image/svg+xml href=/t>)",
         {"https://a.test/i.SVG", "https://a.test/t", "https://a.test/180.png"}},
        {"dark, plain, light, with any touch icon first",
         R"x(<link rel=icon media="(prefers-color-scheme: light)" href=/l.png>)x"
         R"x(<link rel=icon href=/p.png><link rel="shortcut icon")x"
         R"x( media="(PREFERS-color-scheme:  dark)" href=/d.png>)x"
         R"x(<link rel=apple-touch-icon-precomposed href=/t.png>)x",
         {"https://a.test/t.png", "https://a.test/d.png", "https://a.test/p.png",
          "https://a.test/l.png"}},
        {"equal ranks keep page order, a URL counts once",
         R"(<link rel=icon href=/b.png><link rel=icon href=/a.png><link rel=icon href=/b.png>)",
         {"https://a.test/b.png", "https://a.test/a.png"}},
        {"size past 20127 ranks after none",
         R"(<link rel=icon sizes=20128x1 href=/huge.png><link rel=icon href=/none.png>)",
         {"https://a.test/none.png", "https://a.test/huge.png"}},
        {"only https icons, relations that name an icon",
         R"(<link rel=icon href="data:image/png;base64,AA"><link rel=icon href=http://a.test/h.png>)"
         R"(<link rel=stylesheet href=/s.css><link rel=icon href="  "><link rel=ICON href=" /k.png ">)",
         {"https://a.test/k.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hrefs(ranked(row.html)), row.order);
    }
}

TEST(IconRanking, GivesTheSizeRanks) {
    // A lower rank is better. The numbers fit size - 127 for the large icon (180 gives 53) and
    // 10128 - size for the small ones (32 gives 10096, 16 gives 10112). A lone "any" gives 20000,
    // but next to 180x180 it is ignored. By the same sum 20128 gives 20001, which is why such a
    // size ranks behind an icon without one.
    const auto candidates = ranked(
        R"(<link rel=icon sizes=16x16 href=/16.png><link rel=icon sizes="any 180x180" href=/180.png>)"
        R"(<link rel=icon sizes=32x32 href=/32.png><link rel=icon sizes=any href=/any.png>)");
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].size_rank, 53u);
    EXPECT_EQ(candidates[1].size_rank, 10096u);
    EXPECT_EQ(candidates[2].size_rank, 10112u);
    EXPECT_EQ(candidates[3].size_rank, 20000u);
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(SiteName, TakesTheFirstUsableKeyInOrder) {
    struct Row {
        const char* name;
        std::string html;
        std::optional<std::string> site_name;
    };
    // Only the first tag of a key is looked at: when it is empty, the next key is tried and not a
    // later tag of the same key. The limit of 40 counts characters, so 40 letters of two bytes
    // each pass. A property attribute hides the name attribute beside it. The literals are split
    // after \x7F and \x9F because the b would otherwise be read as another hex digit.
    const Row rows[] = {
        {"spaces collapsed, og first",
         R"(<meta name=application-name content=App><meta property=og:site_name content="  Big   Shop ">)",
         "Big Shop"},
        {"an empty first og hides a later one",
         R"(<meta property=og:site_name content=""><meta property=og:site_name content=Later>)"
         R"(<meta name=application-name content=App>)",
         "App"},
        {"41 characters are too many",
         R"(<meta property=og:site_name content=")" + std::string(41, 'a') +
             R"("><meta name=apple-mobile-web-app-title content=Title>)",
         "Title"},
        {"40 characters of two bytes each pass",
         R"(<meta property=og:site_name content=")" + repeat("\xC3\xA9", 40) + R"(">)",
         repeat("\xC3\xA9", 40)},
        {"property decides the key",
         R"(<meta property=description name=application-name content=Nope>)", std::nullopt},
        {"controls are refused",
         "<meta property=og:site_name content=\"a\x7F"
         "b\"><meta name=application-name content=\"a\xC2\x9F"
         "b\">",
         std::nullopt},
        {"keys compared lower-cased", R"(<meta NAME=Application-Name content=Mixed>)", "Mixed"},
        {"nothing", "<p>", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(site_name_of(find_tags(row.html, "meta")), row.site_name);
    }
}

TEST(IconUrls, AddsTheFallbacksAroundTheBestCandidates) {
    const vault::Url site = url_of("https://a.test/");
    struct Row {
        const char* name;
        std::string html;
        std::vector<std::string> tries;
    };
    // Four addresses at most in these rows. The site's touch icon goes first unless the page
    // declares one, then come the best candidates, two or three of them, and favicon.ico closes
    // the list unless it is already there.
    const Row rows[] = {
        {"no page candidates",
         "",
         {"https://a.test/apple-touch-icon.png", "https://a.test/favicon.ico"}},
        {"a touch icon leaves out the touch fallback",
         R"(<link rel=icon href=/1.png><link rel=icon href=/2.png><link rel=icon href=/3.png>)"
         R"(<link rel=apple-touch-icon href=/t.png>)",
         {"https://a.test/t.png", "https://a.test/1.png", "https://a.test/2.png",
          "https://a.test/favicon.ico"}},
        {"no touch icon: the touch fallback and the best two",
         R"(<link rel=icon href=/1.png><link rel=icon href=/2.png><link rel=icon href=/3.png>)",
         {"https://a.test/apple-touch-icon.png", "https://a.test/1.png", "https://a.test/2.png",
          "https://a.test/favicon.ico"}},
        {"a declared favicon stays where it ranks",
         R"(<link rel=icon href=/favicon.ico>)",
         {"https://a.test/apple-touch-icon.png", "https://a.test/favicon.ico"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hrefs(icon_urls_to_try(site, ranked(row.html))), row.tries);
    }
}

TEST(IconUrls, FallbacksStayOnTheSiteWhileLinksFollowThePage) {
    // The page lies on another host than the site, as after a redirect. The relative i.png
    // resolves to the page's folder, while both fallbacks keep to a.test.
    const auto candidates = ranked(R"(<link rel=icon href=i.png>)", "https://www.other.test/home/");
    EXPECT_EQ(hrefs(icon_urls_to_try(url_of("https://a.test/"), candidates)),
              (std::vector<std::string>{"https://a.test/apple-touch-icon.png",
                                        "https://www.other.test/home/i.png",
                                        "https://a.test/favicon.ico"}));
}

TEST(PageContentType, AcceptsHtmlAndWhatCannotBeRead) {
    struct Row {
        std::optional<std::string> content_type;
        bool accepted;
    };
    // A missing header and one with a byte outside ASCII are accepted, as they say nothing
    // definite against HTML. Otherwise the start of the value decides, in any case, so text/htmlx
    // passes too. A header that is present but empty is refused, and so is a leading space.
    const Row rows[] = {
        {std::nullopt, true},
        {"text/\x80html", true},
        {"TEXT/HTML; charset=UTF-8", true},
        {"application/xhtml+xml", true},
        {"text/htmlx", true},
        {"", false},
        {" text/html", false},
        {"image/png", false},
        {"text/plain", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content_type.value_or("(none)"));
        EXPECT_EQ(is_page_content_type(row.content_type), row.accepted);
    }
}

TEST(Utf8Lossy, ReplacesEveryIllFormedSequence) {
    // 0xFF can start no UTF-8 sequence, 0xC3 0xA9 is a whole character, and 0xE2 0x82 is a
    // three-byte character cut off before its last byte.
    const std::vector<std::uint8_t> bytes = {'a', 0xFF, 'b', 0xC3, 0xA9, 0xE2, 0x82};
    const std::string text = decode_utf8_lossy(bytes);
    // The bad byte becomes U+FFFD, and the good characters after it stay as they are.
    EXPECT_TRUE(
        text.starts_with("a\xEF\xBF\xBD"
                         "b\xC3\xA9"));
    // Checks only the end, so it is left open whether the two bytes cut off give one replacement
    // character or two.
    EXPECT_TRUE(text.ends_with("\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace vorlamen::icons
