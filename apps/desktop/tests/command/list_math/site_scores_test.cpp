/*
 * Checks the scores that rank logins: a name taken from a site's address, a usage score from the
 * times of use, and a score for how well a login fits a one-time-code entry. Names meet in the
 * form alnum_lower gives them, so punctuation and case play no part in a match on site or title.
 * User names are compared by a stricter rule, as whole names or as the part before the "@".
 */
#include "command/list_math/site_scores.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorlamen::command {
namespace {

// The check does not end the test: a bad address is reported here and an empty Url goes on, since
// the fatal kind needs a function that returns nothing.
vault::Url url(std::string_view text) {
    auto parsed = vault::parse_url(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : vault::Url{};
}

TEST(SiteName, NamesTheRegistrableDomain) {
    struct Row {
        const char* address;
        std::optional<std::string> name;
    };
    // The name is the label just before the public suffix. "co.uk" and "github.io" are both
    // suffixes, so "a.b.x.github.io" gives "x" and "github.io" itself gives none. Hosts of one
    // label, IP addresses and schemes other than http and https have no name either.
    const Row rows[] = {
        {"https://mail.shop.co.uk/", "shop"},
        {"http://Example.COM/x", "example"},
        {"https://x.github.io/", "x"},
        {"https://a.b.x.github.io/", "x"},
        {"https://www.example.com./", "example"},
        {"https://xn--bcher-kva.de/", "xn--bcher-kva"},
        {"https://github.io/", std::nullopt},
        {"https://co.uk/", std::nullopt},
        {"https://localhost/", std::nullopt},
        {"http://192.168.0.1/", std::nullopt},
        {"http://[::1]/", std::nullopt},
        {"ftp://ftp.example.com/", std::nullopt},
        {"mailto:ana@example.com", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(site_name(url(row.address)), row.name);
    }
}

TEST(UsageScore, WeighsEachUseByItsAge) {
    constexpr std::int64_t day = 86'400'000;
    constexpr std::int64_t now = 1'750'000'000'000;
    const std::int64_t thrice[] = {now - 2 * day, now - 4 * day, now - 6 * day};
    const std::int64_t once_today[] = {now - 1000};
    // Three uses between a day and a week old weigh 70 each, so together they beat a single use
    // today at 100.
    EXPECT_EQ(usage_score(thrice, now), 210u);
    EXPECT_EQ(usage_score(once_today, now), 100u);
    struct Row {
        const char* name;
        std::int64_t t;
        std::uint64_t weight;
    };
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // An age exactly on a limit already takes the lower weight. The two extreme times guard the
    // subtraction: the age of the lowest one does not fit 64 bits and must still count as very
    // old, not wrap into the future.
    const Row rows[] = {
        {"just under a day", now - day + 1, 100},
        {"a day", now - day, 70},
        {"a week", now - 7 * day, 50},
        {"30 days", now - 30 * day, 30},
        {"90 days", now - 90 * day, 10},
        {"in the future", now + day, 100},
        {"lowest time", lowest, 10},
        {"highest time", highest, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int64_t one[] = {row.t};
        EXPECT_EQ(usage_score(one, now), row.weight);
        // Against the lowest clock every time is now or later.
        EXPECT_EQ(usage_score(one, lowest), 100u);
    }
    EXPECT_EQ(usage_score({}, now), 0u);
    // The lowest clock against the highest time and back.
    const std::int64_t low[] = {lowest};
    EXPECT_EQ(usage_score(low, highest), 10u);
}

TEST(AlnumLower, KeepsLettersAndDigits) {
    EXPECT_EQ(alnum_lower("Acme, Inc. #2"), "acmeinc2");
    EXPECT_EQ(alnum_lower("@@"), "");
    // Letters and numbers are judged by Unicode, not ASCII: "Ä" is lower-cased and "½" stays,
    // while the hyphen goes.
    EXPECT_EQ(alnum_lower("\xC3\x84rger-\xC2\xBD"), "\xC3\xA4rger\xC2\xBD");
    EXPECT_EQ(alnum_lower(""), "");
}

TEST(CodeLinkScore, WeighsNamesSitesAndTitles) {
    const std::string acme = alnum_lower("Acme");
    const CodeLinkNames link{acme, "ana@example.com"};
    const std::vector<std::string_view> acme_site{"https://login.acme.com/"};
    const std::vector<std::string_view> other_site{"https://example.org/"};
    const std::vector<std::string_view> bare{"acme"};
    // Past the 256 bytes searched in place, and a host of non-ASCII letters.
    const std::string long_title = std::string(300, '.') + "ACME";
    const std::string long_host = "https://" + std::string(300, 'a') + ".ac-me.com/";
    // The views point into long_host, which must outlive them.
    const std::vector<std::string_view> long_site{long_host};
    const std::vector<std::string_view> unicode_site{
        "https://\xC3\xA9"
        "cole-acme.fr/"};
    struct Row {
        const char* name;
        CodeLinkLogin login;
        std::uint8_t score;
    };
    const Row rows[] = {
        {"user and site", {"ana", "Login", acme_site}, 4},
        {"whole address and site", {"ANA@example.com", "", acme_site}, 4},
        {"user alone", {"ana", "Mail", other_site}, 3},
        {"site alone", {"bob", "Mail", acme_site}, 2},
        {"a site that is no URL", {"", "", bare}, 2},
        {"title", {"", "Acme portal", other_site}, 1},
        {"long title", {"", long_title, other_site}, 1},
        {"non-ASCII title",
         {"",
          "\xC3\x89"
          "cole A-cme",
          other_site},
         1},
        {"non-ASCII title without the name",
         {"",
          "\xC3\x81"
          "cme",
          other_site},
         0},
        {"long host", {"", "", long_site}, 2},
        {"non-ASCII host", {"", "", unicode_site}, 2},
        {"neither", {"", "Mail", other_site}, 0},
        {"user name with another address", {"ana@other.com", "", other_site}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(code_link_score(link, row.login), row.score);
    }
}

TEST(CodeLinkScore, EmptyNamesNeverMatch) {
    const std::string acme = alnum_lower("acme");
    const std::vector<std::string_view> none;
    // An account name starting with "@" has an empty local part: no user name matches it.
    EXPECT_EQ(code_link_score({acme, "@acme"}, {"", "Mail", none}), 0);
    EXPECT_EQ(code_link_score({acme, ""}, {"", "Mail", none}), 0);
    // Names are trimmed first, so two names of spaces are both empty and do not match.
    EXPECT_EQ(code_link_score({acme, "  "}, {"  ", "Mail", none}), 0);
    EXPECT_FALSE(code_link_names_match("@@", ""));
    // Both have an empty part before the "@", which must not make them equal; the next line
    // matches as a whole address.
    EXPECT_FALSE(code_link_names_match("@x", "@x2"));
    EXPECT_TRUE(code_link_names_match(" @x ", "@X"));
    // A one-character issuer scores by the names alone.
    const std::string x = alnum_lower("X!");
    const std::vector<std::string_view> x_site{"https://x.com/"};
    EXPECT_EQ(code_link_score({x, "ana"}, {"ana", "x", x_site}), 3);
    EXPECT_EQ(code_link_score({x, "ana"}, {"bob", "x", x_site}), 0);
}

}  // namespace
}  // namespace vorlamen::command
