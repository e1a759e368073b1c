#include "vault/web/url.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::vault {
namespace {

struct HrefRow {
    const char* name;
    std::string input;
    const char* href;  // nullptr: the input fails
};

void expect_hrefs(const std::vector<HrefRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto url = parse_url(row.input);
        if (row.href == nullptr) {
            EXPECT_FALSE(url.has_value()) << url->href();
        } else {
            ASSERT_TRUE(url.has_value()) << describe(url.error());
            EXPECT_EQ(url->href(), row.href);
        }
    }
}

// The examples the site-matching and display code relies on; answers as Node 20's URL gives them.
TEST(ParseUrl, ReadsHostsAndOrigins) {
    struct Row {
        const char* input;
        const char* host_and_port;
        const char* origin;
    };
    const Row rows[] = {
        {"HTTPS://WWW.Example.COM/Path?q=1", "www.example.com", "https://www.example.com"},
        {"http://0x7f.1/", "127.0.0.1", "http://127.0.0.1"},
        {"http://[0:0::1]:8080/x", "[::1]:8080", "http://[::1]:8080"},
        {"https://bücher.de/", "xn--bcher-kva.de", "https://xn--bcher-kva.de"},
        {"https://example.com:443/a", "example.com", "https://example.com"},
        {"http://example.com:8080/", "example.com:8080", "http://example.com:8080"},
        {"localhost:8080", "", "null"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto url = parse_url(row.input);
        ASSERT_TRUE(url.has_value()) << describe(url.error());
        EXPECT_EQ(url->host_and_port(), row.host_and_port);
        EXPECT_EQ(url->origin(), row.origin);
    }
    const auto bare = parse_url("localhost:8080");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->scheme, "localhost");
    EXPECT_FALSE(bare->host.has_value());
    EXPECT_TRUE(bare->opaque_path);
}

TEST(ParseUrl, GivesHostKindsAndAddresses) {
    const auto v4 = parse_url("http://192.168.0.1/");
    ASSERT_TRUE(v4.has_value());
    EXPECT_EQ(v4->host->kind, HostKind::Ipv4);
    EXPECT_EQ(v4->host->ipv4, 0xC0A80001u);

    const auto v6 = parse_url("http://[2001:db8::ff00:42:8329]/");
    ASSERT_TRUE(v6.has_value());
    EXPECT_EQ(v6->host->kind, HostKind::Ipv6);
    const std::array<std::uint16_t, 8> pieces{0x2001, 0xdb8, 0, 0, 0, 0xff00, 0x42, 0x8329};
    EXPECT_EQ(v6->host->ipv6, pieces);

    const auto opaque = parse_url("sc://Host.Example/");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(opaque->host->kind, HostKind::Opaque);
    EXPECT_EQ(opaque->host->name, "Host.Example");

    const auto file = parse_url("file:///etc/hosts");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->host->kind, HostKind::Empty);
    EXPECT_EQ(serialize_host(*file->host), "");
}

// Numbers past their range fail whatever their length; saturation must not turn a long run of
// digits into a valid value, nor refuse leading zeros that leave a small one (answers: Node 20).
TEST(ParseUrl, ChecksNumbersForOverflow) {
    expect_hrefs({
        {"ipv4 2^32", "http://4294967296/", nullptr},
        {"ipv4 2^32 - 1", "http://4294967295/", "http://255.255.255.255/"},
        {"ipv4 23 digits", "http://99999999999999999999999/", nullptr},
        {"ipv4 long hex part", "http://1.2.3.0x100000000/", nullptr},
        {"ipv4 hex leading zeros", "http://0x0000000000000000000000001/", "http://0.0.0.1/"},
        {"ipv4 octal past 255", "http://0400.1.1.1/", nullptr},
        {"port 65536", "http://h:65536/", nullptr},
        {"port 2^64 + 80", "http://h:18446744073709551696/", nullptr},
        {"port long zeros then default", std::string("https://h:") + std::string(40, '0') + "443/",
         "https://h/"},
        {"port long zeros on http", "http://h:0000000000000000000000000000443/", "http://h:443/"},
        {"ipv6 piece past 16 bits", "http://[12345::]/", nullptr},
        {"ipv6 embedded ipv4 past 255", "http://[::1.2.3.256]/", nullptr},
    });
}

// Ill-formed UTF-8 reads as U+FFFD (EF BF BD) per the Encoding Standard, one per maximal subpart;
// Python's bytes.decode("utf-8", "replace") gives the same replacements for these bytes.
TEST(ParseUrl, ReadsIllFormedUtf8AsReplacementCharacter) {
    expect_hrefs({
        {"lone continuation byte", "https://example.com/\x80", "https://example.com/%EF%BF%BD"},
        {"invalid lead byte", "https://example.com/a\xFFz", "https://example.com/a%EF%BF%BDz"},
        {"truncated three-byte sequence", "https://example.com/\xE2\x82",
         "https://example.com/%EF%BF%BD"},
        {"truncated four-byte then ASCII", "https://example.com/\xF0\x9F\x98x",
         "https://example.com/%EF%BF%BDx"},
        {"encoded surrogate", "https://example.com/\xED\xA0\x80",
         "https://example.com/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"overlong slash", "https://example.com/\xC0\xAF",
         "https://example.com/%EF%BF%BD%EF%BF%BD"},
        {"in query and fragment", "https://example.com/?\xC3#\xC3",
         "https://example.com/?%EF%BF%BD#%EF%BF%BD"},
        {"in an opaque path", "mailto:\xFF", "mailto:%EF%BF%BD"},
        {"in a domain", "https://exa\xFFmple.com/", nullptr},
        {"percent-encoded in a domain", "https://exa%FFmple.com/", nullptr},
        {"in an opaque host", "sc://a\xFF/", "sc://a%EF%BF%BD/"},
    });
}

// Where the authority ends and what it holds: an "@" after the host, credentials, ports, brackets,
// escapes and letters that the host reading changes (answers: Node 20).
TEST(ParseUrl, ReadsTheAuthorityWhereverItEnds) {
    expect_hrefs({
        {"@ in the path", "https://example.com/a@b", "https://example.com/a@b"},
        {"@ in the query", "https://example.com?to=a@b.com", "https://example.com/?to=a@b.com"},
        {"@ in the fragment", "https://example.com#a@b", "https://example.com/#a@b"},
        {"@ in the path after a port", "http://h:81/a@b", "http://h:81/a@b"},
        {"username", "https://user@Example.com/", "https://user@example.com/"},
        {"username and password", "https://user:pass@Example.COM:8080/x",
         "https://user:pass@example.com:8080/x"},
        {"colon in the password", "https://a:b:c@h/", "https://a:b%3Ac@h/"},
        {"@ in the password", "https://a:b@c@h/", "https://a:b%40c@h/"},
        {"upper case", "HTTPS://WWW.EXAMPLE.COM/Path", "https://www.example.com/Path"},
        {"port", "http://example.com:8080/", "http://example.com:8080/"},
        {"default port", "https://example.com:443", "https://example.com/"},
        {"empty port", "http://example.com:/x", "http://example.com/x"},
        {"port then query", "http://h:81?q", "http://h:81/?q"},
        {"port then fragment", "http://h:81#f", "http://h:81/#f"},
        {"port with a letter", "http://h:8a/", nullptr},
        {"second colon in the port", "http://h:80:81/", nullptr},
        {"colon before any host", "https://:443/", nullptr},
        {"ipv4 and port", "https://192.168.0.10:8443/admin", "https://192.168.0.10:8443/admin"},
        {"ipv6", "http://[2001:DB8::1]/", "http://[2001:db8::1]/"},
        {"ipv6 and port", "http://[::1]:8080", "http://[::1]:8080/"},
        {"ipv6 with credentials", "http://u:p@[::1]:81/", "http://u:p@[::1]:81/"},
        {"bracket in the port", "http://a:[80]/", nullptr},
        {"percent escape in the host", "https://ex%41mple.com/", "https://example.com/"},
        {"percent escape in the username", "https://a%40b@h/", "https://a%40b@h/"},
        {"non-ASCII host", "https://Bücher.de:8080/", "https://xn--bcher-kva.de:8080/"},
        {"backslash ends a special host", "https://example.com\\path", "https://example.com/path"},
        {"host alone", "https://example.com", "https://example.com/"},
        {"opaque host and port", "sc://Host:99/x", "sc://Host:99/x"},
        {"opaque host then query", "sc://Host?q", "sc://Host?q"},
        {"opaque host with an escape", "sc://H%41st/", "sc://H%41st/"},
        {"no host", "https://", nullptr},
        {"empty opaque host", "sc://", "sc://"},
        {"empty opaque host then path", "sc:///x", "sc:///x"},
        {"empty credentials", "https://@h/", "https://h/"},
        {"port out of range", "https://h:65536/", nullptr},
    });
}

TEST(ParseUrl, ResolvesAgainstBase) {
    const auto base = parse_url("https://user:pw@example.com:8443/dir/page?x=1#top");
    ASSERT_TRUE(base.has_value());
    struct Row {
        const char* input;
        const char* href;
    };
    const Row rows[] = {
        {"other", "https://user:pw@example.com:8443/dir/other"},
        {"../up?y", "https://user:pw@example.com:8443/up?y"},
        {"#frag", "https://user:pw@example.com:8443/dir/page?x=1#frag"},
        {"", "https://user:pw@example.com:8443/dir/page?x=1"},
        {"//other.example/", "https://other.example/"},
        {"http:x", "http://x/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto url = parse_url(row.input, *base);
        ASSERT_TRUE(url.has_value()) << describe(url.error());
        EXPECT_EQ(url->href(), row.href);
    }

    const auto opaque = parse_url("mailto:a@b");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(parse_url("x", *opaque).error(), UrlError::MissingScheme);
    EXPECT_EQ(parse_url("#f", *opaque)->href(), "mailto:a@b#f");
    EXPECT_EQ(parse_url("x").error(), UrlError::MissingScheme);
}

TEST(ParseUrl, NamesWhyItFails) {
    struct Row {
        const char* input;
        UrlError error;
    };
    const Row rows[] = {
        {"example.com", UrlError::MissingScheme},
        {"https://user:secret@/", UrlError::MissingHost},
        {"https://", UrlError::MissingHost},
        {"sc://:8080/", UrlError::MissingHost},
        {"https://a b/", UrlError::InvalidHostCodePoint},
        {"https://%zz.com/", UrlError::InvalidHostCodePoint},
        {"https://xn--a.com/", UrlError::DomainToAscii},
        {"https://\xC2\xAD/", UrlError::DomainToAscii},  // a soft hyphen maps to nothing
        {"http://1.2.3.4.5/", UrlError::InvalidIpv4},
        {"http://[::1/", UrlError::InvalidIpv6},
        {"http://h:8o/", UrlError::InvalidPort},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto url = parse_url(row.input);
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error(), row.error);
        EXPECT_FALSE(describe(url.error()).empty());
    }
}

// Long inputs: twenty thousand segments climbed back past the root, and ten thousand "@" signs of
// which every one but the last belongs to the username.
TEST(ParseUrl, ResolvesManyDotSegments) {
    std::string input = "https://example.com";
    for (int i = 0; i < 20000; ++i) {
        input += "/a";
    }
    for (int i = 0; i < 20001; ++i) {
        input += "/..";
    }
    input += "/end";
    const auto url = parse_url(input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), "https://example.com/end");

    std::string at_signs = "https://";
    for (int i = 0; i < 10000; ++i) {
        at_signs += "u@";
    }
    at_signs += "example.com/";
    const auto credentials = parse_url(at_signs);
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->hostname(), "example.com");
    EXPECT_EQ(credentials->username.size(), 1 + 9999 * 4);  // "u" then "%40u" for each later one
}

}  // namespace
}  // namespace vorlamen::vault
