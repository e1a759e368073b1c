/*
 * Tests a copy-on-write holder for vault items: copies of a holder share one item until one of
 * them is edited or taken from. Addresses and is_shared() reveal when a copy is made, and a block
 * recorder shows when the item's memory is released. The holder also answers from a hash whether
 * its item may have an icon of a given site, and that answer depends on whether the item has been
 * edited.
 */
#include "vault/store/shared_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vault/testing/released_blocks.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

TEST(SharedItem, AChangeCopiesOnlyWhileShared) {
    const Item original = testing::login_item("bank", "hunter2");
    SharedItem first(original);
    SharedItem second = first;
    EXPECT_TRUE(first.is_shared());
    EXPECT_EQ(&*first, &*second);

    // edit() on a shared holder first gives it an item of its own. The two holders then have one
    // item each, so neither is shared any more.
    second.edit().title = SecretString("renamed");
    EXPECT_EQ(first, original);
    EXPECT_EQ(second->title, "renamed");
    EXPECT_FALSE(first.is_shared());
    EXPECT_FALSE(second.is_shared());

    // The only holder changes the item in place.
    const Item* before = &*first;
    // With no other holder there is nothing to protect, and the address stays the same.
    first.edit().notes = SecretString("changed");
    EXPECT_EQ(&*first, before);
}

// take() is called on an rvalue because it uses up the holder. The test covers a sole holder and
// one of two.
TEST(SharedItem, TakeMovesOutOfTheOnlyHolderAndCopiesAShare) {
    const Item original = testing::login_item("bank", "hunter2");
    SharedItem only(original);
    SharedItem kept(original);
    SharedItem share = kept;
    EXPECT_EQ(std::move(only).take(), original);
    EXPECT_EQ(std::move(share).take(), original);
    EXPECT_EQ(kept, original);  // a copy was taken: the other holder's item is untouched
}

TEST(SharedItem, TellsWhichItemsMayHaveAnIconOfASite) {
    // The table below can tell the two sites apart only if their hashes differ.
    const std::uint64_t ours = SharedItem::icon_site_hash("example.com");
    const std::uint64_t other = SharedItem::icon_site_hash("example.org");
    ASSERT_NE(ours, other);
    const auto with_icon = [](const char* site) {
        Item item = testing::login_item("bank", "hunter2");
        item.site_icon = SiteIcon{site, "image/png", {}, std::nullopt, 1, 2};
        return item;
    };
    struct Row {
        const char* name;
        SharedItem holder;
        bool may_have_ours;
        bool may_have_other;
    };
    // edit() gives access to the whole item, so the holder can no longer vouch for its hash and
    // answers true for every site. True thus means the item must be looked at, while false rules
    // the site out.
    SharedItem changed(with_icon("example.org"));
    changed.edit().site_icon->site = "example.com";
    // Editing the copy leaves this holder with its original item and hash, so it still rules out
    // example.com.
    SharedItem kept(with_icon("example.org"));
    SharedItem copied = kept;
    copied.edit().site_icon->site = "example.com";
    SharedItem removed(with_icon("example.com"));
    // Even without an icon the answer stays true after an edit.
    removed.edit().site_icon.reset();
    const std::vector<Row> rows = {
        {"no icon", SharedItem(testing::login_item("bank", "hunter2")), false, false},
        {"an icon of the site", SharedItem(with_icon("example.com")), true, false},
        {"an icon of another site", SharedItem(with_icon("example.org")), false, true},
        // A change forgets what the hash was.
        {"changed in place", changed, true, true},
        {"copied to be changed", copied, true, true},
        {"the other holder of a copied item", kept, false, true},
        {"icon removed", removed, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.holder.may_have_icon_site(ours), row.may_have_ours);
        EXPECT_EQ(row.holder.may_have_icon_site(other), row.may_have_other);
    }
}

TEST(SharedItem, TheLastHolderWipesTheItem) {
    std::optional<SharedItem> first(SharedItem(testing::login_item("bank", "hunter2")));
    std::optional<SharedItem> second = first;
    // Recording starts once both holders exist, so blocks released while building the item aren't
    // counted.
    testing::ReleasedBlocks blocks;
    first.reset();
    // The second holder still owns the item, so nothing may be released yet.
    EXPECT_EQ(blocks.count(), 0u);
    second.reset();
    // How many blocks an item takes isn't fixed, so the test asks only that some were released and
    // that each was zeroed first.
    EXPECT_GT(blocks.count(), 0u);
    EXPECT_TRUE(blocks.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
