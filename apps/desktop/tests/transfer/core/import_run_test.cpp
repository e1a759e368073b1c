/*
 * Checks how an import is cut into batches and how a single batch reaches the vault. The splitting
 * is tested on items in memory alone, while the saving tests run on a scratch vault that is first
 * filled, given a server row, locked or closed. Together they pin three endings of a save: the
 * whole batch stored, the whole batch refused with an error, or a quiet end because the vault is
 * no longer available.
 */
#include "transfer/core/import_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer_fixture.h"
#include "vault/store/pending.h"

namespace vorlamen::transfer {
namespace {

using testing::ScratchVault;
using vault::testing::note_item;

std::vector<vault::Item> notes(std::size_t count) {
    std::vector<vault::Item> items;
    for (std::size_t i = 0; i < count; ++i) {
        items.push_back(note_item("Note " + std::to_string(i)));
    }
    return items;
}

// The cases sit on the edges of the batch size. No items give no batch at all rather than one
// empty batch, 25 fill a batch with no empty one after it, and 51 give 25, 25 and 1.
TEST(ImportBatches, AreTwentyFiveLongWithTheRestLast) {
    struct Case {
        std::size_t items;
        std::vector<std::size_t> sizes;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {25, {25}}, {26, {25, 1}}, {51, {25, 25, 1}}};
    for (const auto& c : cases) {
        const auto items = notes(c.items);
        const auto batches = split_into_batches(items);
        std::vector<std::size_t> sizes;
        std::vector<vault::Item> joined;
        for (const auto& batch : batches) {
            sizes.push_back(batch.size());
            joined.insert(joined.end(), batch.begin(), batch.end());
        }
        EXPECT_EQ(sizes, c.sizes) << c.items;
        // Sizes alone would still match if items were swapped or repeated, so the joined batches
        // are compared with the input.
        EXPECT_EQ(joined, items) << "in file order";
    }
    // The result is an exclusive end, capped at the item count: from 25 of 26 it is 26, not 50.
    EXPECT_EQ(import_batch_end(25, 26), 26u);
    EXPECT_EQ(import_batch_end(0, 26), 25u);
}

class SaveImportBatch : public ::testing::Test {
  protected:
    ScratchVault scratch_;
};

TEST_F(SaveImportBatch, SavesTheBatchIntoThePersonalVaultOrASpace) {
    const auto first = notes(3);
    ASSERT_TRUE(save_import_batch(scratch_.vault(), first, std::nullopt).has_value());
    EXPECT_EQ(scratch_.items(vault::ItemFilter::Live).size(), 3u);

    const vault::IdBytes space{0x5A};
    const std::vector<vault::Item> second{note_item("In the space")};
    ASSERT_TRUE(save_import_batch(scratch_.vault(), second, space).has_value());
    auto guard = scratch_.vault().lock();
    // The destination is read back from the store, since a successful save alone does not show
    // where the item went.
    auto destination = vault::item_destination(guard->store(), second[0].id);
    ASSERT_TRUE(destination.has_value());
    EXPECT_EQ(*destination, space);
}

TEST_F(SaveImportBatch, AnItemTheServerKnowsFailsTheWholeBatchInASpace) {
    auto batch = notes(3);
    // Only the last of the three items gets a server row, so the empty list below shows that the
    // two before it were not kept either.
    scratch_.server_row(batch[2].id, {vault::ItemOwner::Kind::User, scratch_.account().row.id});
    auto failed = save_import_batch(scratch_.vault(), batch, vault::IdBytes{0x5A});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), sync::ClientError(sync::ClientError::Api{409, "move_required"}));
    EXPECT_FALSE(is_quiet_end(failed.error()));
    EXPECT_TRUE(scratch_.items(vault::ItemFilter::Live).empty()) << "nothing of the batch";

    // Without a space there is no such check.
    EXPECT_TRUE(save_import_batch(scratch_.vault(), batch, std::nullopt).has_value());
    EXPECT_EQ(scratch_.items(vault::ItemFilter::Live).size(), 3u);
}

TEST_F(SaveImportBatch, ALockedOrClosedVaultEndsQuietly) {
    const auto batch = notes(2);
    // The lock comes before the close because lock_store reaches the store through a guard on the
    // open vault.
    scratch_.lock_store();
    auto locked = save_import_batch(scratch_.vault(), batch, std::nullopt);
    ASSERT_FALSE(locked.has_value());
    EXPECT_TRUE(is_quiet_end(locked.error()));
    scratch_.close();
    auto closed = save_import_batch(scratch_.vault(), batch, std::nullopt);
    ASSERT_FALSE(closed.has_value());
    EXPECT_TRUE(is_quiet_end(closed.error()));
}

}  // namespace
}  // namespace vorlamen::transfer
