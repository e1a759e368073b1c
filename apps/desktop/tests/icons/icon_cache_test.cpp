/*
 * Checks how site icons pass between a vault's logins, a table of icons by site and the list of
 * sites still to fetch. The first three tests call is_current_icon, title_is_placeholder and
 * with_site_icon on items in memory. The rest use a new store: scan_for_missing_icons yields
 * updates, which copy_site_icons writes, and sites to fetch, whose icons come back through
 * keep_site_icons. Time is passed in as a fixed now and names come from test_namer, so results do
 * not depend on the clock.
 */
#include "icons/icon_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "sync/records/shared_vault.h"
#include "vault/base/encoding.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::icons {
namespace {

using vault::Item;
using vault::SiteIcon;
using vault::VaultErrorKind;

// In milliseconds, like fetched_at, and fixed, so that an age can be set exactly one millisecond
// past current_icon_age_ms.
constexpr std::int64_t now = 1'800'000'000'000;

// The defaults give an icon that counts as current: one second old and with tile 2. A test changes
// one argument to make it stale, unfit or named.
SiteIcon icon_for(const std::string& site, std::optional<std::int64_t> fetched_at = now - 1000,
                  std::optional<std::uint8_t> tile = 2, std::optional<std::string> name = {}) {
    // The three image bytes are no real PNG; the tests compare icons as values and never draw
    // them.
    return SiteIcon{site, "image/png", vault::Bytes{1, 2, 3}, std::move(name), fetched_at, tile};
}

// The order of urls matters, since the first one alone decides the login's site. An empty title
// leaves the item open to a rename.
Item login(const std::string& title, std::vector<std::string> urls,
           std::optional<SiteIcon> icon = std::nullopt) {
    Item item = vault::testing::login_item(title, "pw", 0);
    for (const std::string& url : urls) {
        item.content.login()->urls.emplace_back(url);
    }
    item.site_icon = std::move(icon);
    return item;
}

// Names an icon by its page name, else by its site: enough to see where names are used.
std::optional<std::string> test_namer(const SiteIcon& icon) {
    // An icon of shop.example without a page name becomes "Site shop.example", which one of the
    // placeholder rows relies on.
    return icon.name ? icon.name : std::optional<std::string>("Site " + icon.site);
}

TEST(CurrentIcon, FollowsSiteTileAndAgeWithoutOverflow) {
    // A plain now - fetched_at would overflow with these two: max - min and min - max both lie
    // outside 64 bits.
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    struct Row {
        const char* name;
        std::vector<std::string> urls;
        std::optional<SiteIcon> icon;
        std::int64_t now;
        bool current;
    };
    // An icon is current up to and including an age of 90 days, and a fetch time in the future
    // counts as current. Tile 1, no tile and no fetch time each fail on their own, though the rest
    // of the icon is good. "http first" fails because the site comes from the first address, and
    // an https address behind it does not help.
    const Row rows[] = {
        {"fresh", {"https://shop.example"}, icon_for("shop.example"), now, true},
        {"exactly 90 days",
         {"shop.example"},
         icon_for("shop.example", now - current_icon_age_ms),
         now,
         true},
        {"a millisecond older",
         {"shop.example"},
         icon_for("shop.example", now - current_icon_age_ms - 1),
         now,
         false},
        {"in the future", {"shop.example"}, icon_for("shop.example", max), now, true},
        {"fetched at the earliest time",
         {"shop.example"},
         icon_for("shop.example", min),
         max,
         false},
        {"now at the earliest time", {"shop.example"}, icon_for("shop.example", max), min, true},
        {"tile 1", {"shop.example"}, icon_for("shop.example", now, 1), now, false},
        {"no tile", {"shop.example"}, icon_for("shop.example", now, std::nullopt), now, false},
        {"no fetched_at", {"shop.example"}, icon_for("shop.example", std::nullopt), now, false},
        {"another site", {"shop.example"}, icon_for("other.example"), now, false},
        {"the port counts",
         {"https://shop.example:8443/"},
         icon_for("shop.example:8443"),
         now,
         true},
        {"http first",
         {"http://shop.example", "https://shop.example"},
         icon_for("shop.example"),
         now,
         false},
        {"no icon", {"shop.example"}, std::nullopt, now, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Item item = login("t", row.urls, row.icon);
        EXPECT_EQ(is_current_icon(item, item_site_key(item), row.now), row.current);
    }
    // An item that is no login has no site key.
    EXPECT_FALSE(item_site_key(vault::testing::note_item("note")));
}

TEST(PlaceholderTitle, IsEmptyTheHostOrTheIconsName) {
    struct Row {
        std::string title;
        std::string site;
        std::optional<SiteIcon> icon;
        bool placeholder;
    };
    const Row rows[] = {
        {"", "shop.example", std::nullopt, true},
        {"  \t", "shop.example", std::nullopt, true},
        {"shop.example", "shop.example:8443", std::nullopt, true},
        {" www.shop.example ", "www.shop.example", std::nullopt, true},
        {"shop.example", "www.shop.example", std::nullopt, true},
        {"www.shop.example", "shop.example", std::nullopt, false},
        {"My shop", "shop.example", std::nullopt, false},
        {"Shop", "shop.example", icon_for("shop.example", now, 2, "Shop"), true},
        {"Site shop.example", "shop.example", icon_for("shop.example"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title + " / " + row.site);
        const Item item = login(row.title, {"https://" + row.site}, row.icon);
        EXPECT_EQ(title_is_placeholder(item, row.site, test_namer), row.placeholder);
    }
    const Item named =
        login("Shop", {"https://shop.example"}, icon_for("shop.example", now, 2, "Shop"));
    // The icon's name counts only through the namer, so without one the title "Shop" is taken as
    // the user's own.
    EXPECT_FALSE(title_is_placeholder(named, "shop.example", nullptr));
}

// with_site_icon returns a changed copy or nothing, so an empty result tells the caller that there
// is nothing to write.
TEST(WithSiteIcon, CopiesOnlyWhatFitsAndChanges) {
    const SiteIcon icon = icon_for("shop.example", now, 2, "Shop");
    const Item empty_title = login("", {"https://shop.example/login"});
    const auto renamed = with_site_icon(empty_title, icon, test_namer);
    ASSERT_TRUE(renamed);
    // An empty title is a placeholder and takes the icon's name. The id stays, so the copy still
    // stands for the same item.
    EXPECT_EQ(renamed->title.view(), "Shop");
    EXPECT_EQ(renamed->site_icon, icon);
    EXPECT_EQ(renamed->id, empty_title.id);

    // Without a namer the icon is still copied, and only the rename is left out.
    const auto unnamed = with_site_icon(empty_title, icon, nullptr);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->title.view(), "");

    const Item kept_title = login("Work login", {"https://shop.example"});
    EXPECT_EQ(with_site_icon(kept_title, icon, test_namer)->title.view(), "Work login");
    // Nothing comes back for a login at another site, nor, in the next check, for one that already
    // has this very icon and title.
    EXPECT_FALSE(with_site_icon(login("", {"https://other.example"}), icon, test_namer));
    EXPECT_FALSE(with_site_icon(login("Shop", {"https://shop.example"}, icon), icon, test_namer));
    // The login holds an earlier icon without a page name, so there is a change to write although
    // the title "Shop" stays.
    EXPECT_TRUE(
        with_site_icon(login("Shop", {"https://shop.example"}, icon_for("shop.example", now - 1)),
                       icon, test_namer));
}

// Gives each test its own store in its own directory. gtest builds a new fixture for each test, so
// no item or icon row carries over.
class IconCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(vault::testing::create_store(db_, account_)); }
    vault::VaultStore& store() { return *store_; }

    // The order of items is the storage order that ties fall back on. A failed ASSERT ends this
    // helper and not the calling test, which runs on with the failure recorded.
    void save(const std::vector<Item>& items) {
        ASSERT_TRUE(vault::save_new_item_to_space(store(), items, std::nullopt).has_value());
    }
    // A server copy that makes the item read-only.
    void make_read_only(const vault::ItemId& id, bool owner_deleted) {
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.wrapped_key.ciphertext = vault::Bytes(48);
        row.owner.id = account_.row.id;
        row.grantee.id = account_.row.id;
        // There are two ways to be read-only: the View permission, or a deleted owner, which
        // blocks changes even with Manage.
        row.permission =
            owner_deleted ? vault::ItemPermission::Manage : vault::ItemPermission::View;
        row.level = row.permission;
        row.owner_deleted = owner_deleted;
        ASSERT_TRUE(vault::upsert_server_item(store(), row, true).has_value());
    }
    // Reads the item back from the store, since the Item a test holds does not follow later
    // writes.
    Item stored(const vault::ItemId& id) { return *vault::read_item(store(), id); }

    // The order of these members matters: db_ is built from dir_, and destruction runs in reverse,
    // so the store goes before its directory.
    vault::testing::TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.db";
    vault::testing::TestAccount account_ = vault::testing::make_account();
    // Optional, so that a test can move the store out and reset it. store() must not be called
    // after that.
    std::optional<vault::VaultStore> store_;
};

TEST_F(IconCacheTest, TheScanCopiesDonorsAndListsTheSitesToFetchByTitle) {
    // Two logins can give an icon for shop.example. The one fetched at now - 5 beats the one at
    // now - 50, so taker gets this one.
    const Item donor =
        login("Shop", {"https://shop.example"}, icon_for("shop.example", now - 5, 2, "Shop"));
    const Item older =
        login("Shop old", {"https://shop.example"}, icon_for("shop.example", now - 50));
    const Item taker = login("", {"https://shop.example/cart"});
    const Item zed = login("zed", {"https://zed.example"});
    const Item alpha = login("Alpha", {"https://alpha.example"});
    const Item alpha_two = login("alpha 2", {"https://alpha.example"});
    // One millisecond past the age limit, so beta.example is fetched again although the login has
    // an icon.
    const Item stale = login("Beta", {"https://beta.example"},
                             icon_for("beta.example", now - current_icon_age_ms - 1));
    // Neither an http address nor a note gives a site, so these two appear nowhere in the result.
    const Item plain_http = login("h", {"http://plain.example"});
    save({donor, older, taker, zed, alpha, alpha_two, stale, plain_http,
          vault::testing::note_item("n")});

    const auto scan = scan_for_missing_icons(store(), now, test_namer);
    ASSERT_TRUE(scan) << scan.error().debug();
    // Ordered by title (Alpha, Beta, zed), though zed was saved before the other two.
    EXPECT_EQ(scan->sites,
              (std::vector<std::string>{"alpha.example", "beta.example", "zed.example"}));
    // Both logins wait for a single fetch, so the site is listed once with two ids.
    EXPECT_EQ(scan->waiting.at("alpha.example"),
              (std::vector<vault::ItemId>{alpha.id, alpha_two.id}));
    // older is no update: its own icon is still current, even though donor's is fresher.
    ASSERT_EQ(scan->updates.size(), 1u);
    EXPECT_EQ(scan->updates[0].id, taker.id);
    EXPECT_EQ(scan->updates[0].title.view(), "Shop");  // the empty title takes the site's name
    EXPECT_EQ(scan->updates[0].site_icon, donor.site_icon);

    // The scan's updates reach the store through this call, and the counter that moves from before
    // to after shows that something was written.
    const auto copied = copy_site_icons(store(), scan->updates);
    ASSERT_TRUE(copied);
    EXPECT_GT(copied->after, copied->before);
    EXPECT_EQ(stored(taker.id).site_icon, donor.site_icon);
}

TEST_F(IconCacheTest, OnEqualFetchTimesTheFirstDonorInStorageOrderGivesItsIcon) {
    const Item first =
        login("First", {"https://shop.example"}, icon_for("shop.example", now - 5, 2, "One"));
    const Item taker = login("", {"https://shop.example/cart"});
    // Saved behind taker with the same fetch time as first, so only the order of the donors can
    // decide. choose_vault_icon settles a tie the other way and takes the later item.
    const Item second =
        login("Second", {"https://shop.example"}, icon_for("shop.example", now - 5, 2, "Two"));
    save({first, taker, second});
    const auto scan = scan_for_missing_icons(store(), now, test_namer);
    ASSERT_TRUE(scan) << scan.error().debug();
    ASSERT_EQ(scan->updates.size(), 1u);
    EXPECT_EQ(scan->updates[0].id, taker.id);
    EXPECT_EQ(scan->updates[0].site_icon, first.site_icon);
    // A donor covers the site, so nothing is left to fetch.
    EXPECT_TRUE(scan->sites.empty());
}

TEST_F(IconCacheTest, TheSitesToFetchFollowTitlesFoldedToLowerCaseEachOnce) {
    // Lowered and sorted, the titles are 1 viewed, 2 shop, 3 mine, three times shop, then the two
    // with an umlaut, whose first letter lies past ASCII. Their sites run e, d, e, b, a, a, c, c,
    // and each site counts at its first place.
    const Item upper = login("SHOP", {"https://b.example"});
    const Item lower = login("shop", {"https://a.example"});
    const Item mixed = login("Shop", {"https://a.example"});
    const Item umlaut_upper = login("\u00c4PFEL", {"https://c.example"});
    const Item umlaut_lower = login("\u00e4pfel", {"https://c.example"});
    const Item digits = login("2 shop", {"https://d.example"});
    // A read-only login lists its site first; a later one that may change still waits for it.
    const Item read_only = login("1 viewed", {"https://e.example"});
    const Item changeable = login("3 mine", {"https://e.example"});
    save({upper, lower, mixed, umlaut_upper, umlaut_lower, digits, read_only, changeable});
    make_read_only(read_only.id, false);

    const auto scan = scan_for_missing_icons(store(), now, test_namer);
    ASSERT_TRUE(scan) << scan.error().debug();
    // Equal once lowered ("SHOP", "shop", "Shop"; "\u00c4PFEL", "\u00e4pfel"): storage order.
    EXPECT_EQ(scan->sites, (std::vector<std::string>{"e.example", "d.example", "b.example",
                                                     "a.example", "c.example"}));
    // By raw bytes "Shop" would come before "shop". Folded they are equal, so lower, saved first,
    // stays first.
    EXPECT_EQ(scan->waiting.at("a.example"), (std::vector<vault::ItemId>{lower.id, mixed.id}));
    EXPECT_EQ(scan->waiting.at("b.example"), (std::vector<vault::ItemId>{upper.id}));
    EXPECT_EQ(scan->waiting.at("c.example"),
              (std::vector<vault::ItemId>{umlaut_upper.id, umlaut_lower.id}));
    // The read-only login gives the site its place in the list but does not wait, as no icon may
    // be written to it.
    EXPECT_EQ(scan->waiting.at("e.example"), (std::vector<vault::ItemId>{changeable.id}));
    EXPECT_EQ(scan->waiting.size(), 5u);
}

TEST_F(IconCacheTest, ARenameComesFromTheCurrentIconsName) {
    // The title equals the host, so it is a placeholder even though the login already has a
    // current icon. The scan then asks for a rename without a fetch.
    const Item placeholder = login("shop.example", {"https://shop.example"},
                                   icon_for("shop.example", now, 2, "Big Shop"));
    // The same icon under a title of the user's own gives no update.
    const Item own =
        login("Mine", {"https://shop.example"}, icon_for("shop.example", now, 2, "Big Shop"));
    save({placeholder, own});
    const auto scan = scan_for_missing_icons(store(), now, test_namer);
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->updates.size(), 1u);
    EXPECT_EQ(scan->updates[0].id, placeholder.id);
    EXPECT_EQ(scan->updates[0].title.view(), "Big Shop");
    EXPECT_TRUE(scan->sites.empty());
    // The updates above were not written, so the placeholder is still stored. Without a namer
    // there is no name to give it.
    EXPECT_TRUE(scan_for_missing_icons(store(), now, nullptr)->updates.empty());
}

TEST_F(IconCacheTest, AReadOnlyLoginIsFetchedOnlyWithoutATableRowAndNeverChanged) {
    const Item viewed = login("viewed.example", {"https://viewed.example"});
    const Item orphan = login("Orphan", {"https://orphan.example"});
    const Item covered = login("", {"https://covered.example"});
    save({viewed, orphan, covered});
    // All three become read-only, two by permission and orphan by its deleted owner. The titles of
    // viewed and covered are placeholders, so a rename would show up if the scan ignored this.
    make_read_only(viewed.id, false);
    make_read_only(orphan.id, true);
    make_read_only(covered.id, false);
    // A read-only login cannot take a fetched icon itself, so the row in the table is what tells
    // the scan that its site is done.
    ASSERT_TRUE(
        vault::write_site_icon(store(), store().conn(), icon_for("covered.example")).has_value());

    const auto scan = scan_for_missing_icons(store(), now, test_namer);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->sites, (std::vector<std::string>{"orphan.example", "viewed.example"}));
    EXPECT_TRUE(scan->waiting.empty());
    EXPECT_TRUE(scan->updates.empty());

    // The scan does not list viewed as waiting; passing it here checks that keep_site_icons itself
    // leaves a read-only item alone. The icon still goes into the table.
    const auto kept = keep_site_icons(store(), {icon_for("viewed.example", now, 2, "V")},
                                      {viewed.id}, test_namer);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->sites, (std::vector<std::string>{"viewed.example"}));
    EXPECT_FALSE(stored(viewed.id).site_icon);
    EXPECT_EQ(stored(viewed.id).title.view(), "viewed.example");  // a placeholder, kept
    EXPECT_EQ(vault::has_icon_row(store(), "viewed.example"), true);
}

TEST_F(IconCacheTest, KeepAppliesTheLatestIconToWaitingItemsAndWritesTheTable) {
    const Item waiting = login("", {"https://shop.example"});
    // Fetched at now + 10, later than both icons given to the call, so this one stays.
    const Item newer = login("Own", {"https://shop.example"}, icon_for("shop.example", now + 10));
    const Item trashed = login("", {"https://shop.example"});
    save({waiting, newer, trashed});
    ASSERT_TRUE(vault::trash_item(store(), trashed.id, now).has_value());
    const SiteIcon first = icon_for("shop.example", now - 2, 2, "First");
    const SiteIcon second = icon_for("shop.example", now, 2, "Second");
    // Ids that cannot take an icon, here a trashed item and an id that no item has, are passed
    // over without failing the call.
    const auto kept =
        keep_site_icons(store(), {first, second},
                        {waiting.id, newer.id, trashed.id, vault::new_item_id()}, test_namer);
    ASSERT_TRUE(kept) << kept.error().debug();
    // One entry for each icon given, so a site given twice is listed twice.
    EXPECT_EQ(kept->sites, (std::vector<std::string>{"shop.example", "shop.example"}));
    EXPECT_GT(kept->counters.after, kept->counters.before);
    // "Second" is both the last in the list and the later fetch, and the new title comes from it
    // as well.
    EXPECT_EQ(stored(waiting.id).site_icon, second);
    EXPECT_EQ(stored(waiting.id).title.view(), "Second");
    EXPECT_EQ(stored(newer.id).site_icon, newer.site_icon);
    EXPECT_FALSE(stored(trashed.id).site_icon);
    const auto table = vault::list_site_icons(store());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("shop.example"), second);

    // With no waiting item the icons still go into the table.
    ASSERT_TRUE(keep_site_icons(store(), {icon_for("lone.example")}, {}, test_namer));
    EXPECT_EQ(vault::has_icon_row(store(), "lone.example"), true);
}

// Compares the stored form of a row with what a separate Python script reads, so a change of
// format shows up even while writing and reading in the program still agree.
TEST_F(IconCacheTest, ARowIsOpenedFromOutsideTheProgram) {
    const SiteIcon icon = icon_for("shop.example", now, 2, "Shop");
    ASSERT_TRUE(keep_site_icons(store(), {icon}, {}, test_namer));
    // Hex turns the raw bytes of the key and the account id into plain words for the shell
    // command.
    const std::string key = vault::encode_hex(*store().cache_key());
    const std::string command = std::string(VORLAMEN_SYSTEM_PYTHON) + " " +
                                VORLAMEN_ICON_ROW_READER + " " + db_.string() + " " + key + " " +
                                vault::encode_hex(account_.row.id) + " shop.example";
    std::string output;
    // If popen gives null, output stays empty and the comparison at the end fails, so a script
    // that never started cannot pass.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        // fgets returns at most 511 characters at a time, so a longer line arrives in pieces that
        // are joined here.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        // pclose waits for the script to end and returns its status, where 0 is a normal exit.
        EXPECT_EQ(::pclose(pipe), 0);
    }
    const auto json = icon.to_json();
    ASSERT_TRUE(json);
    EXPECT_EQ(output, std::string(json->begin(), json->end()) + "\n");
}

TEST_F(IconCacheTest, ALockedOrClosedVaultEndsTheTasksAsLocked) {
    save({login("", {"https://shop.example"})});
    store().lock();
    EXPECT_EQ(scan_for_missing_icons(store(), now, test_namer).error(), VaultErrorKind::Locked);
    EXPECT_EQ(keep_site_icons(store(), {icon_for("shop.example")}, {}, test_namer).error(),
              VaultErrorKind::Locked);
    // The store moves into the SharedVault and the emptied store_ is reset, so the checks below go
    // through shared alone.
    sync::SharedVault shared(std::move(*store_));
    store_.reset();
    shared.close();
    EXPECT_EQ(scan_for_missing_icons(shared, now, test_namer).error(), VaultErrorKind::Locked);
    // A closed vault gives Locked even when there are no updates to write, rather than an empty
    // success.
    EXPECT_EQ(copy_site_icons(shared, {}).error(), VaultErrorKind::Locked);
}

}  // namespace
}  // namespace vorlamen::icons
