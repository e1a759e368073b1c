/*
 * Compares what a store answers from the items it keeps in memory with what the file holds. The
 * table-driven tests fill a vault, make a first call so that something is kept, change rows
 * through the store, another connection or raw SQL, and then set the answer beside a whole read by
 * a second store. Others damage rows or bytes and expect the listing to fail as a whole, count the
 * memory blocks released around a lock, or list while another store rewrites rows. Raw SQL reaches
 * the file by its path and so goes past the store under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "vault/base/encoding.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/testing/released_blocks.h"
#include "vault/testing/row_rewriter.h"
#include "vault/testing/store_fixture.h"
#include "vault/web/site_key.h"
#include "vault/web/site_match.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::raw_query;
using testing::TempDir;

// More rows than one thread opens and than are looked up in the id's index one by one, so a
// first listing uses every thread it is given and reads the index whole.
constexpr std::size_t many_items = 200;

// Even positions are logins and odd ones notes, so in any non-empty result item 0 is a login.
// Tests rely on that when they edit a password there.
std::vector<Item> mixed_items(std::size_t count) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string title = "item " + std::to_string(i);
        items.push_back(i % 2 == 0 ? testing::login_item(title, "pw " + std::to_string(i))
                                   : testing::note_item(title));
    }
    return items;
}

// The site key a lending must give for the item.
std::optional<std::string> site_key_of(const Item& item) {
    // A note has no login content and so no key; a login can lack one too, when site_key finds
    // none in its addresses.
    const Login* login = item.content.login();
    return login == nullptr ? std::nullopt : site_key(std::span<const SecretString>(login->urls));
}

// Gives each test a new vault with an unlocked store. Tests that build a vault per table row set
// db_ to that row's file, and store() then still stands on the first one.
class ItemListingTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(testing::create_store(db_, account_)); }
    VaultStore& store() { return *store_; }
    // Drops the cache, as every first listing after unlock finds it.
    void unlock_again() { ASSERT_TRUE(unlock_account(store(), account_.key()).has_value()); }
    std::string hex(const ItemId& id) { return encode_hex(id.span()); }

    // The order of these members matters: db_ is built from dir_, and as members are destroyed in
    // reverse, the store goes before the directory its file is in.
    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    std::optional<VaultStore> store_;
};

// A listing shares its items with the cache, so edit() has to part the caller's item from the
// cached one before it is written to. A write in place would show up in the second listing.
TEST_F(ItemListingTest, ChangingAListedItemChangesNeitherTheCacheNorAnotherListing) {
    const std::vector<Item> saved = mixed_items(3);
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    auto first = list_items(store(), ItemFilter::Live);
    ASSERT_TRUE(first.has_value()) << first.error().debug();
    ASSERT_EQ(first->size(), 3u);
    EXPECT_TRUE((*first)[0].is_shared());  // with the cache
    (*first)[0].edit().title = SecretString("changed by the caller");
    (*first)[0].edit().content.login()->password = SecretString("changed too");
    EXPECT_EQ((*first)[0]->title, "changed by the caller");

    // Broken rows: whatever comes now comes from the cache.
    raw_exec(db_, "UPDATE items SET ciphertext = x'00' WHERE 1");
    // This succeeds because no box is opened again: with each ciphertext cut to one byte, reading
    // the rows afresh could not give the items.
    auto second = list_items(store(), ItemFilter::Live);
    ASSERT_TRUE(second.has_value()) << second.error().debug();
    ASSERT_EQ(second->size(), 3u);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // The comparison is with the items as saved, so it also shows that the title and password
        // edits above stayed with the first listing.
        EXPECT_EQ((*second)[i], saved[i]);
    }
    auto read = read_item(store(), saved[0].id);
    ASSERT_TRUE(read.has_value()) << read.error().debug();
    EXPECT_EQ(*read, saved[0]);
    // read_item hands out a copy of its own.
    read->title = SecretString("changed by a reader");
    EXPECT_EQ((*list_items(store(), ItemFilter::Live))[0], saved[0]);
}

TEST_F(ItemListingTest, LockReleasesTheCachedItemsWiped) {
    const std::vector<Item> saved = mixed_items(4);
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    ASSERT_TRUE(list_items(store(), ItemFilter::Live).has_value());  // fills the cache
    // How many blocks the items hold: those of copies of them.
    std::size_t item_blocks = 0;
    {
        // Dropping copies of the same items gives a number to hold the lock against. The counter
        // is made after the copies, so making them does not count.
        std::vector<Item> copies = saved;
        testing::ReleasedBlocks blocks;
        copies.clear();
        item_blocks = blocks.count();
    }
    // With a count of zero the comparison after the lock would hold whatever the cache did.
    ASSERT_GT(item_blocks, 0u);

    // A new counter, started right before the lock, so that it sees the blocks this lock releases.
    // The keys' blocks are among them, which is why the count is a lower bound.
    testing::ReleasedBlocks blocks;
    store().lock();
    EXPECT_GE(blocks.count(), item_blocks);  // the cache's, beside the keys'
    EXPECT_TRUE(blocks.all_zeroed());
    EXPECT_EQ(list_items(store(), ItemFilter::Live).error(), VaultErrorKind::Locked);
}

// Lock drops the cache's share of the items but cannot take away the caller's. The caller then
// holds them alone, and the wiping happens when the caller lets go.
TEST_F(ItemListingTest, AListingHeldAcrossLockStaysTheCallers) {
    const std::vector<Item> saved = mixed_items(2);
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    auto listed = list_items(store(), ItemFilter::Live);
    ASSERT_TRUE(listed.has_value());
    store().lock();
    ASSERT_EQ(listed->size(), 2u);
    // The cache was the other holder; after the lock the listing is the last one.
    EXPECT_FALSE((*listed)[0].is_shared());
    EXPECT_EQ((*listed)[0], saved[0]);
    testing::ReleasedBlocks blocks;
    // The last holder is releasing the items here, so their blocks must come back zeroed just as
    // they do when the cache is the last.
    listed->clear();
    EXPECT_GT(blocks.count(), 0u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST_F(ItemListingTest, TheFirstListingIsTheSameOnOneThreadAndOnFour) {
    const std::vector<Item> saved = mixed_items(many_items);
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // Without this the pass with four threads would be served from what the pass with one
        // thread had kept, and no row would be opened on several threads.
        unlock_again();
        auto first = list_items(store(), ItemFilter::All, threads);
        ASSERT_TRUE(first.has_value()) << first.error().debug();
        ASSERT_EQ(first->size(), saved.size());
        for (std::size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ((*first)[i], saved[i]) << "at " << i;
        }
        // The second comes from the cache, the same again.
        auto warm = list_items(store(), ItemFilter::All, threads);
        ASSERT_TRUE(warm.has_value()) << warm.error().debug();
        EXPECT_EQ(*warm, *first);
    }
}

// A live listing keeps what it read; the next one reads again only the rows this connection
// changed. After each kind of change it must give what a whole new scan gives (a listing inside a
// caller's transaction scans every row), in the same order.
TEST_F(ItemListingTest, AListingAfterAChangeReadsWhatAWholeScanReads) {
    using Step = std::function<void(VaultStore&, const std::vector<Item>&)>;
    // ASSERT_TRUE needs a function that returns void, and when it fails it leaves this lambda, not
    // the step that called it.
    const auto ok = [](const auto& result) {
        ASSERT_TRUE(result.has_value()) << result.error().debug();
    };
    // Works on a copy that keeps the id, so saving it rewrites the existing row while the caller's
    // vector still holds the old item.
    const auto changed = [](Item item, std::string_view title) {
        item.title = SecretString(title);
        return item;
    };
    struct Row {
        const char* name;
        Step before;  // before the first listing
        Step change;  // between the first listing and the one checked
    };
    const Step nothing = [](VaultStore&, const std::vector<Item>&) {};
    const Row rows[] = {
        {"nothing changed", nothing, nothing},
        {"a new item", nothing,
         [&](VaultStore& store, const std::vector<Item>&) {
             ok(save_item(store, testing::note_item("new")));
         }},
        {"an item saved again", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             ok(save_item(store, changed(items[2], "saved again")));
         }},
        {"trashed", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             ok(trash_item(store, items[1].id, 1'700'000'000'000));
         }},
        {"restored",
         [&](VaultStore& store, const std::vector<Item>& items) {
             // Trashed before the first listing, so the kept live items lack it. The restore must
             // then put it back between its neighbours and not at the end.
             ok(trash_item(store, items[3].id, 1'700'000'000'000));
         },
         [&](VaultStore& store, const std::vector<Item>& items) {
             ok(restore_item(store, items[3].id));
         }},
        {"deleted and another saved", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // In a rowid table without AUTOINCREMENT, SQLite gives a new row the number after the
             // highest one in use, which here is that of the row just deleted. The new login must
             // not be taken for the old item.
             ok(delete_item_everywhere(store, items.back().id));
             ok(save_item(store, testing::login_item("after the last", "pw")));
         }},
        {"a save rolled back", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // Never committed: the transaction rolls back when the lambda ends, and the listing
             // after it must show neither the new title nor the added note.
             auto transaction = store.transaction();
             ok(transaction);
             ok(save_item(store, changed(items[0], "rolled back")));
             ok(save_item(store, testing::note_item("rolled back too")));
         }},
        {"listed inside a transaction rolled back", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // The listings inside see the uncommitted state, 7 of the 8 items. What they read
             // must not be kept, because the listing after the rollback has to give 8 again.
             auto transaction = store.transaction();
             ok(transaction);
             ok(save_item(store, changed(items[0], "seen, then rolled back")));
             ok(delete_item_everywhere(store, items[4].id));
             auto inside = list_items(store, ItemFilter::Live);
             ok(inside);
             EXPECT_EQ(inside->size(), items.size() - 1);
             auto inside_refs = list_item_rows(store, ItemFilter::All);
             ok(inside_refs);
             EXPECT_EQ(inside_refs->size(), items.size() - 1);
         }},
        {"listed in a transaction before its changes, which roll back", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // Here the first listing in the transaction comes before the changes, so it reads the
             // committed state. The second must still notice the deletion, and the one after the
             // rollback must forget it.
             auto transaction = store.transaction();
             ok(transaction);
             ok(list_items(store, ItemFilter::Live));
             ok(save_item(store, changed(items[0], "rolled back after a listing")));
             ok(delete_item_everywhere(store, items[4].id));
             auto inside = list_items(store, ItemFilter::Live);
             ok(inside);
             EXPECT_EQ(inside->size(), items.size() - 1);
         }},
        {"listed after a change in a savepoint rolled back, the transaction committed", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // The inner transaction rolls back at the end of its block while the outer one
             // commits. The commit must not make the listing taken in the savepoint count as the
             // committed state.
             auto transaction = store.transaction();
             ok(transaction);
             ok(list_items(store, ItemFilter::Live));
             {
                 auto savepoint = store.transaction();
                 ok(savepoint);
                 ok(save_item(store, changed(items[2], "rolled back in a savepoint")));
                 ok(save_item(store, testing::note_item("gone with the savepoint")));
                 ok(list_items(store, ItemFilter::Live));
             }
             ok(transaction->commit());
         }},
        {"listed in a transaction before its changes, which commit", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // The counterpart of the rolled-back case: the same two changes, but now the listing
             // after the commit has to show both.
             auto transaction = store.transaction();
             ok(transaction);
             ok(list_items(store, ItemFilter::Live));
             ok(save_item(store, changed(items[0], "committed after a listing")));
             ok(delete_item_everywhere(store, items[4].id));
             ok(transaction->commit());
         }},
        {"another connection's change", nothing,
         [&](VaultStore&, const std::vector<Item>& items) {
             // This write comes from a connection of its own, so nothing that watches the store's
             // own connection is told of it. The listing has to find out from the database that
             // the row was trashed.
             raw_exec(db_, "UPDATE items SET trashed_at = 1 WHERE id = x'" +
                               encode_hex(items[5].id.span()) + "'");
         }},
        {"an item in the middle deleted", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             ok(delete_item_everywhere(store, items[3].id));
         }},
        {"locked and unlocked again, then saved", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // The lock drops the kept items and the unlock starts anew, so the save that follows
             // meets a store with nothing kept for it to update.
             store.lock();
             ok(unlock_account(store, account_.key()));
             ok(save_item(store, changed(items[6], "after the unlock")));
         }},
        {"the table emptied in one statement", nothing,
         [&](VaultStore& store, const std::vector<Item>&) {
             // SQLite can empty a table in one go when a DELETE has no WHERE clause, without
             // reporting the rows one by one to an update hook. The listing must come out empty
             // all the same.
             ok(store.conn().execute("DELETE FROM items"));
         }},
        {"many rows changed, some between kept ones", nothing,
         [&](VaultStore& store, const std::vector<Item>& items) {
             // With 40 rows added, one early row saved again and one from the middle deleted, the
             // rows to read again lie on both sides of kept ones. The result is 8 + 40 - 1 = 47
             // items, and their order is checked too.
             for (std::size_t i = 0; i < 40; ++i) {
                 ok(save_item(store, testing::note_item("among " + std::to_string(i))));
             }
             ok(save_item(store, changed(items[1], "saved again among many")));
             ok(delete_item_everywhere(store, items[6].id));
         }},
        {"more rows changed than are noted", nothing,
         [&](VaultStore& store, const std::vector<Item>&) {
             // The "<=" makes one save more than the limit, so the last one goes past what can be
             // noted row by row.
             for (std::size_t i = 0; i <= ChangeHook::max_tracked_item_rows; ++i) {
                 ok(save_item(store, testing::note_item("many " + std::to_string(i))));
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::filesystem::path db = dir / "vault.sqlite";
        // The steps that use raw SQL write to db_, so it has to point at this row's vault and not
        // at the fixture's.
        db_ = db;
        VaultStore store = testing::create_store(db, account_);
        const std::vector<Item> items = mixed_items(8);
        ok(save_new_item_to_space(store, items, std::nullopt));
        row.before(store, items);
        // These two calls make the store keep something. Without them the listings after the
        // change would be first listings and would prove nothing about keeping.
        ok(list_items(store, ItemFilter::Live));
        ok(list_item_rows(store, ItemFilter::All));
        row.change(store, items);

        // The item listing takes its changed rows first: the row listing still has its own.
        auto listed = list_items(store, ItemFilter::Live);
        ok(listed);
        auto refs = list_item_rows(store, ItemFilter::All);
        ok(refs);
        // A store of its own keeps nothing yet: its first listings read every row.
        std::vector<SharedItem> scanned;
        std::vector<ItemRowRef> scanned_refs;
        {
            // The second store lives in this block, and its results are moved out, so they stay
            // usable after it has closed.
            VaultStore fresh = testing::open_unlocked(db, account_);
            auto whole = list_items(fresh, ItemFilter::Live);
            ok(whole);
            scanned = std::move(*whole);
            auto whole_refs = list_item_rows(fresh, ItemFilter::All);
            ok(whole_refs);
            scanned_refs = std::move(*whole_refs);
        }
        ASSERT_EQ(listed->size(), scanned.size());
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            // The ids are compared as well as the items, so that a wrong order can be told from
            // wrong content in the output.
            EXPECT_EQ((*listed)[i]->id, scanned[i]->id) << "at " << i;
            EXPECT_EQ((*listed)[i], scanned[i]) << "at " << i;
        }
        // When an item is saved again, its id and trashed_at stay the same, so of the fields
        // compared here the nonce is the one that can show a stale entry.
        const auto expect_refs = [&](const std::vector<ItemRowRef>& got) {
            ASSERT_EQ(got.size(), scanned_refs.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].id, scanned_refs[i].id) << "at " << i;
                EXPECT_EQ(got[i].nonce, scanned_refs[i].nonce) << "at " << i;
                EXPECT_EQ(got[i].trashed_at, scanned_refs[i].trashed_at) << "at " << i;
            }
        };
        expect_refs(*refs);
        // Lent, the kept items are the same, in the same order, with their own site keys.
        bool lent = false;
        ok(lend_live_items(store, [&](std::span<const LentItem> items) {
            lent = true;
            ASSERT_EQ(items.size(), scanned.size());
            for (std::size_t i = 0; i < scanned.size(); ++i) {
                EXPECT_EQ(items[i].item, scanned[i]) << "at " << i;
                EXPECT_EQ(items[i].site_key, site_key_of(*scanned[i])) << "at " << i;
            }
        }));
        EXPECT_TRUE(lent);
        // And once more, now that this row listing is the kept one.
        auto again = list_item_rows(store, ItemFilter::All);
        ok(again);
        expect_refs(*again);
    }
}

// What a lending gives: each live item's title and site key ("-" for none).
std::vector<std::string> lent_keys(VaultStore& store) {
    std::vector<std::string> out;
    auto lent = lend_live_items(store, [&](std::span<const LentItem> items) {
        for (const LentItem& lent : items) {
            // Titles and keys are copied into strings of their own, because the result outlives
            // the loan of the items.
            out.push_back(std::string(lent.item->title.view()) + " " +
                          std::string(lent.site_key.value_or("-")));
        }
    });
    // EXPECT and not ASSERT, since gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(lent.has_value()) << lent.error().debug();
    return out;
}

// Replaces the whole list of addresses. The item must be a login, because the pointer is used
// unchecked, and it keeps its id, so that saving it changes the existing row.
Item with_address(Item item, std::string_view address) {
    item.content.login()->urls = {SecretString(address)};
    return item;
}

// The site keys are worked out once per kept row, so a changed address must come back with its
// new key, inside a transaction too (where nothing kept serves), and the committed one after its
// rollback. A key that is not the address's text (upper case, a port) is a copy.
TEST_F(ItemListingTest, LentSiteKeysFollowEachChangeOfTheItem) {
    const std::vector<Item> saved = {
        testing::login_item("plain", "pw"),
        with_address(testing::login_item("upper", "pw"), "https://Mixed.Example/x"),
        with_address(testing::login_item("port", "pw"), "https://example.org:8443/"),
        testing::note_item("note"),
    };
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    // One case each: a plain address, upper case made lower ("Mixed.Example" gives
    // "mixed.example"), a port that stays in the key ("example.org:8443") and a note without a
    // key.
    const std::vector<std::string> first = {"plain site0.example.com", "upper mixed.example",
                                            "port example.org:8443", "note -"};
    EXPECT_EQ(lent_keys(store()), first);
    EXPECT_EQ(lent_keys(store()), first);  // from what the first lending worked out

    // The item has the id of saved[0], so its row is rewritten in place: the first key goes from
    // site0.example.com to moved.example, and the other three stay.
    ASSERT_TRUE(save_item(store(), with_address(saved[0], "https://moved.example/")).has_value());
    EXPECT_EQ(lent_keys(store()),
              (std::vector<std::string>{"plain moved.example", "upper mixed.example",
                                        "port example.org:8443", "note -"}));
    {
        auto transaction = store().transaction();
        ASSERT_TRUE(transaction.has_value());
        ASSERT_TRUE(
            save_item(store(), with_address(saved[1], "http://mixed.example/")).has_value());
        // The http address yields no key, so the entry turns from "mixed.example" into "-" while
        // the transaction is open.
        EXPECT_EQ(lent_keys(store()),
                  (std::vector<std::string>{"plain moved.example", "upper -",
                                            "port example.org:8443", "note -"}));
    }
    // The block above ended without a commit, so the row has its https address again and the key
    // must come back with it.
    EXPECT_EQ(lent_keys(store()),
              (std::vector<std::string>{"plain moved.example", "upper mixed.example",
                                        "port example.org:8443", "note -"}));
}

TEST_F(ItemListingTest, AFailingLendingLendsNothing) {
    const std::vector<Item> saved = mixed_items(4);
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    const auto lend_fails = [&](VaultErrorKind expected) {
        // Stays false when the failure comes before any item is handed over, so the callback never
        // gets part of the items.
        bool called = false;
        auto lent = lend_live_items(store(), [&](std::span<const LentItem>) { called = true; });
        ASSERT_FALSE(lent.has_value());
        EXPECT_EQ(lent.error(), expected);
        EXPECT_FALSE(called);
    };
    // The third of four items is damaged. The two before it open, and still none may be lent.
    raw_exec(db_, "UPDATE items SET ciphertext = x'00' WHERE id = x'" + hex(saved[2].id) + "'");
    lend_fails(VaultErrorKind::Corrupted);
    // The damaged row is still there, but a locked store must report Locked and not what it would
    // find in the rows.
    store().lock();
    lend_fails(VaultErrorKind::Locked);
}

// Logins of two sites and notes; the index must follow every change a whole walk would see.
TEST_F(ItemListingTest, SiteLoginsAfterAChangeAreThoseAWholeWalkFinds) {
    using Step = std::function<void(VaultStore&, const std::vector<Item>&)>;
    const auto ok = [](const auto& result) {
        ASSERT_TRUE(result.has_value()) << result.error().debug();
    };
    const auto at_site = [](std::string_view title, std::vector<std::string> urls) {
        Item item = testing::login_item(title, "pw", 0);
        for (std::string& url : urls) {
            item.content.login()->urls.emplace_back(url);
        }
        return item;
    };
    // Drops every former address, so an item that was found under two sites is afterwards found
    // under the new one alone.
    const auto moved = [](Item item, std::string_view url) {
        item.content.login()->urls.clear();
        item.content.login()->urls.emplace_back(url);
        return item;
    };
    // For "example.org" the lookup must give a by its subdomain, b by its second address with no
    // scheme and a port, and d despite upper case and a closing dot. It must not give c, nor e,
    // whose host merely begins with the same text. That makes three.
    std::vector<Item> items = {
        at_site("a", {"https://www.example.org/login"}),
        testing::note_item("note"),
        at_site("b", {"https://other.test", "login.example.org:8443"}),
        at_site("c", {"https://other.test"}),
        at_site("d", {"https://EXAMPLE.org."}),
        testing::note_item("another note"),
        at_site("e", {"not an address at all", "https://example.org.evil.test"}),
    };
    const Step nothing = [](VaultStore&, const std::vector<Item>&) {};
    struct Row {
        const char* name;
        Step change;  // between the first lookup and the one checked
    };
    const Row rows[] = {
        {"nothing changed", nothing},
        {"a new login of the site",
         [&](VaultStore& store, const std::vector<Item>&) {
             ok(save_item(store, at_site("new", {"http://shop.example.org"})));
         }},
        {"an address moved to the site",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             // Item c moves from other.test to example.org, so it must disappear under one key and
             // appear under the other. The loop below looks up both.
             ok(save_item(store, moved(saved[3], "https://example.org")));
         }},
        {"an address moved away from the site",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             ok(save_item(store, moved(saved[0], "https://example.com")));
         }},
        {"saved again before each of two listings",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             // Each list_items call here reads the changed row before the next site lookup does,
             // so the lookup cannot count on finding the change still waiting. The item ends at
             // the address it began with, but in a row written twice since.
             ok(save_item(store, moved(saved[0], "https://shop.example.org")));
             ok(list_items(store, ItemFilter::Live));
             ok(save_item(store, moved(saved[0], "https://www.example.org")));
             ok(list_items(store, ItemFilter::Live));
         }},
        {"trashed",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             // Item b is found under both example.org and other.test, so trashing it has to take
             // it out of both.
             ok(trash_item(store, saved[2].id, 1'700'000'000'000));
         }},
        {"deleted",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             ok(delete_item_everywhere(store, saved[4].id));
         }},
        {"a save rolled back",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             auto transaction = store.transaction();
             ok(transaction);
             ok(save_item(store, moved(saved[0], "https://example.com")));
         }},
        {"looked up in a transaction before a change that rolls back",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             // The lookup inside must count c too: a, b, c and d make 4. After the rollback c is
             // back at other.test, and the checks below expect it there.
             auto transaction = store.transaction();
             ok(transaction);
             ok(list_site_logins(store, "example.org"));
             ok(save_item(store, moved(saved[3], "https://example.org")));
             auto inside = list_site_logins(store, "example.org");
             ok(inside);
             EXPECT_EQ(inside->size(), 4u);
         }},
        {"another connection's change",
         [&](VaultStore&, const std::vector<Item>& saved) {
             // A whole second store on the same file makes the changes: c moves to a subdomain of
             // example.org and a is deleted. That leaves b, c and d under example.org.
             VaultStore other = testing::open_unlocked(db_, account_);
             ok(save_item(other, moved(saved[3], "https://a.b.example.org")));
             ok(delete_item_everywhere(other, saved[0].id));
         }},
        {"locked and unlocked, then changed",
         [&](VaultStore& store, const std::vector<Item>& saved) {
             // A locked store must refuse the lookup and not answer from an index it built
             // earlier. The save after the unlock then moves e to the site.
             store.lock();
             EXPECT_EQ(list_site_logins(store, "example.org").error(), VaultErrorKind::Locked);
             ok(unlock_account(store, account_.key()));
             ok(save_item(store, moved(saved[6], "https://example.org")));
         }},
    };
    // The keys of a whole walk: every live item read again by a store of its own, which keeps
    // nothing yet, each address matched by its own key.
    const auto walk = [&](std::string_view key) {
        std::vector<SharedItem> found;
        VaultStore fresh = testing::open_unlocked(db_, account_);
        auto whole = list_items(fresh, ItemFilter::Live);
        EXPECT_TRUE(whole.has_value());
        for (SharedItem& item : *whole) {
            const Login* login = item->content.login();
            if (login == nullptr) {
                continue;
            }
            const bool of_key = std::ranges::any_of(login->urls, [&](const SecretString& url) {
                // An address that cannot be read as a site matches no key, as with the first
                // address of e.
                const auto site = read_saved_site(url.view());
                return site && site_match_key(*site) == key;
            });
            if (of_key) {
                found.push_back(item);
            }
        }
        return found;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        // The walk and the step with another connection both open db_, so it must name this row's
        // vault.
        db_ = dir / "vault.sqlite";
        VaultStore store = testing::create_store(db_, account_);
        ok(save_new_item_to_space(store, items, std::nullopt));
        auto first = list_site_logins(store, "example.org");
        ok(first);
        EXPECT_EQ(first->size(), 3u);  // a, b and d
        row.change(store, items);

        // Beside the site that was looked up first, these are the sites items leave or move to, so
        // an entry left behind or missing there shows as well.
        for (const std::string_view key : {"example.org", "other.test", "example.com"}) {
            SCOPED_TRACE(key);
            auto found = list_site_logins(store, key);
            ok(found);
            const std::vector<SharedItem> expected = walk(key);
            ASSERT_EQ(found->size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ((*found)[i], expected[i]) << "at " << i;
            }
            // Inside a caller's transaction that changed a row, where nothing is kept, the answer
            // is the same.
            auto transaction = store.transaction();
            ok(transaction);
            // The change makes the store answer from inside a changed transaction, while a note
            // leaves the number of logins as it was. The rollback at the end of this round takes
            // the note away before the next key is looked up.
            ok(save_item(store, testing::note_item("not a login")));
            auto inside = list_site_logins(store, key);
            ok(inside);
            EXPECT_EQ(inside->size(), expected.size());
        }
        // Notes, and addresses that cannot be read, have no key; an empty key must not match them.
        auto none = list_site_logins(store, "");
        ok(none);
        EXPECT_TRUE(none->empty());
    }
}

TEST_F(ItemListingTest, OneRowThatDoesNotOpenFailsTheFirstListingOnAnyThreads) {
    const std::vector<Item> saved = mixed_items(many_items);
    ASSERT_TRUE(save_new_item_to_space(store(), saved, std::nullopt).has_value());
    struct Row {
        const char* name;
        std::size_t position;
        const char* damage;  // SET clause for that row
    };
    // The positions are 0, 100 and 199 of 200, so with four threads the damaged row is not always
    // in the same part of the work.
    const Row rows[] = {
        {"first row, box cut", 0, "ciphertext = x'00'"},
        {"middle row, one byte of the box", many_items / 2,
         "ciphertext = CAST(x'ff' || substr(ciphertext, 2) AS BLOB)"},
        {"last row, another item's box", many_items - 1,
         "ciphertext = (SELECT ciphertext FROM items ORDER BY rowid LIMIT 1)"},
        {"middle row, short nonce", many_items / 2, "nonce = zeroblob(23)"},
    };
    for (const Row& row : rows) {
        const std::string where = " WHERE id = x'" + hex(saved[row.position].id) + "'";
        // Nonce and box are read as hex before the damage. Hex digits contain no comma, so the
        // first comma in the result separates the two.
        const std::string kept =
            raw_query(db_, "SELECT hex(nonce) || ',' || hex(ciphertext) FROM items" + where);
        // The SET clause is put before the WHERE, so each statement damages one row; the subquery
        // that fetches the first row's box is closed in its own brackets.
        raw_exec(db_, "UPDATE items SET " + std::string(row.damage) + where);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(row.name) + ", threads " + std::to_string(threads));
            // Makes the next call a first listing again, so the damaged row is read on this number
            // of threads.
            unlock_again();
            EXPECT_EQ(list_items(store(), ItemFilter::All, threads).error(),
                      VaultErrorKind::Corrupted);
            // Warm for the rows that opened, the listing still fails at the damaged one.
            EXPECT_EQ(list_items(store(), ItemFilter::All, threads).error(),
                      VaultErrorKind::Corrupted);
        }
        const std::size_t comma = kept.find(',');
        // Both columns are written back, whichever was damaged, so that the next table row starts
        // from a whole vault.
        raw_exec(db_, "UPDATE items SET nonce = x'" + kept.substr(0, comma) + "', ciphertext = x'" +
                          kept.substr(comma + 1) + "'" + where);
        unlock_again();
        // Shows that the row was restored and that the failures before it left nothing behind that
        // would spoil a later listing.
        EXPECT_TRUE(list_items(store(), ItemFilter::All, 4).has_value());
    }
}

// The leaf pages of a b-tree of the file (where every entry is), from SQLite's dbstat table.
std::vector<long> leaf_pages(const std::filesystem::path& db, const std::string& btree) {
    std::vector<long> pages;
    std::stringstream list(raw_query(db, "SELECT group_concat(pageno) FROM dbstat WHERE name = '" +
                                             btree + "' AND pagetype = 'leaf'"));
    for (std::string page; std::getline(list, page, ',');) {
        pages.push_back(std::stol(page));
    }
    return pages;
}

// One flipped bit in one item's id among many, in the table's row or in the id's index (read
// whole by a first listing of that many rows): damaged data, at any number of threads.
TEST(ItemListing, AnIdDamagedAmongManyRowsIsCorrupted) {
    // The second name is the one SQLite gives the index it makes by itself for a PRIMARY KEY or
    // UNIQUE constraint on the table.
    for (const char* btree : {"items", "sqlite_autoindex_items_1"}) {
        SCOPED_TRACE(btree);
        TempDir dir;
        const auto db = dir / "vault.sqlite";
        const auto account = testing::make_account();
        const std::vector<Item> saved = mixed_items(many_items);
        {
            // The store lives in this block so that it is closed before the file's bytes are read
            // and written back.
            VaultStore store = testing::create_store(db, account);
            ASSERT_TRUE(save_new_item_to_space(store, saved, std::nullopt).has_value());
        }
        const long page_size = std::stol(raw_query(db, "PRAGMA page_size"));
        std::string bytes = testing::file_bytes(db);
        const std::vector<long> leaves = leaf_pages(db, btree);
        // The first id from a third of the way on that lies in a leaf: an index also keeps some
        // of its keys in its interior pages, and which ones depends on the random ids.
        std::size_t at = std::string::npos;
        // The search starts at item 66 (200 / 3) and goes on until an id is found in a leaf.
        for (std::size_t item = many_items / 3; item < saved.size() && at == std::string::npos;
             ++item) {
            const std::string id(reinterpret_cast<const char*>(saved[item].id.span().data()),
                                 item_id_bytes);
            for (const long page : leaves) {
                // Pages are numbered from 1, so page 3 of 4096 bytes starts at offset 8192.
                const std::size_t start = static_cast<std::size_t>((page - 1) * page_size);
                const std::size_t found = bytes.find(id, start);
                // The search runs on to the end of the file, so a hit counts only if it begins
                // inside this page. If nothing is found, npos is the largest value and fails the
                // same comparison.
                if (found < start + static_cast<std::size_t>(page_size)) {
                    at = found;
                    break;
                }
            }
        }
        ASSERT_NE(at, std::string::npos);
        // Flips the lowest bit of the id's last byte, so a final 0x4a would become 0x4b. The id
        // keeps its length and the file its layout; what changes is that table and index no longer
        // agree on one id.
        bytes[at + item_id_bytes - 1] ^= 1;
        {
            std::ofstream out(db, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            // A store opened anew for each number of threads has nothing kept, so both passes read
            // the damaged bytes.
            VaultStore store = testing::open_unlocked(db, account);
            EXPECT_EQ(list_items(store, ItemFilter::All, threads).error(),
                      VaultErrorKind::Corrupted);
        }
    }
}

// Another store on the file deletes and saves again some of the items, a round per transaction,
// while this one lists: each listing must succeed with every item, as the file held them at one
// moment. Read apart, a row rewritten between the scan and its id check looked damaged. Each
// listing waits for a new round, so that every one of them meets a rewriting writer.
TEST(ItemListingBesideAWriter, EachListingReadsOneMoment) {
    constexpr int listings = 30;
    using Listing = std::function<std::expected<std::vector<std::string>, VaultError>(VaultStore&)>;
    const auto ids_of = [](const auto& items, const auto& id_of) {
        std::vector<std::string> ids;
        for (const auto& item : items) {
            ids.push_back(encode_hex(id_of(item).span()));
        }
        // A row that is deleted and saved again can change its place in the listing. Sorting
        // leaves the question that matters here: whether every id is present exactly once.
        std::ranges::sort(ids);
        return ids;
    };
    // Passes an error on unchanged, so that the loop below can tell a listing that failed from one
    // with the wrong items.
    const auto shared_ids = [&](std::expected<std::vector<SharedItem>, VaultError> items)
        -> std::expected<std::vector<std::string>, VaultError> {
        if (!items) {
            return std::unexpected(items.error());
        }
        return ids_of(*items, [](const SharedItem& item) { return item->id; });
    };
    struct Row {
        const char* name;
        bool trashed;
        Listing list;
    };
    const Row rows[] = {
        {"list_items on one thread", false,
         [&](VaultStore& store) { return shared_ids(list_items(store, ItemFilter::Live, 1)); }},
        {"list_items on four threads", false,
         [&](VaultStore& store) { return shared_ids(list_items(store, ItemFilter::Live, 4)); }},
        {"list_trashed_items", true,
         [&](VaultStore& store) -> std::expected<std::vector<std::string>, VaultError> {
             auto trashed = list_trashed_items(store);
             if (!trashed) {
                 return std::unexpected(trashed.error());
             }
             return ids_of(*trashed, [](const auto& entry) { return entry.first.id; });
         }},
        {"list_item_rows", false,
         [&](VaultStore& store) -> std::expected<std::vector<std::string>, VaultError> {
             auto refs = list_item_rows(store, ItemFilter::Live);
             if (!refs) {
                 return std::unexpected(refs.error());
             }
             return ids_of(*refs, [](const ItemRowRef& ref) { return ref.id; });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::filesystem::path db = dir / "vault.sqlite";
        const testing::TestAccount account = testing::make_account();
        VaultStore store = testing::create_store(db, account);
        // The 400 items here stay untouched while the writer rewrites the other three, so a
        // listing has many rows to read in which a round can fall.
        const std::vector<Item> kept = mixed_items(400);
        const std::vector<Item> rewritten = mixed_items(3);
        ASSERT_TRUE(save_new_item_to_space(store, kept, std::nullopt).has_value());
        ASSERT_TRUE(save_new_item_to_space(store, rewritten, std::nullopt).has_value());
        // For the trash listing every item has to be in the trash before the writer starts; the
        // writer gets the same flag below.
        if (row.trashed) {
            for (const std::vector<Item>* items : {&kept, &rewritten}) {
                for (const Item& item : *items) {
                    ASSERT_TRUE(trash_item(store, item.id, 1'700'000'000'000).has_value());
                }
            }
        }
        std::vector<Item> all = kept;
        all.insert(all.end(), rewritten.begin(), rewritten.end());
        // Taken from the items in memory and not from the file. It holds for every listing because
        // a round ends with the rewritten items saved again, and an uncommitted round is not
        // visible from here.
        const std::vector<std::string> expected =
            ids_of(all, [](const Item& item) { return item.id; });

        // Made after the setup and the expected list, so that its rounds begin on a finished
        // vault. Being declared last, it is destroyed before the store and the directory.
        testing::RowRewriter writer(db, account, rewritten, row.trashed);
        int failed = 0;
        for (int i = 0; i < listings; ++i) {
            // Without the wait, the listings could be over before the writer had done anything,
            // and the test would pass without a rival.
            ASSERT_TRUE(writer.wait_for_round()) << *writer.failure();
            auto listed = row.list(store);
            if (!listed) {
                ADD_FAILURE() << "listing " << i << ": " << listed.error().debug();
                // A failed listing is noted and the loop goes on, so that the output shows whether
                // it happens again; after the third it stops.
                if (++failed == 3) {
                    break;
                }
                continue;
            }
            EXPECT_EQ(*listed, expected) << "listing " << i;
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
