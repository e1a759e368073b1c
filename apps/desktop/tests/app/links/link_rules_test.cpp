/*
 * Checks the rules that read opened links, without a window or a context. One set decides what a
 * link of the application's own scheme asks for, and the other which one-time code entries a list
 * of links yields. Both go through a list in order, but they stop differently: the first at the
 * first link that asks for something, the second at the first code link that cannot be read.
 */
#include "app/links/link_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::links {
namespace {

TEST(OwnLinkAction, HostAndPathAreComparedExactlyAfterTheSlashes) {
    struct Row {
        std::string link;
        // Empty when the link asks for nothing, which covers foreign schemes, unknown pages and
        // malformed links alike.
        std::optional<OwnLink> action;
    };
    // Only the scheme ignores letter case; "Settings" and "Devices" are refused. Extra slashes
    // around the page and anything from the question mark on are dropped, but a further path part
    // is not. Escapes are not decoded: %69 is the letter i, yet "sett%69ngs" does not count as
    // "settings". The invitations link leads to the spaces page.
    const Row rows[] = {
        {"vorlamen://settings/devices", SettingsPage{"devices"}},
        {"vorlamen://settings/devices/", SettingsPage{"devices"}},
        {"vorlamen://settings//devices", SettingsPage{"devices"}},
        {"VORLAMEN://settings/devices", SettingsPage{"devices"}},
        {"vorlamen://settings/devices?x=1#y", SettingsPage{"devices"}},
        {"vorlamen://settings/account", SettingsPage{"account"}},
        {"vorlamen://settings/security", SettingsPage{"security"}},
        {"vorlamen://settings/spaces", SettingsPage{"spaces"}},
        {"vorlamen://settings/invitations", SettingsPage{"spaces"}},
        {"vorlamen://open", Open{}},
        {"vorlamen://open/", Open{}},
        {"vorlamen://open//", Open{}},
        {"vorlamen://open/x", std::nullopt},
        {"vorlamen://Settings/devices", std::nullopt},
        {"vorlamen://settings/Devices", std::nullopt},
        {"vorlamen://settings/general", std::nullopt},
        {"vorlamen://settings/about", std::nullopt},
        {"vorlamen://settings", std::nullopt},
        {"vorlamen://settings/devices/more", std::nullopt},
        {"vorlamen:open", std::nullopt},
        {"vorlamen:///open", std::nullopt},
        {"vorlamen://sett%69ngs/devices", std::nullopt},
        {"https://settings/devices", std::nullopt},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV", std::nullopt},
        {"vorlamen://set tings/devices", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(own_link_action(row.link), row.action);
    }
}

TEST(OwnLinkAction, OnlyTheFirstLinkThatAsksForSomethingCounts) {
    // The general page cannot be opened by a link, so the first entry is passed over. The account
    // page wins and the devices link after it is ignored.
    const std::vector<std::string> links = {"vorlamen://settings/general",
                                            "vorlamen://settings/account",
                                            "vorlamen://settings/devices"};
    EXPECT_EQ(first_own_link_action(links), OwnLink(SettingsPage{"account"}));
    EXPECT_EQ(first_own_link_action(std::vector<std::string>{"x", "vorlamen://nothing"}),
              std::nullopt);
}

constexpr const char* shop = "otpauth://totp/Shop:ana@example.test?secret=JBFHX9CSUMMI2IFV";
constexpr const char* bank = "otpauth://totp/Bank:ana?secret=GEZDGNBVGY3TQOJQ";
// This has the code scheme but no secret, so no entry can be made from it.
constexpr const char* unreadable = "otpauth://totp/Broken:ana";
// A migration link without its data. It yields no entries but does not count as unreadable, so the
// links after it are still read.
constexpr const char* empty_migration = "otpauth-migration://offline?x=1";

// Reduces the entries to their account names, which are enough to tell the two links apart and to
// check their order.
std::vector<std::string> accounts(const std::vector<vault::OtpauthEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.emplace_back(entry.account.view());
    }
    return names;
}

TEST(CodeLinkEntries, FromTheFirstCodeToTheFirstLinkThatCannotBeRead) {
    struct Row {
        const char* what;
        std::vector<std::string> links;
        std::vector<std::string> accounts;
    };
    // Shop, unreadable, bank gives only the shop's entry: what was read before the failure is kept
    // and the bank link is never reached. With the unreadable link first the result is empty.
    // Links of other schemes neither add an entry nor end the list.
    const Row rows[] = {
        {"one link", {shop}, {"ana@example.test"}},
        {"in order, other links ignored",
         {"https://x.test", bank, "vorlamen://open", shop},
         {"ana", "ana@example.test"}},
        {"an unreadable link first queues nothing", {unreadable, shop}, {}},
        {"an unreadable link later ends the codes", {shop, unreadable, bank}, {"ana@example.test"}},
        {"a migration link without codes is passed over",
         {empty_migration, shop, empty_migration, bank},
         {"ana@example.test", "ana"}},
        {"letter case of the scheme", {"OTPAUTH://totp/Shop:ana?secret=JBFHX9CSUMMI2IFV"}, {"ana"}},
        {"none", {"vorlamen://settings/devices"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(accounts(code_link_entries(row.links)), row.accounts);
    }
}

}  // namespace
}  // namespace vorlamen::links
