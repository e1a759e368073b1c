#include "vault/web/site_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vorlamen::vault {
namespace {

std::vector<SecretString> addresses(std::initializer_list<std::string_view> texts) {
    std::vector<SecretString> out;
    for (std::string_view text : texts) {
        out.emplace_back(text);
    }
    return out;
}

TEST(SiteKey, OfAddressLists) {
    struct Row {
        const char* name;
        std::vector<SecretString> urls;
        std::optional<std::string> key;
    } rows[] = {
        {"host lower-cased with its port", addresses({"https://Example.COM:8443/x"}),
         "example.com:8443"},
        {"default port is not kept", addresses({"https://example.com:443/login"}), "example.com"},
        {"no port", addresses({"https://example.com"}), "example.com"},
        {"http first address gives none", addresses({"http://example.com", "https://example.com"}),
         std::nullopt},
        {"bare host reads as https", addresses({"example.com"}), "example.com"},
        {"bare host with path and port", addresses({"Example.com:8080/a"}), "example.com:8080"},
        {"blank addresses skipped", addresses({"", " \u00A0\t", " https://b.example "}),
         "b.example"},
        {"only blank addresses", addresses({" ", ""}), std::nullopt},
        {"empty list", addresses({}), std::nullopt},
        {"host without scheme read again", addresses({"localhost:8080"}), "localhost:8080"},
        {"parses neither way", addresses({"exa mple.com", "https://b.example"}), std::nullopt},
        {"an address with a scheme and authority is not read again",
         addresses({"https://exa mple.com"}), std::nullopt},
        {"other scheme", addresses({"ftp://example.com"}), std::nullopt},
        {"no host: read again, the scheme as credentials", addresses({"mailto:a@example.com"}),
         "example.com"},
        {"international domain in its ASCII form", addresses({"https://Bücher.example"}),
         "xn--bcher-kva.example"},
        {"IPv6 in brackets", addresses({"https://[0:0::1]:8443/"}), "[::1]:8443"},
        {"IPv4", addresses({"https://127.000.0.1"}), "127.0.0.1"},
        {"credentials not kept", addresses({"https://user:pw@example.com"}), "example.com"},
        {"scheme case", addresses({"HTTPS://example.com"}), "example.com"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(site_key(row.urls), row.key);
    }
}

TEST(SiteKey, ReadsAnAddressOnce) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<AddressReading> reading;
        std::string_view scheme;
        std::string_view host;
        std::optional<std::uint16_t> port;
    } rows[] = {
        {"as is", " https://Example.com:8443/x ", AddressReading::AsIs, "https", "example.com",
         8443},
        {"http kept as http", "http://example.com", AddressReading::AsIs, "http", "example.com",
         std::nullopt},
        {"empty host of a file URL", "file:///x", AddressReading::AsIs, "file", "", std::nullopt},
        {"after no host", "localhost:8080", AddressReading::AfterNoHost, "https", "localhost",
         8080},
        {"after failure", "example.com/a", AddressReading::AfterFailure, "https", "example.com",
         std::nullopt},
        {"blank", " \u3000 ", std::nullopt, "", "", std::nullopt},
        {"neither way", "a b", std::nullopt, "", "", std::nullopt},
        {"no host, and a bad port behind https", "mailto:x", std::nullopt, "", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<SiteAddress> read = read_site_address(row.text);
        ASSERT_EQ(read.has_value(), row.reading.has_value());
        if (!read) {
            continue;
        }
        EXPECT_EQ(read->reading, *row.reading);
        EXPECT_EQ(read->scheme, row.scheme);
        EXPECT_EQ(serialize_host(read->host), row.host);
        EXPECT_EQ(read->port, row.port);
        // The key of the kept reading is the key of the list that holds only this address.
        EXPECT_EQ(site_key(*read), site_key(addresses({row.text})));
    }
}

// Plain https addresses take a shortcut: for each, and for the near misses around it, the list's
// key must be the key of the full reading.
TEST(SiteKey, PlainAddressesKeyAsTheFullReadingDoes) {
    const std::string label63(63, 'a');
    const std::string long_host = "x." + std::string(260, 'b') + ".com";
    const std::vector<std::string> texts = {
        "https://example.com",
        "https://Shop.Example.COM/login?next=/a#top",
        "HTTPS://example.com/",
        "https://a-b.example-1.test?x",
        "https://-a-.com/",
        "https://localhost",
        "https://a#b",
        "https://a..b/",
        "https://.a.com/",
        "https://a.com./",
        "https://a.com../",
        "https://1.2.3.4/",
        "https://a.0x10/",
        "https://a.123/",
        "https://a.1b/",
        "https://0x7f.1/",
        "https://xn--bcher-kva.example/",
        "https://XN--bcher-kva.example/",
        "https://a.xn--p1ai/",
        "https://a.com:443/",
        "https://a.com:8443/",
        "https://user@a.com/",
        "https://a.com\\x",
        "https:///a.com",
        "https:a.com",
        "https://a_b.com/",
        "https://a%41.com/",
        "https://a.com /",
        "https://a.com\t/",
        "https://exa\nmple.com/",
        " https://a.com",
        "https://" + label63 + ".com/",
        "https://" + label63 + "a.com/",
        "https://" + long_host + "/",
        "https://a.com/\xC2\xA0",
        "https://a.com\xC2\xA0",
        "https://",
        "https:///",
        "https://?",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::optional<SiteAddress> read = read_site_address(text);
        const std::optional<std::string> full = read ? site_key(*read) : std::nullopt;
        const std::vector<SecretString> list = addresses({text});
        EXPECT_EQ(site_key(list), full);
        if (const auto in_place = site_key_in_place(list)) {
            EXPECT_EQ(std::optional<std::string>(*in_place), full);
        }
    }
}

// The key without a copy: a view into the deciding address when its host is plain and lower
// case; nothing whenever the key needs a copy, another reading or does not exist.
TEST(SiteKey, InPlaceOnlyForPlainLowerCaseHosts) {
    struct Row {
        const char* name;
        std::vector<SecretString> urls;
        std::optional<std::string> key;
    } rows[] = {
        {"plain", addresses({"https://shop.example/login"}), "shop.example"},
        {"after blank addresses", addresses({" ", "https://b.example?x"}), "b.example"},
        {"a later address never looked at", addresses({"https://a.example", "https://B.example"}),
         "a.example"},
        {"upper case needs a copy", addresses({"https://Shop.example"}), std::nullopt},
        {"a port needs the full reading", addresses({"https://a.example:8443/"}), std::nullopt},
        {"a bare host needs the full reading", addresses({"a.example"}), std::nullopt},
        {"an http first address has no key", addresses({"http://a.example", "https://a.example"}),
         std::nullopt},
        {"no address", addresses({}), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto in_place = site_key_in_place(row.urls);
        ASSERT_EQ(in_place.has_value(), row.key.has_value());
        if (!in_place) {
            continue;
        }
        EXPECT_EQ(*in_place, *row.key);
        EXPECT_EQ(std::optional<std::string>(*in_place), site_key(row.urls));
        const bool inside = std::any_of(row.urls.begin(), row.urls.end(), [&](const auto& url) {
            const std::string_view text = url.view();
            return in_place->data() >= text.data() &&
                   in_place->data() + in_place->size() <= text.data() + text.size();
        });
        EXPECT_TRUE(inside) << "a view of the address itself";
    }
}

}  // namespace
}  // namespace vorlamen::vault
