/*
 * Checks the two guards an icon fetch must pass, mostly with tables of input and expected verdict.
 * One judges a parsed URL by its scheme, credentials and host name; the other judges a socket
 * address by its family, length and range. Each row is traced, so a failure names the input that
 * caused it.
 */
#include "icons/fetch_guard.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

namespace vorlamen::icons {
namespace {

TEST(FetchGuard, PassesOnlyPublicLookingHttpsNames) {
    struct Row {
        const char* url;
        bool passes;
    };
    const Row rows[] = {
        {"https://shop.example.test", true},
        {"https://shop.example.test.", true},
        {"https://shop.example.test..", true},
        {"https://example.com/a?b#c", true},
        {"https://xn--bcher-kva.example/", true},
        {"http://shop.example.test", false},
        {"wss://shop.example.test", false},
        {"https://u@shop.example.test", false},
        {"https://:p@shop.example.test", false},
        {"https://127.0.0.1", false},
        {"https://0x7f.1", false},
        {"https://[::1]", false},
        {"https://localhost", false},
        {"https://printer.local", false},
        {"https://printer.local.", false},
        {"https://db.internal", false},
        {"https://a.localhost", false},
        {"https://com.", false},
        {"https://com", false},
        {"https://notlocal", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const auto url = vault::parse_url(row.url);
        // Each row must parse, so a false verdict comes from the guard and not from the parser.
        ASSERT_TRUE(url);
        EXPECT_EQ(is_fetchable_url(*url), row.passes);
    }
}

TEST(FetchGuard, KeepsTheTrailingDotInTheUrl) {
    const auto url = vault::parse_url("https://shop.example.test./");
    ASSERT_TRUE(url);
    ASSERT_TRUE(is_fetchable_url(*url));
    // The dot is ignored for the verdict only; the URL itself still carries it afterwards.
    EXPECT_EQ(url->href(), "https://shop.example.test./");
}

bool judge(const std::string& text) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        // inet_pton fills in only the address bytes; the family has to be set by hand because the
        // guard reads it through the generic sockaddr.
        v4.sin_family = AF_INET;
        return is_public_address(reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
    }
    if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return is_public_address(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
    }
    ADD_FAILURE() << "not an address: " << text;
    // The failure is already recorded; the value only completes the function.
    return true;
}

TEST(PublicAddress, RefusesEveryNonPublicRangeAtItsEdges) {
    struct Row {
        const char* address;
        bool is_public;
    };
    const Row rows[] = {
        {"0.0.0.0", false},
        {"0.255.255.255", false},
        {"1.0.0.0", true},
        {"9.255.255.255", true},
        {"10.0.0.1", false},
        {"10.255.255.255", false},
        {"11.0.0.0", true},
        {"100.63.255.255", true},
        {"100.64.0.0", false},
        {"100.127.255.255", false},
        {"100.128.0.0", true},
        {"127.0.0.1", false},
        {"127.255.255.254", false},
        {"169.254.1.1", false},
        {"169.253.255.255", true},
        {"172.15.255.255", true},
        {"172.16.0.0", false},
        {"172.31.255.255", false},
        {"172.32.0.0", true},
        {"192.0.0.8", false},
        {"192.0.1.1", true},
        {"192.0.2.1", false},
        {"192.168.1.1", false},
        {"192.169.0.0", true},
        {"198.17.255.255", true},
        {"198.18.0.0", false},
        {"198.19.255.255", false},
        {"198.20.0.0", true},
        {"198.51.100.7", false},
        {"203.0.113.9", false},
        {"203.0.114.0", true},
        {"224.0.0.1", false},
        {"239.255.255.255", false},
        {"240.0.0.1", false},
        {"255.255.255.255", false},
        {"93.184.216.34", true},
        {"::", false},
        {"::1", false},
        {"::2", true},
        {"fc00::1", false},
        {"fdff::1", false},
        {"fe80::1", false},
        {"febf::1", false},
        {"fec0::1", true},
        {"ff02::1", false},
        {"2001:db8::1", false},
        {"2001:db9::1", true},
        {"2606:4700::1111", true},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.1.2.3", false},
        {"::ffff:93.184.216.34", true},
        {"64:ff9b::192.168.0.1", false},
        {"64:ff9b::8.8.8.8", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(judge(row.address), row.is_public);
    }
}

TEST(PublicAddress, RefusesOtherFamiliesAndShortLengths) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    ASSERT_EQ(::inet_pton(AF_INET, "93.184.216.34", &v4.sin_addr), 1);
    // Shows that the address passes at full length, so the refusal on the next line, one byte
    // shorter, is due to the length alone.
    EXPECT_TRUE(is_public_address(reinterpret_cast<const sockaddr*>(&v4), sizeof v4));
    EXPECT_FALSE(is_public_address(reinterpret_cast<const sockaddr*>(&v4), sizeof v4 - 1));
    EXPECT_FALSE(is_public_address(nullptr, sizeof v4));
    sockaddr unix_address{};
    unix_address.sa_family = AF_UNIX;
    EXPECT_FALSE(is_public_address(&unix_address, sizeof unix_address));
}

}  // namespace
}  // namespace vorlamen::icons
