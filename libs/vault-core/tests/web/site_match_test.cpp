#include "vault/web/site_match.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <string>

namespace vorlamen::vault {
namespace {

TEST(SiteMatch, ComparesSavedSiteWithPage) {
    struct Row {
        const char* name;
        const char* saved;
        const char* page;
        SiteMatch expected;
    };
    const Row rows[] = {
        {"http site, https page of a subdomain", "http://example.com", "https://login.example.com",
         SiteMatch::SameSite},
        {"https site never matches http", "https://example.com", "http://example.com",
         SiteMatch::NoMatch},
        {"no scheme reads as https", "example.com", "https://example.com/x", SiteMatch::Exact},
        {"no scheme, https page only", "example.com", "http://example.com/x", SiteMatch::NoMatch},
        {"single label, default port", "http://intranet", "http://intranet:80/", SiteMatch::Exact},
        {"single label, other port", "http://intranet", "http://intranet:8080/",
         SiteMatch::NoMatch},
        {"single label with port, no scheme (retried: no host)", "intranet:8080",
         "https://intranet:8080/", SiteMatch::Exact},
        {"localhost with port, no scheme", "localhost:3000", "https://localhost:3000/",
         SiteMatch::Exact},
        {"tenants of a private suffix", "https://a.github.io", "https://b.github.io",
         SiteMatch::NoMatch},
        {"under one tenant", "https://a.github.io", "https://x.a.github.io", SiteMatch::SameSite},
        {"the private suffix itself", "https://github.io", "https://github.io/", SiteMatch::Exact},
        {"suffix against a tenant", "https://github.io", "https://a.github.io", SiteMatch::NoMatch},
        {"tenant against its suffix", "https://a.github.io", "https://github.io",
         SiteMatch::NoMatch},
        {"public suffix against a domain", "https://co.uk", "https://bbc.co.uk",
         SiteMatch::NoMatch},
        {"subdomain against registrable domain", "https://www.bbc.co.uk", "https://bbc.co.uk",
         SiteMatch::SameSite},
        {"other registrable domain", "https://example.com", "https://example.org",
         SiteMatch::NoMatch},
        {"suffix that only looks alike", "https://ample.com", "https://example.com",
         SiteMatch::NoMatch},
        {"registrable domain ignores ports", "https://example.com:8443", "https://example.com/",
         SiteMatch::Exact},
        {"ports ignored on same site", "http://example.com:81", "https://a.example.com:444",
         SiteMatch::SameSite},
        {"trailing dot is another host", "https://example.com.", "https://example.com/",
         SiteMatch::SameSite},
        {"IP against domain", "https://127.0.0.1", "https://localhost", SiteMatch::NoMatch},
        {"IPv4 default port", "http://10.0.0.1", "http://10.0.0.1:80/x", SiteMatch::Exact},
        {"IPv4 http site on https page", "http://10.0.0.1", "https://10.0.0.1/",
         SiteMatch::NoMatch},
        {"IPv4 other address", "https://10.0.0.1", "https://10.0.0.2/", SiteMatch::NoMatch},
        {"IPv4 in another form", "https://0x0a.0.0.1", "https://10.0.0.1/", SiteMatch::Exact},
        {"IPv6 same address and port", "http://[::1]:8080", "http://[0::1]:8080/",
         SiteMatch::Exact},
        {"IPv6 other port", "http://[::1]:8080", "http://[::1]:8081/", SiteMatch::NoMatch},
        {"IPv4 against IPv6", "http://[::ffff:127.0.0.1]", "http://127.0.0.1/", SiteMatch::NoMatch},
        {"upper case and IDN", "HTTPS://BÜCHER.de", "https://xn--bcher-kva.de/", SiteMatch::Exact},
        {"surrounding white space", "\xC2\xA0 https://example.com/login \t", "https://example.com/",
         SiteMatch::Exact},
        {"credentials in the saved text", "https://user:pw@example.com", "https://example.com/",
         SiteMatch::Exact},
        {"ftp site", "ftp://example.com", "https://example.com/", SiteMatch::NoMatch},
        {"ws page", "https://example.com", "wss://example.com/", SiteMatch::NoMatch},
        {"blank site", "   ", "https://example.com/", SiteMatch::NoMatch},
        {"site that never parses", "https://exa mple.com", "https://example.com/",
         SiteMatch::NoMatch},
        {"page that does not parse", "https://example.com", "example.com", SiteMatch::NoMatch},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(site_match(row.saved, row.page), row.expected);
        const auto page = parse_url(row.page);
        if (page) {
            EXPECT_EQ(site_match_level(row.saved, *page), row.expected);
            // The saved site read once gives the same answer.
            const auto saved = read_saved_site(row.saved);
            EXPECT_EQ(saved ? site_match(*saved, *page) : SiteMatch::NoMatch, row.expected);
            // Read into storage that holds another address: the same address, or emptied.
            auto kept = read_saved_site("https://kept.example/old?q#f");
            ASSERT_TRUE(kept);
            EXPECT_EQ(read_saved_site(row.saved, kept), saved.has_value());
            EXPECT_EQ(kept, saved);
            // A match never crosses keys, so an index by key finds every matching site.
            if (row.expected != SiteMatch::NoMatch) {
                ASSERT_TRUE(saved);
                const auto key = site_match_key(*saved);
                ASSERT_TRUE(key);
                EXPECT_EQ(key, site_match_key(*page));
            }
        }
    }
}

TEST(SiteMatch, KeysSitesByRegistrableDomainOrHost) {
    const struct {
        const char* url;
        std::optional<std::string> key;
    } rows[] = {
        {"https://www.bbc.co.uk/news", "bbc.co.uk"},
        {"http://a.b.example.com:8080", "example.com"},
        {"https://example.com.", "example.com"},
        {"https://x.a.github.io", "a.github.io"},
        {"https://github.io", "github.io"},
        {"http://intranet", "intranet"},
        {"https://0x0a.0.0.1/", "10.0.0.1"},
        {"http://[0::1]:8080/", "[::1]"},
        {"ftp://example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"urn:example", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        const auto url = parse_url(row.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(site_match_key(*url), row.key);
    }
}

TEST(SiteMatch, KeepsTheCommandWindowCodes) {
    EXPECT_EQ(static_cast<int>(SiteMatch::SameSite), 0);
    EXPECT_EQ(static_cast<int>(SiteMatch::Exact), 1);
    EXPECT_EQ(static_cast<int>(SiteMatch::NoMatch), 2);
}

TEST(IsSecurePage, AcceptsHttpsAndLoopbackHttpOnly) {
    struct Row {
        const char* page;
        bool secure;
    };
    const Row rows[] = {
        {"https://example.com", true},  {"http://localhost:3000", true},
        {"http://app.localhost", true}, {"http://127.5.0.1", true},
        {"http://[::1]/", true},        {"http://0x7f.1/", true},
        {"http://example.com", false},  {"http://192.168.1.1", false},
        {"http://128.0.0.1", false},    {"http://localhost.example.com", false},
        {"http://[::2]/", false},       {"http://[::ffff:127.0.0.1]/", false},
        {"ws://localhost/", false},     {"file:///tmp/x", false},
        {"localhost:3000", false},      {"not an address", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        EXPECT_EQ(is_secure_page(row.page), row.secure);
    }
}

TEST(RegistrableDomain, FollowsTheSuffixListWithItsPrivateSection) {
    struct Row {
        const char* domain;
        std::optional<std::string> registrable;
        std::optional<std::string> suffix;
    };
    const Row rows[] = {
        {"www.bbc.co.uk", "bbc.co.uk", "co.uk"},
        {"co.uk", std::nullopt, "co.uk"},
        {"localhost", std::nullopt, "localhost"},
        {"github.io", std::nullopt, "github.io"},
        {"a.github.io", "a.github.io", "github.io"},
        {"x.a.github.io", "a.github.io", "github.io"},
        {"example.com.", "example.com", "com"},
        {"Example.COM", "example.com", "com"},
        {"shop.example.unknowntld", "example.unknowntld", "unknowntld"},
        {"xn--bcher-kva.de", "xn--bcher-kva.de", "de"},
        {"127.0.0.1", std::nullopt, std::nullopt},
        {"[::1]", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.domain);
        EXPECT_EQ(registrable_domain(row.domain), row.registrable);
        EXPECT_EQ(public_suffix(row.domain), row.suffix);
    }
}

// The host as the parser serialises it: lower case, international labels as "xn--".
std::optional<std::string> serialised_host(const std::string& text) {
    const auto url = parse_url("https://" + text + "/");
    if (!url || !url->host) {
        return std::nullopt;
    }
    return url->hostname();
}

// Every checkPublicSuffix line of test_psl.txt from Debian's publicsuffix package, the list's
// own test cases; "null" means no registrable domain.
TEST(RegistrableDomain, PassesTheListsOwnTests) {
    std::ifstream file(VORLAMEN_TEST_PSL_FILE);
    ASSERT_TRUE(file) << "install Debian's publicsuffix package for " VORLAMEN_TEST_PSL_FILE;
    const std::regex check(R"(^checkPublicSuffix\((null|'[^']*'), (null|'[^']*')\);)");
    bool any = false;
    for (std::string line; std::getline(file, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, check)) {
            continue;
        }
        any = true;
        SCOPED_TRACE(line);
        const auto unquote = [](const std::string& s) -> std::optional<std::string> {
            return s == "null" ? std::nullopt : std::optional(s.substr(1, s.size() - 2));
        };
        const auto input = unquote(m[1].str());
        const auto expected = unquote(m[2].str());
        const auto host = input ? serialised_host(*input) : std::nullopt;
        const auto got = host ? registrable_domain(*host) : std::nullopt;
        EXPECT_EQ(got, expected ? serialised_host(*expected) : std::nullopt);
    }
    EXPECT_TRUE(any);
}

}  // namespace
}  // namespace vorlamen::vault
