/*
 * Checks the queue of pending changes and the sync cursor against a real SQLite file. The tests
 * queue changes on the store's connection, then read them back by listing, finding and counting,
 * and remove them by clearing. States that these calls do not produce, such as an unknown kind or
 * a negative cursor, are written to the same file by its path. Queue and cursor both depend on the
 * sync_state row, so deleting it makes both fail.
 */
#include <gtest/gtest.h>

#include "vault/store/pending.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::TempDir;

// Members are built in order and destroyed in reverse: db_ needs dir_ first, and the store is gone
// before the directory object that holds its file. The optional lets SetUp create the store once
// the path exists.
class PendingTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(testing::create_store(db_, testing::make_account())); }
    VaultStore& store() { return *store_; }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    std::optional<VaultStore> store_;
};

// The two ids differ only in their first byte, so item_a sorts before item_b. A list with item_b
// first must be ordered by something other than the id.
const ItemId item_a(std::array<std::uint8_t, 16>{0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                 14, 15});
const ItemId item_b(std::array<std::uint8_t, 16>{0xb0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                 14, 15});

TEST(PendingKey, TextsOfEachKind) {
    // An item's target text is 32 lower-case hex digits without hyphens: bytes 0xa0, 1, 2 become
    // a00102.
    EXPECT_EQ(pending_key(PendingChange::content(item_a)).second,
              "a00102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(pending_key(PendingChange::trash(item_a)).first, "trash");
    EXPECT_EQ(pending_key(PendingChange::restore(item_a)).first, "restore");
    EXPECT_EQ(pending_key(PendingChange::for_record("")),
              (std::pair<std::string_view, std::string>("record", "")));
    // Reading is looser than writing: an upper-case id with hyphens gives the same change as the
    // plain lower-case form.
    EXPECT_EQ(read_pending_row("content", "A0010203-0405-0607-0809-0A0B0C0D0E0F"),
              PendingChange::content(item_a));
    EXPECT_EQ(read_pending_row("record", "any text at all"),
              PendingChange::for_record("any text at all"));
    // Kinds match by case, so this row fails although its id is valid.
    EXPECT_EQ(read_pending_row("Content", "a00102030405060708090a0b0c0d0e0f").error(),
              VaultErrorKind::Corrupted);
    EXPECT_EQ(read_pending_row("trash", "not an id").error(), VaultErrorKind::Corrupted);
}

TEST_F(PendingTest, QueuingStampsConsecutiveGenerations) {
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::content(item_a)));
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::content(item_b)));
    // Queuing item_a again moves its row from generation 1 to 3 instead of adding one. That leaves
    // two entries, with item_b first at 2.
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::content(item_a)));
    auto entries = list_pending(store());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, (std::vector<PendingEntry>{{PendingChange::content(item_b), 2},
                                                   {PendingChange::content(item_a), 3}}));
    EXPECT_EQ(count_pending(store()), 2u);
    EXPECT_EQ(is_pending(store(), PendingChange::content(item_a)), true);
    EXPECT_EQ(is_pending(store(), PendingChange::for_record("security")), false);
}

TEST_F(PendingTest, FindsOneChangeAtItsLatestGeneration) {
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::content(item_a)));
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::trash(item_b)));
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::content(item_b)));
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::content(item_a)));
    // The four calls stamp 1 to 4 across all kinds. Content for item_a took the first and the
    // last, so it is found at 4.
    EXPECT_EQ(find_pending(store(), PendingChange::content(item_a)),
              (PendingEntry{PendingChange::content(item_a), 4}));
    // The same target under another kind is another change.
    EXPECT_EQ(find_pending(store(), PendingChange::trash(item_b)),
              (PendingEntry{PendingChange::trash(item_b), 2}));
    // A change that is not queued gives an empty result, not an error.
    EXPECT_EQ(find_pending(store(), PendingChange::restore(item_b)), std::nullopt);
    ASSERT_TRUE(clear_pending(store(), PendingChange::content(item_b)));
    EXPECT_EQ(find_pending(store(), PendingChange::content(item_b)), std::nullopt);
}

TEST_F(PendingTest, ListsByRankThenGeneration) {
    // If generation alone decided, the record at 1 would come first and the content at 5 last.
    // Kind decides before it: content, restore, trash, record.
    raw_exec(db_,
             "INSERT INTO pending VALUES ('content', 'a00102030405060708090a0b0c0d0e0f', 5), "
             "('record', 'security', 1), ('trash', 'b00102030405060708090a0b0c0d0e0f', 3), "
             "('restore', 'a00102030405060708090a0b0c0d0e0f', 2)");
    auto entries = list_pending(store());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, (std::vector<PendingEntry>{{PendingChange::content(item_a), 5},
                                                   {PendingChange::restore(item_a), 2},
                                                   {PendingChange::trash(item_b), 3},
                                                   {PendingChange::for_record("security"), 1}}));
    // One row of an unknown kind fails the whole listing; it is not skipped.
    raw_exec(db_, "INSERT INTO pending VALUES ('purge', 'x', 9)");
    EXPECT_EQ(list_pending(store()).error(), VaultErrorKind::Corrupted);
}

TEST_F(PendingTest, ClearingAtAGenerationSparesANewerChange) {
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::for_record("contacts")));
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::for_record("contacts")));
    // The row stands at generation 2, so clearing at 1 succeeds but removes nothing. A caller done
    // with the older change cannot drop the newer one.
    ASSERT_TRUE(clear_pending_at_generation(store(), PendingChange::for_record("contacts"), 1));
    EXPECT_EQ(is_pending(store(), PendingChange::for_record("contacts")), true);
    ASSERT_TRUE(clear_pending_at_generation(store(), PendingChange::for_record("contacts"), 2));
    EXPECT_EQ(is_pending(store(), PendingChange::for_record("contacts")), false);
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::for_record("contacts")));
    // Without a generation, the row goes whatever its stamp.
    ASSERT_TRUE(clear_pending(store(), PendingChange::for_record("contacts")));
    EXPECT_EQ(count_pending(store()), 0u);
}

TEST_F(PendingTest, TheCursorIsWrittenOnlyWhenItChanges) {
    EXPECT_EQ(read_sync_cursor(store()), 0u);
    const std::uint64_t before = store().change_count();
    ASSERT_TRUE(write_sync_cursor(store(), 12));
    // Writing 12 again must leave the row alone, so change_count rises by one over the two calls.
    ASSERT_TRUE(write_sync_cursor(store(), 12));
    EXPECT_EQ(store().change_count(), before + 1);
    EXPECT_EQ(read_sync_cursor(store()), 12u);

    // 2^63 is one more than SQLite's signed 64-bit integers hold, so the write is refused. 2^63 -
    // 1, written next, is the largest cursor that fits.
    EXPECT_EQ(write_sync_cursor(store(), 9223372036854775808u).error(), VaultErrorKind::Corrupted);
    ASSERT_TRUE(write_sync_cursor(store(), 9223372036854775807u));
    EXPECT_EQ(read_sync_cursor(store()), 9223372036854775807u);
    raw_exec(db_, "UPDATE sync_state SET cursor = -1 WHERE 1");
    EXPECT_EQ(read_sync_cursor(store()).error(), VaultErrorKind::Corrupted);
    // A missing row is a Database error, while a bad value in it is Corrupted. Queuing needs the
    // row too, since the generation counter is kept there.
    raw_exec(db_, "DELETE FROM sync_state WHERE 1");
    EXPECT_EQ(read_sync_cursor(store()).error(), VaultErrorKind::Database);
    EXPECT_EQ(queue_pending_change(store().conn(), PendingChange::content(item_a)).error(),
              VaultErrorKind::Database);
}

}  // namespace
}  // namespace vorlamen::vault
