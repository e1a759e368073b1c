#include "vault/store/shared_item.h"

#include <gtest/gtest.h>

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

    second.edit().title = SecretString("renamed");
    EXPECT_EQ(first, original);
    EXPECT_EQ(second->title, "renamed");
    EXPECT_FALSE(first.is_shared());
    EXPECT_FALSE(second.is_shared());

    // The only holder changes the item in place.
    const Item* before = &*first;
    first.edit().notes = SecretString("changed");
    EXPECT_EQ(&*first, before);
}

TEST(SharedItem, TakeMovesOutOfTheOnlyHolderAndCopiesAShare) {
    const Item original = testing::login_item("bank", "hunter2");
    SharedItem only(original);
    SharedItem kept(original);
    SharedItem share = kept;
    EXPECT_EQ(std::move(only).take(), original);
    EXPECT_EQ(std::move(share).take(), original);
    EXPECT_EQ(kept, original);  // a copy was taken: the other holder's item is untouched
}

TEST(SharedItem, TheLastHolderWipesTheItem) {
    std::optional<SharedItem> first(SharedItem(testing::login_item("bank", "hunter2")));
    std::optional<SharedItem> second = first;
    testing::ReleasedBlocks blocks;
    first.reset();
    EXPECT_EQ(blocks.count(), 0u);
    second.reset();
    EXPECT_GT(blocks.count(), 0u);
    EXPECT_TRUE(blocks.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
