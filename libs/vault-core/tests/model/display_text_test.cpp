/*
 * Pins the short texts shown for a vault item: subtitle, title, identity name, concealed value and
 * postal address. Small builders make one item content per kind with only the fields a row needs,
 * and the tables compare the resulting text exactly. The subtitle is the centre: it picks a source
 * by kind and falls back in a set order, and the title uses it when the item's own title is blank.
 * White space is treated differently from one function to the next, which many rows are there to
 * hold fixed.
 */
#include "vault/model/display_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vault/crypto/code_text.h"

namespace vorlamen::vault {
namespace {

SecretString text(std::string_view value) {
    return SecretString(value);
}

ItemContent login(std::vector<std::string_view> urls, std::string_view username = "") {
    Login l;
    for (std::string_view url : urls) {
        l.urls.push_back(text(url));
    }
    l.username = text(username);
    return ItemContent(std::move(l));
}

ItemContent card(std::string_view issuer, std::string_view number) {
    CreditCard c;
    c.issuer = text(issuer);
    c.number = text(number);
    return ItemContent(std::move(c));
}

ItemContent company(std::string_view trade, std::string_view legal, std::string_view email) {
    Identity i;
    // The entity kind must be set here, as it makes the subtitle look at trade and legal name;
    // person() leaves it at its default and gets first and last name.
    i.entity = IdentityEntity::Company;
    i.trade_name = text(trade);
    i.legal_name = text(legal);
    i.email = text(email);
    return ItemContent(std::move(i));
}

ItemContent person(std::string_view first, std::string_view middle, std::string_view last,
                   std::string_view email = "") {
    Identity i;
    i.first_name = text(first);
    i.middle_name = text(middle);
    i.last_name = text(last);
    i.email = text(email);
    return ItemContent(std::move(i));
}

ItemContent api_key(std::string_view host) {
    ApiKey k;
    k.host = text(host);
    return ItemContent(std::move(k));
}

ItemContent account(std::string_view code) {
    AccountCode a;
    a.code = text(code);
    return ItemContent(std::move(a));
}

ItemContent wifi(std::string_view ssid) {
    Wifi w;
    w.ssid = text(ssid);
    return ItemContent(std::move(w));
}

// The unit is a string, not a char, so that characters of several UTF-8 bytes can be repeated.
std::string repeat(std::string_view unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

TEST(Subtitle, ByKind) {
    const std::array<std::uint8_t, code_payload_bytes> key_bytes{1, 2,  3,  4,  5,  6,  7,  8,
                                                                 9, 10, 11, 12, 13, 14, 15, 16};
    // Both codes carry the same payload, so only the prefix can account for their different
    // subtitles.
    const SecretString secret_key = format_secret_key(key_bytes, secret_key_prefix);
    const SecretString recovery_code = format_secret_key(key_bytes, recovery_code_prefix);
    // Each é takes two bytes in UTF-8, so sixty of them are 120 bytes; the row passes only if the
    // limit counts characters.
    const std::string sixty = repeat("\u00e9", 60);
    const std::string sixty_one = repeat("\u00e9", 61);

    struct Row {
        const char* name;
        ItemContent content;
        std::string notes;
        std::string subtitle;
    } rows[] = {
        {"second address when the first has no host", login({"exa mple", "WWW.Example.COM/path"}),
         "", "example.com"},
        {"first address with a host wins", login({"https://a.test/x", "b.test"}), "", "a.test"},
        {"host of a scheme-less address", login({" sub.example.org:8080/p "}), "",
         "sub.example.org"},
        {"international name in ASCII form", login({"https://b\u00fccher.example"}), "",
         "xn--bcher-kva.example"},
        {"IPv6 in brackets", login({"http://[::1]:80/"}), "", "[::1]"},
        {"www. alone stays", login({"https://www./"}), "", "www."},
        {"empty host is no host", login({"file:///etc", "mailto:x"}, " me "), "", "me"},
        {"no addresses: trimmed user name", login({}, "  alice "), "", "alice"},
        {"no addresses, blank user name", login({"  "}, "   "), "", ""},
        {"note: first non-blank line trimmed", ItemContent(SecureNote{}), "\n  \r\n  hello  \r\nx",
         "hello"},
        {"note line of 60 characters whole", ItemContent(SecureNote{}), sixty, sixty},
        {"note line of 61 characters cut", ItemContent(SecureNote{}), sixty_one,
         repeat("\u00e9", 59) + "\u2026"},
        {"white space before the cut goes", ItemContent(SecureNote{}),
         repeat("a", 50) + repeat(" ", 9) + repeat("b", 5), repeat("a", 50) + "\u2026"},
        {"note all blank", ItemContent(SecureNote{}), " \n\t\n", ""},
        {"card issuer trimmed", card("  Banco X ", "4111"), "", "Banco X"},
        {"card without issuer shows the brand", card("", "4111 1111 1111 1111"), "", "Visa"},
        {"issuer of spaces counts as none", card("   ", "3782 822463 10005"), "",
         "American Express"},
        {"no issuer, no brand", card("", "1234"), "", ""},
        {"company trade name", company(" Acme ", "Acme Ltd", "a@x.test"), "", "Acme"},
        {"company without trade name: legal name", company("", "Acme Ltd", "a@x.test"), "",
         "Acme Ltd"},
        {"trade name of spaces: e-mail, even with a legal name",
         company("   ", "Acme Ltd", " a@x.test "), "", "a@x.test"},
        {"person first and last", person("Ana", "", "Silva"), "", "Ana Silva"},
        {"person without names: e-mail", person("", "", "", "p@x.test"), "", "p@x.test"},
        {"api key host", api_key(" h "), "", "h's Key"},
        {"api key without host", api_key("  "), "", "Key"},
        {"well-formed secret key", account(secret_key.view()), "", "Account key"},
        {"secret key typed loosely", account(" v1" + std::string(secret_key.view().substr(2))), "",
         "Account key"},
        {"recovery code", account(recovery_code.view()), "", "Recovery code"},
        {"empty code", account(""), "", "Recovery code"},
        {"wifi trimmed", wifi(" home "), "", "home"},
        {"wifi blank", wifi(" "), "", ""},
        {"invalid utf-8 never fails", login({"\xff\xfe"}, "\xc3"), "", "\xc3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(item_subtitle(row.content, row.notes), row.subtitle)
            << item_subtitle(row.content, row.notes).view();
    }
}

TEST(Subtitle, DisplayTitleFallsBack) {
    Item item;
    item.content = login({}, " bob ");
    item.title = text("  My bank ");
    EXPECT_EQ(display_title(item), "My bank");
    // The ideographic space U+3000 counts as blank too, so trimming has to know more than ASCII
    // white space. The title stays blank from here on, and the later checks all see the fallback.
    item.title = text(" \u3000 ");
    EXPECT_EQ(display_title(item), "bob");
    item.content = login({}, "   ");
    EXPECT_EQ(display_title(item), "");

    item.content = ItemContent(SecureNote{});
    item.notes = text("\n first line ");
    EXPECT_EQ(display_title(item), "first line");
}

TEST(Subtitle, IdentityDisplayName) {
    struct Row {
        const char* name;
        ItemContent content;
        std::string_view shown;
    } rows[] = {
        {"all three", person("Ana", "Maria", "Silva"), "Ana Maria Silva"},
        {"no middle", person("Ana", "", "Silva"), "Ana Silva"},
        {"only last", person("", "", "Silva"), "Silva"},
        {"parts are not trimmed", person(" ", "", "Silva"), "  Silva"},
        {"none", person("", "", ""), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The result of identity() is dereferenced unchecked, so every row's content has to be an
        // identity.
        EXPECT_EQ(identity_display_name(*row.content.identity()), row.shown);
    }
}

TEST(ConcealedDots, OnePerScalarValueWithinBounds) {
    struct Row {
        const char* name;
        std::string_view value;
        std::size_t dots;
    } rows[] = {
        {"empty", "", 3},
        {"one character", "x", 3},
        {"three", "abc", 3},
        {"a formatted tax id", "123.456.789-09", 12},
        {"eleven", "12345678901", 11},
        {"forty", "0123456789012345678901234567890123456789", 12},
        {"scalar values, not bytes", "\u00E9\u00E9\u00E9\u00E9\U0001F600", 5},
        {"invalid bytes count one each", "\xFF\xFE\xFD\xFC", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected;
        for (std::size_t i = 0; i < row.dots; ++i) {
            expected += "\u2022";
        }
        EXPECT_EQ(concealed_dots(row.value), expected);
    }
}

TEST(AddressText, JoinsPresentPartsByLine) {
    struct Row {
        const char* name;
        Address address;
        std::string_view expected;
    };
    // All six parameters have the same type, so swapped arguments would still compile; the order
    // is the one in which the parts are printed.
    const auto address = [](std::string_view l1, std::string_view l2, std::string_view city,
                            std::string_view region, std::string_view postal,
                            std::string_view country) {
        Address a;
        a.line1 = SecretString(l1);
        a.line2 = SecretString(l2);
        a.city = SecretString(city);
        a.region = SecretString(region);
        a.postal_code = SecretString(postal);
        a.country = SecretString(country);
        return a;
    };
    const Row rows[] = {
        {"every part", address("1 Main St", "Apt 2", "Springfield", "IL", "62701", "US"),
         "1 Main St, Apt 2\nSpringfield, IL\n62701, US"},
        {"city and country", address("", "", "Lisbon", "", "", "Portugal"), "Lisbon\nPortugal"},
        {"second parts alone", address("", "Apt 2", "", "SP", "", ""), "Apt 2\nSP"},
        {"spaces count as present", address(" ", "", "", "", "", ""), " "},
        {"every part empty", address("", "", "", "", "", ""), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(address_text(row.address).view(), row.expected);
    }
    // The separator appears only between two present parts, which is what lets each address line
    // drop either half.
    EXPECT_EQ(join_present("a", "b").view(), "a, b");
    EXPECT_EQ(join_present("", "b").view(), "b");
    EXPECT_EQ(join_present("a", "").view(), "a");
}

}  // namespace
}  // namespace vorlamen::vault
