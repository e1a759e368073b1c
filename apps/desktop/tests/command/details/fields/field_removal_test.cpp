/*
 * Checks removal in two steps: removal_target reads an item and records what is to go, and
 * clear_field later applies that record to the item as it then is. The main test is a table whose
 * rows build an item, name a field, change the item between the two steps and state whether the
 * removal takes effect. The second test covers fields for which no target is given at all.
 */
#include "command/details/fields/field_removal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/command/details/fields/fixture_items.h"

namespace vorlamen::command::details {
namespace {

using testing::s;

// The item must be a login, as login() is dereferenced directly.
std::vector<std::string> sites(const vault::Item& item) {
    std::vector<std::string> out;
    for (const auto& site : item.content.login()->urls) {
        out.emplace_back(site.view());
    }
    return out;
}

vault::Item three_sites() {
    vault::Item item = testing::sample_login();
    item.content.login()->urls = {s("a.example"), s("b.example"), s("c.example")};
    return item;
}

// The row is read, then the stored item changes (another device, the bridge), then the removal
// is confirmed on the fresh copy: it takes what the row showed, or nothing.
TEST(FieldRemoval, TakesWhatTheRowShowedOrNothing) {
    struct Row {
        const char* name;
        std::function<vault::Item()> make;
        FieldRef field;
        std::function<void(vault::Item&)> meanwhile;
        // The expected answer of clear_field; check then looks at the item itself.
        bool changes;
        std::function<void(const vault::Item&)> check;
    };
    const std::vector<Row> rows = {
        {"the second website goes exactly",
         three_sites,
         {DetailField::Url, 1},
         [](vault::Item&) {},
         true,
         [](const vault::Item& item) {
             EXPECT_EQ(sites(item), (std::vector<std::string>{"a.example", "c.example"}));
         }},
        {"a website added first shifts nothing",
         three_sites,
         {DetailField::Url, 1},
         [](vault::Item& item) {
             // b.example moves from index 1 to 2. Going by the index alone would now take
             // a.example, so the site has to be found by what the target recorded.
             auto& urls = item.content.login()->urls;
             urls.insert(urls.begin(), s("z.example"));
         },
         true,
         [](const vault::Item& item) {
             EXPECT_EQ(sites(item),
                       (std::vector<std::string>{"z.example", "a.example", "c.example"}));
         }},
        {"a website already gone takes nothing else",
         three_sites,
         {DetailField::Url, 1},
         [](vault::Item& item) {
             auto& urls = item.content.login()->urls;
             // Index 1 now holds c.example, which must not go in place of b.example: the answer is
             // false and both remaining sites stay.
             urls.erase(urls.begin() + 1);
         },
         false,
         [](const vault::Item& item) { EXPECT_EQ(sites(item).size(), 2u); }},
        {"a password changed meanwhile stays",
         testing::sample_login,
         {DetailField::Password, 0},
         [](vault::Item& item) { item.content.login()->password = s("new one"); },
         false,
         [](const vault::Item& item) {
             // The target was taken from the old password, so the new value does not match it and
             // is kept.
             EXPECT_EQ(item.content.login()->password.view(), "new one");
         }},
        {"the password",
         testing::sample_login,
         {DetailField::Password, 0},
         [](vault::Item&) {},
         true,
         [](const vault::Item& item) { EXPECT_TRUE(item.content.login()->password.empty()); }},
        {"a passkey gone meanwhile",
         testing::sample_login,
         {DetailField::Passkey, 0},
         [](vault::Item& item) { item.content.login()->passkeys.clear(); },
         false,
         [](const vault::Item&) {}},
        {"the one-time code",
         testing::sample_login,
         {DetailField::Totp, 0},
         [](vault::Item&) {},
         true,
         [](const vault::Item& item) { EXPECT_FALSE(item.content.login()->totp); }},
        {"custom twice: the one at the index",
         [] {
             // Gives x=1, y=2, x=1, so fields 0 and 2 are alike when the target is read. Field 0
             // then changes, which leaves the last one as the match. Once it is gone, a second
             // removal finds no x=1 left.
             vault::Item item = testing::sample_login();
             item.fields.resize(3);
             for (std::size_t i = 0; i < 3; ++i) {
                 item.fields[i].label = s(i == 1 ? "y" : "x");
                 item.fields[i].value = s(i == 1 ? "2" : "1");
             }
             return item;
         },
         {DetailField::Custom, 2},
         [](vault::Item& item) { item.fields[0].value = s("changed"); },
         true,
         [](const vault::Item& item) {
             ASSERT_EQ(item.fields.size(), 2u);
             EXPECT_EQ(item.fields[0].value.view(), "changed");
             EXPECT_EQ(item.fields[1].label.view(), "y");
         }},
        {"the notes",
         testing::sample_login,
         {DetailField::Notes, 0},
         [](vault::Item&) {},
         true,
         [](const vault::Item& item) { EXPECT_TRUE(item.notes.empty()); }},
        {"a card's expiry",
         [] { return testing::card_item("4111111111111111"); },
         {DetailField::CardExpiry, 0},
         [](vault::Item&) {},
         true,
         [](const vault::Item& item) { EXPECT_FALSE(item.content.credit_card()->expiry); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vault::Item item = row.make();
        // Taken before meanwhile runs, so it describes the item as the row showed it.
        const std::optional<RemovalTarget> target = removal_target(item, row.field);
        ASSERT_TRUE(target);
        row.meanwhile(item);
        EXPECT_EQ(clear_field(item, *target), row.changes);
        row.check(item);
        // The same target is applied again to the item just cleared; for a site, the one that
        // moved up into its place must stay.
        EXPECT_FALSE(clear_field(item, *target)) << "a second confirmation removes nothing more";
    }
}

TEST(FieldRemoval, FieldsThatCannotGo) {
    const vault::Item wifi = testing::wifi_item(vault::WifiSecurity::Wpa2);
    // The same item gives a target for its Ssid but none for its security, so the field decides
    // here, not the kind of item.
    EXPECT_FALSE(removal_target(wifi, {DetailField::WifiSecurity, 0}));
    EXPECT_TRUE(removal_target(wifi, {DetailField::Ssid, 0}));
    const vault::Item login = testing::sample_login();
    // sample_login has no user name, and an empty field leaves nothing to remove.
    EXPECT_FALSE(removal_target(login, {DetailField::Username, 0})) << "empty";
    EXPECT_FALSE(removal_target(login, {DetailField::Url, 9})) << "past the list";
    EXPECT_FALSE(removal_target(login, {DetailField::CardNumber, 0})) << "another kind";
    EXPECT_FALSE(removal_target(login, {DetailField::SignIn, 0}));
}

}  // namespace
}  // namespace vorlamen::command::details
