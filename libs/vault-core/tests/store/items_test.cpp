/*
 * Drives the item operations of a vault store and checks their effects together: the item rows,
 * the queue of pending changes and the generation counter in sync_state. Each queued change takes
 * the next generation, so the numbers in the expected strings follow the order of the calls.
 * Further tests cover batches, listings, destinations and several operations joined in one
 * caller's transaction, where a failure must leave rows, queue and counter as they were. The
 * fixture gives each test its own database, which raw SQL can inspect or damage by its path.
 */
#include <gtest/gtest.h>

#include "vault/base/encoding.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::raw_query;
using testing::TempDir;

// store_ is declared last, so it is destroyed before the directory object that holds its database.
class ItemsTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(testing::create_store(db_, account_)); }
    VaultStore& store() { return *store_; }

    // The pending rows as "kind target generation" lines, in list order.
    std::vector<std::string> pending() {
        auto entries = list_pending(store());
        EXPECT_TRUE(entries.has_value());
        std::vector<std::string> out;
        for (const auto& entry : *entries) {
            // pending_key turns a change into its kind and target as text: an item change has the
            // item's id in hex as target, a record change has the kind "record" and the record's
            // name.
            auto [kind, target] = pending_key(entry.change);
            out.push_back(std::string(kind) + " " + target + " " +
                          std::to_string(entry.generation));
        }
        return out;
    }
    // The same spelling serves as a target in the pending lines and inside x'...' literals in raw
    // SQL.
    std::string hex(const ItemId& id) { return encode_hex(id.span()); }
    // Returned as text, the way raw_query gives it. A new store stands at "0".
    std::string generation() { return raw_query(db_, "SELECT generation FROM sync_state"); }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    std::optional<VaultStore> store_;
};

TEST_F(ItemsTest, TheLifeOfAnItemLeavesThePendingRowsOfItsStates) {
    const Item item = testing::login_item("bank", "pw");
    const std::string id = hex(item.id);
    ASSERT_TRUE(save_item(store(), item).has_value());
    EXPECT_EQ(pending(), (std::vector<std::string>{"content " + id + " 1"}));

    ASSERT_TRUE(trash_item(store(), item.id, 1700000001000).has_value());
    EXPECT_EQ(item_trashed_at(store(), item.id).value(),
              std::optional<std::int64_t>(1700000001000));
    // Trashing adds a row of its own and leaves the unsent content change in place.
    EXPECT_EQ(pending(), (std::vector<std::string>{"content " + id + " 1", "trash " + id + " 2"}));

    ASSERT_TRUE(restore_item(store(), item.id).has_value());
    // An item has at most one row for its trash state: restore takes the place of trash, with
    // generation 3, and the next trash replaces that again with 4.
    EXPECT_EQ(pending(),
              (std::vector<std::string>{"content " + id + " 1", "restore " + id + " 3"}));

    ASSERT_TRUE(trash_item(store(), item.id, 1700000002000).has_value());
    EXPECT_EQ(pending(), (std::vector<std::string>{"content " + id + " 1", "trash " + id + " 4"}));

    // Saving a trashed item keeps it in the trash.
    Item edited = item;
    edited.title = SecretString("bank, edited");
    // This save queues the content again as generation 5, which is why the record queued below
    // gets 6.
    ASSERT_TRUE(save_item(store(), edited).has_value());
    EXPECT_EQ(item_trashed_at(store(), item.id).value(),
              std::optional<std::int64_t>(1700000002000));
    // The two reads differ on a trashed item: read_item_if_present treats it as not found, while
    // read_item still opens it.
    EXPECT_EQ(read_item_if_present(store(), item.id).error(), VaultErrorKind::ItemNotFound);
    EXPECT_EQ(read_item(store(), item.id)->title, edited.title);

    ASSERT_TRUE(write_record(store(), "favorites", as_bytes("{}")).has_value());
    ASSERT_TRUE(queue_pending_change(store().conn(), PendingChange::for_record("favorites")));
    // Gives the item a destination, so that the deletion has one to remove.
    ASSERT_TRUE(set_item_destination(store().conn(), item.id, IdBytes{9}).has_value());
    ASSERT_TRUE(delete_item_everywhere(store(), item.id).has_value());
    // Deletion drops the item's own content and trash rows and queues nothing itself. The record's
    // change has another target and stays.
    EXPECT_EQ(pending(), (std::vector<std::string>{"record favorites 6"}));
    EXPECT_EQ(read_item(store(), item.id).error(), VaultErrorKind::ItemNotFound);
    EXPECT_EQ(item_destination(store(), item.id).value(), std::optional<IdBytes>{});
    // Deleting what is not there is no error.
    EXPECT_TRUE(delete_item_everywhere(store(), item.id).has_value());
}

// read_live_item succeeds in all three cases and tells them apart by its fields: an item for a
// live row, the trashed flag for a trashed one, neither for a missing one.
TEST_F(ItemsTest, ReadingALiveItemTellsTrashedFromMissing) {
    const Item live = testing::login_item("live", "pw");
    const Item trashed = testing::login_item("trashed", "pw");
    for (const Item& item : {live, trashed}) {
        ASSERT_TRUE(save_item(store(), item).has_value());
    }
    ASSERT_TRUE(trash_item(store(), trashed.id, 1700000001000).has_value());
    // The item is built only for its id and is never stored.
    const ItemId missing = testing::login_item("never saved", "pw").id;
    struct Row {
        const char* name;
        ItemId id;
        bool read;
        bool trashed;
    };
    for (const Row& row :
         {Row{"live", live.id, true, false}, Row{"trashed", trashed.id, false, true},
          Row{"missing", missing, false, false}}) {
        SCOPED_TRACE(row.name);
        const auto found = read_live_item(store(), row.id);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->item.has_value(), row.read);
        EXPECT_EQ(found->trashed, row.trashed);
        if (found->item) {
            EXPECT_EQ(found->item->title, live.title);
        }
        // This read folds trashed and missing into one failure, so it succeeds for the live item
        // alone.
        EXPECT_EQ(read_item_if_present(store(), row.id).has_value(), row.read);
    }
}

TEST_F(ItemsTest, TrashAndRestoreRefuseTheWrongState) {
    const Item item = testing::note_item("note");
    ASSERT_TRUE(save_item(store(), item).has_value());
    // A live item has no trash time to clear, so restoring it is refused.
    EXPECT_EQ(restore_item(store(), item.id).error(), VaultErrorKind::ItemNotFound);
    ASSERT_TRUE(trash_item(store(), item.id, 5).has_value());
    // Trashing twice is refused, and the check below shows that the first time, 5, is not
    // overwritten by 6.
    EXPECT_EQ(trash_item(store(), item.id, 6).error(), VaultErrorKind::ItemNotFound);
    EXPECT_EQ(item_trashed_at(store(), item.id).value(), std::optional<std::int64_t>(5));
    const ItemId missing = new_item_id();
    EXPECT_EQ(trash_item(store(), missing, 6).error(), VaultErrorKind::ItemNotFound);
    EXPECT_EQ(restore_item(store(), missing).error(), VaultErrorKind::ItemNotFound);
}

// An item save can touch up to three pending entries: the item's content, the favorites record and
// the archived record. Each should be queued only if its part of the item differs from the stored
// one.
TEST_F(ItemsTest, SavesQueueOnlyWhatChanged) {
    struct Row {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(Item&);
        std::vector<std::string> queued;  // kinds queued by the second save, in order
    };
    const Row rows[] = {
        {"identical re-save", [](Item&) {}, {}},
        {"only the favourite mark", [](Item& i) { i.favorite = !i.favorite; }, {"favorites"}},
        {"only the archive time", [](Item& i) { i.archived_at = 1700000005000; }, {"archived"}},
        {"only the title", [](Item& i) { i.title = SecretString("other"); }, {"content"}},
        {"title and favourite",
         [](Item& i) {
             i.title = SecretString("other");
             i.favorite = true;
         },
         {"content", "favorites"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Item item = testing::login_item("mail", "pw", 2);
        ASSERT_TRUE(save_item(store(), item).has_value());
        // The first save of a plain item queues its content. Clearing that leaves only what the
        // second save adds.
        ASSERT_TRUE(clear_pending(store(), PendingChange::content(item.id)).has_value());
        // The counter keeps rising across the rows of the table, as they share one store, so only
        // the difference is compared.
        const std::string before = generation();
        row.change(item);
        ASSERT_TRUE(save_item(store(), item).has_value());
        auto entries = list_pending(store());
        ASSERT_TRUE(entries.has_value());
        std::vector<std::string> kinds;
        for (const auto& entry : *entries) {
            // All record changes share the kind "record", so the record's name is used instead to
            // tell favorites from archived.
            kinds.push_back(entry.change.kind == PendingChange::Kind::Record
                                ? entry.change.record
                                : std::string(pending_key(entry.change).first));
            // Empties the queue for the next row of the table.
            ASSERT_TRUE(clear_pending(store(), entry.change).has_value());
        }
        EXPECT_EQ(kinds, row.queued);
        // One step per queued change: "title and favourite" queues two and raises the counter by
        // 2, while an identical save leaves it where it was.
        EXPECT_EQ(std::stoll(generation()),
                  std::stoll(before) + static_cast<long long>(kinds.size()));
    }
}

// The first save of an item compares it with nothing stored, so set marks count as changes.
// Content comes first, then favorites, then archived, with generations 1, 2 and 3.
TEST_F(ItemsTest, ANewFavouriteArchivedItemQueuesThreeChangesInOrder) {
    Item item = testing::note_item("note");
    item.favorite = true;
    item.archived_at = 1700000000500;
    ASSERT_TRUE(save_item(store(), item).has_value());
    EXPECT_EQ(pending(), (std::vector<std::string>{"content " + hex(item.id) + " 1",
                                                   "record favorites 2", "record archived 3"}));
}

TEST_F(ItemsTest, ABatchIsWholeOrAbsent) {
    std::vector<Item> items{testing::note_item("one"), testing::login_item("two", "pw"),
                            testing::note_item("three")};
    // The byte 0xff never occurs in valid UTF-8. Placing it in the last item means that the two
    // good ones ahead of it must not be left behind.
    items[2].title = SecretString("\xff not UTF-8");  // its writer fails
    const IdBytes space{1, 2, 3};
    EXPECT_EQ(save_new_item_to_space(store(), items, space).error(), VaultErrorKind::Serialization);
    // One sum over three tables: it is zero only if no item, destination or pending change was
    // kept.
    EXPECT_EQ(raw_query(db_,
                        "SELECT (SELECT count(*) FROM items) + (SELECT count(*) FROM "
                        "destinations) + (SELECT count(*) FROM pending)"),
              "0");
    // The counter is part of the batch too, so a failed one uses up no generation.
    EXPECT_EQ(generation(), "0");

    items[2].title = SecretString("three");
    ASSERT_TRUE(save_new_item_to_space(store(), items, space).has_value());
    auto live = list_items(store(), ItemFilter::Live);
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->size(), 3u);
    EXPECT_EQ(item_destination(store(), items[1].id).value(), std::optional<IdBytes>(space));
    // One content change for each item; the destinations queue nothing of their own.
    EXPECT_EQ(count_pending(store()), 3u);
    // No space: no destination written or removed.
    ASSERT_TRUE(save_new_item_to_space(store(), {testing::note_item("four")}, std::nullopt));
    // Still the three destinations of the earlier batch, although there are now four items.
    EXPECT_EQ(raw_query(db_, "SELECT count(*) FROM destinations"), "3");
}

// The lock is checked even when there is nothing to write, so an empty batch succeeds on an open
// store and fails on a locked one.
TEST_F(ItemsTest, AnEmptyBatchNeedsAnUnlockedStoreAndWritesNothing) {
    const std::uint64_t changes = store().change_count();
    EXPECT_TRUE(save_new_item_to_space(store(), {}, std::nullopt).has_value());
    // Equal counts show that the empty batch changed no row in the database.
    EXPECT_EQ(store().change_count(), changes);
    store().lock();
    EXPECT_EQ(save_new_item_to_space(store(), {}, std::nullopt).error(), VaultErrorKind::Locked);
    EXPECT_EQ(list_items(store(), ItemFilter::Live).error(), VaultErrorKind::Locked);
    EXPECT_EQ(save_item(store(), testing::note_item("x")).error(), VaultErrorKind::Locked);
}

TEST_F(ItemsTest, ListingsFilterAndFailAsAWhole) {
    const Item live = testing::note_item("live");
    const Item trashed = testing::note_item("trashed");
    ASSERT_TRUE(save_new_item_to_space(store(), {live, trashed}, std::nullopt));
    ASSERT_TRUE(trash_item(store(), trashed.id, 77));
    struct Row {
        ItemFilter filter;
        std::size_t count;
    };
    // The live and the trashed listing split the rows between them, 1 and 1, and All returns both.
    for (const Row& row :
         {Row{ItemFilter::Live, 1}, Row{ItemFilter::Trashed, 1}, Row{ItemFilter::All, 2}}) {
        SCOPED_TRACE(static_cast<int>(row.filter));
        EXPECT_EQ(list_items(store(), row.filter)->size(), row.count);
        EXPECT_EQ(list_item_rows(store(), row.filter)->size(), row.count);
    }
    auto in_trash = list_trashed_items(store());
    ASSERT_TRUE(in_trash.has_value());
    ASSERT_EQ(in_trash->size(), 1u);
    EXPECT_EQ((*in_trash)[0].first, trashed);
    // Each entry pairs the opened item with the time it was trashed, here the 77 passed above.
    EXPECT_EQ((*in_trash)[0].second, 77);
    // The row references carry each row's trash time, and a nonce that opens the row.
    auto refs = list_item_rows(store(), ItemFilter::All);
    ASSERT_TRUE(refs.has_value());
    ASSERT_EQ(refs->size(), 2u);
    for (const ItemRowRef& ref : *refs) {
        SCOPED_TRACE(hex(ref.id));
        // A live row carries no time at all, rather than a zero.
        EXPECT_EQ(ref.trashed_at,
                  ref.id == trashed.id ? std::optional<std::int64_t>(77) : std::nullopt);
        // The reference alone is enough to open its row, so a caller can list first and decrypt
        // single items later.
        auto opened = read_item_row(store(), ref.id, ref.nonce);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, ref.id == trashed.id ? trashed : live);
    }

    // An id of 15 bytes has the wrong length. The row has no trash time, so it falls under the
    // Live filter used below.
    raw_exec(
        db_,
        "INSERT INTO items (id, nonce, ciphertext) VALUES (zeroblob(15), zeroblob(24), x'00')");
    EXPECT_EQ(list_items(store(), ItemFilter::Live).error(), VaultErrorKind::Corrupted);
    // This listing opens no box but still checks the ids it returns, so it fails here as well.
    EXPECT_EQ(list_item_rows(store(), ItemFilter::Live).error(), VaultErrorKind::Corrupted);
    // Removes the bad id, so that the next failure can only come from the row that does not open.
    raw_exec(db_, "DELETE FROM items WHERE length(id) = 15");
    // A row that does not open fails list_items; list_item_rows still lists it.
    raw_exec(db_, "UPDATE items SET nonce = zeroblob(24), ciphertext = x'00' WHERE id = x'" +
                      hex(live.id) + "'");
    // The trashed item is still intact, but the listing returns no partial result.
    EXPECT_EQ(list_items(store(), ItemFilter::All).error(), VaultErrorKind::Corrupted);
    // The nonce written above has the right length and the ciphertext is not looked at, so both
    // rows are listed.
    EXPECT_EQ(list_item_rows(store(), ItemFilter::All)->size(), 2u);
}

TEST_F(ItemsTest, DestinationsAreSetClearedAndChecked) {
    const ItemId id = new_item_id();
    // No destination is a normal answer, an empty value and not an error.
    EXPECT_EQ(item_destination(store(), id).value(), std::optional<IdBytes>{});
    ASSERT_TRUE(set_item_destination(store().conn(), id, IdBytes{1}));
    // A second call replaces the first value, so an item has one destination at a time.
    ASSERT_TRUE(set_item_destination(store().conn(), id, IdBytes{2}));
    EXPECT_EQ(item_destination(store(), id).value(), std::optional<IdBytes>(IdBytes{2}));
    // An empty value removes the destination, and the read goes back to the empty answer.
    ASSERT_TRUE(set_item_destination(store().conn(), id, std::nullopt));
    EXPECT_EQ(item_destination(store(), id).value(), std::optional<IdBytes>{});
    // The destination has 15 bytes, which is not the length of an id, so the read reports damage
    // instead of padding it.
    raw_exec(db_, "INSERT INTO destinations VALUES (x'" + hex(id) + "', zeroblob(15))");
    EXPECT_EQ(item_destination(store(), id).error(), VaultErrorKind::Corrupted);
}

// The sync engine's move of an item to a new id, inside one caller transaction: a failure at the
// save leaves the old id as it was.
TEST_F(ItemsTest, OperationsComposeInsideACallersTransaction) {
    const Item old_item = testing::login_item("moved", "pw");
    ASSERT_TRUE(save_item(store(), old_item));
    ASSERT_TRUE(trash_item(store(), old_item.id, 42));
    // Leaves the generations out: the comparison is about which changes are queued, not about
    // their numbers.
    const std::string before =
        raw_query(db_, "SELECT group_concat(kind || target, ',') FROM pending");

    Item copy = old_item;
    copy.id = new_item_id();
    copy.title = SecretString("\xff");  // the save fails
    {
        auto transaction = store().transaction();
        ASSERT_TRUE(transaction.has_value());
        // The deletion itself succeeds, so the old row, its trash time and its pending changes are
        // gone until the transaction is dropped.
        ASSERT_TRUE(delete_item_everywhere(store(), old_item.id));
        // The failed save does not bring the old item back by itself. The caller has to give up
        // the whole transaction for that.
        ASSERT_FALSE(save_item(store(), copy).has_value());
        // Dropped without commit.
    }
    // All three parts are back as they were: the trash time, the content and the list of pending
    // changes.
    EXPECT_EQ(item_trashed_at(store(), old_item.id).value(), std::optional<std::int64_t>(42));
    EXPECT_EQ(read_item(store(), old_item.id)->title, old_item.title);
    EXPECT_EQ(raw_query(db_, "SELECT group_concat(kind || target, ',') FROM pending"), before);

    // With a valid title the same steps go through, this time up to the commit.
    copy.title = old_item.title;
    {
        auto transaction = store().transaction();
        ASSERT_TRUE(delete_item_everywhere(store(), old_item.id));
        ASSERT_TRUE(save_item(store(), copy));
        // A save of a new id creates a live row, so the trash time has to be carried over in a
        // step of its own, and only after the save.
        ASSERT_TRUE(trash_item(store(), copy.id, 42));
        ASSERT_TRUE(transaction->commit());
    }
    // After the commit the old id is gone and the new one holds the same trash time, 42.
    EXPECT_EQ(read_item(store(), old_item.id).error(), VaultErrorKind::ItemNotFound);
    EXPECT_EQ(item_trashed_at(store(), copy.id).value(), std::optional<std::int64_t>(42));
}

// The comparison covers the form of an item that is shared. The favourite mark lies outside it,
// which fits with a changed mark queuing the favorites record and no content.
TEST(SameItemContent, ComparesTheSharedForm) {
    const Item item = testing::login_item("a", "pw");
    Item copy = item;
    EXPECT_TRUE(same_item_content(item, copy));
    copy.favorite = true;  // not part of the shared form
    EXPECT_TRUE(same_item_content(item, copy));
    copy.title = SecretString("b");
    EXPECT_FALSE(same_item_content(item, copy));
    Item broken = item;
    broken.title = SecretString("\xff");
    Item broken_too = item;
    broken_too.notes = SecretString("\xfe");
    // Neither item can be written in the shared form, because of invalid UTF-8 in different
    // fields. Two such items count as the same, even though their fields differ.
    EXPECT_TRUE(same_item_content(broken, broken_too));
    // If only one of the two can be written, they count as different.
    EXPECT_FALSE(same_item_content(item, broken));
}

}  // namespace
}  // namespace vorlamen::vault
