/*
 * Checks the addresses the menus open and the site label derived from a page's address. The page
 * addresses are plain joins of a base and a path, while the label comes from parsing the address
 * and is empty when that gives no host to save.
 */
#include "command/list_math/menu_addresses.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::command {
namespace {

TEST(MenuAddresses, SiteBaseIsHttpsWithoutATrailingSlash) {
    const std::string_view base = site_base_address();
    EXPECT_TRUE(base.starts_with("https://")) << base;
    // The page paths bring their own slash, so one at the end of the base would be doubled.
    EXPECT_FALSE(base.ends_with("/")) << base;
}

TEST(MenuAddresses, ChangelogAndManualPages) {
    struct Case {
        std::string_view base;
        bool portuguese;
        std::string help;
    };
    // The Portuguese page has no language prefix, unlike the English one, and a path in the base
    // is kept.
    for (const Case& c :
         {Case{"https://vorlamen.example", false, "https://vorlamen.example/en/help"},
          Case{"https://vorlamen.example", true, "https://vorlamen.example/ajuda"},
          Case{"https://x.example/site", false, "https://x.example/site/en/help"}}) {
        EXPECT_EQ(help_address(c.base, c.portuguese), c.help);
    }
    EXPECT_EQ(changelog_address("https://vorlamen.example", "0.9.0"),
              "https://vorlamen.example/changelog#v0.9.0");
    // Written as given: nothing is escaped.
    EXPECT_EQ(changelog_address("https://a.example", "1.0 beta#2"),
              "https://a.example/changelog#v1.0 beta#2");
}

TEST(MenuAddresses, SiteToSaveLabel) {
    struct Case {
        std::string_view address;
        std::string label;
    };
    for (const Case& c : {
             Case{"https://www.www.shop.example/cart", "shop.example"},
             Case{"https://www.www.www.", ""},
             Case{"https://wwwx.example/", "wwwx.example"},
             Case{"https://shop.www.example/", "shop.www.example"},
             Case{"https://WWW.Shop.Example:8443/a", "shop.example"},
             Case{"http://192.168.0.1/", "192.168.0.1"},
             Case{"https://[::1]/", "[::1]"},
             Case{"https://www.bücher.example/", "xn--bcher-kva.example"},
             Case{"mailto:someone@example.com", ""},
             Case{"not an address", ""},
             Case{"", ""},
         }) {
        EXPECT_EQ(site_to_save_label(c.address), c.label) << c.address;
    }
    // Long runs of "www." are taken off in one pass.
    std::string long_host = "https://";
    // This makes 80,000 characters of prefix, enough for repeated removal from the front to show
    // as a slow test.
    for (int i = 0; i < 20000; ++i) {
        long_host += "www.";
    }
    EXPECT_EQ(site_to_save_label(long_host + "a.example/"), "a.example");
}

}  // namespace
}  // namespace vorlamen::command
