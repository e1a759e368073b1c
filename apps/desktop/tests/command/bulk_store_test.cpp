/*
 * Runs trash, favourite and archive actions on many items at once, against a real store file and
 * against plain lists of entries. The fixture's tests pass a batch in which some items must fail,
 * then compare the returned count, the lines logged to stderr, the stored rows and the queue of
 * pending changes. The remaining tests need no store: they give row indexes to `archive_choice`
 * and `ask_trash` and check which entries survive the selection. Together they hold the rule that
 * one unsuitable item is skipped without stopping the rest.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/entries/testing/plain_entries.h"
#include "command/row_actions/bulk_actions.h"
#include "command/trash_move/trash_actions.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command {
namespace {

namespace vt = vault::testing;

// Counts lines that begin with `start`; the same text further along a line does not count. In "a:
// 1\nb: a: 2\n" the start "a: " is found once, because the second line begins with "b". An empty
// log gives 0, and a last line without a newline is still examined.
std::size_t lines_starting(const std::string& log, const std::string& start) {
    std::size_t count = 0;
    std::size_t line = 0;
    while (line < log.size()) {
        if (log.compare(line, start.size(), start) == 0) {
            ++count;
        }
        const std::size_t end = log.find('\n', line);
        line = end == std::string::npos ? log.size() : end + 1;
    }
    return count;
}

// A vault with four saved notes, the second a favourite and archived.
class BulkStoreTest : public ::testing::Test {
  protected:
    // The fourth note goes to the trash at time 5, so every test has a live plain item (0 and 2),
    // a marked one (1) and a trashed one (3).
    BulkStoreTest() {
        for (int i = 0; i < 4; ++i) {
            vault::Item item = vt::note_item("note " + std::to_string(i));
            if (i == 1) {
                item.favorite = true;
                item.archived_at = 1000;
            }
            EXPECT_TRUE(vault::save_item(store_, item));
            ids_.push_back(item.id);
        }
        EXPECT_TRUE(vault::trash_item(store_, ids_[3], 5));
        // Saving and trashing queue changes of their own. Emptying the queue last means
        // `pending_changes` shows what the test itself caused.
        vt::raw_exec(path_, "DELETE FROM pending");
    }

    // A trigger of the file's own that refuses every write to the row of `id`.
    void refuse_writes_to(const vault::ItemId& id) {
        // The id goes into the SQL as a blob literal, hence the hex. The trigger's name is fixed,
        // so a test can call this once: a second trigger of the same name would be an error. In
        // SQLite, ABORT undoes the failing statement but leaves the transaction open, so the other
        // items of a batch can still be written.
        const std::string hex = vault::encode_hex(id.span());
        vt::raw_exec(path_, "CREATE TRIGGER refuse BEFORE UPDATE ON items WHEN OLD.id = X'" + hex +
                                "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    std::string trash_times() const {
        // `group_concat` leaves out nulls, so without the dash an untrashed row would vanish from
        // the text. Sorting by id makes two readings comparable.
        return vt::raw_query(path_,
                             "SELECT group_concat(coalesce(trashed_at, '-'), ',') FROM "
                             "(SELECT trashed_at FROM items ORDER BY id)");
    }
    // The queued changes as "kind:target", the item ones as "kind:item".
    std::string pending_changes() const {
        // Item targets are reduced to a fixed word so that the expected text does not depend on
        // ids, and sorting removes the order of queueing. An empty queue reads as an empty string.
        return vt::raw_query(path_,
                             "SELECT group_concat(change, ',') FROM (SELECT kind || ':' || "
                             "CASE kind WHEN 'record' THEN target ELSE 'item' END AS change "
                             "FROM pending ORDER BY change)");
    }
    vault::Item read(int index) { return *vault::read_item(store_, ids_[index]); }

    // The order of these members matters: `path_` is built from `dir_`, and `store_` from `path_`
    // and `account_`. Destruction runs backwards, so the store goes before the directory that
    // holds its file.
    vt::TempDir dir_;
    vt::TestAccount account_ = vt::make_account();
    std::filesystem::path path_ = dir_ / "vault.sqlite";
    vault::VaultStore store_ = vt::create_store(path_, account_);
    std::vector<vault::ItemId> ids_;
};

TEST_F(BulkStoreTest, TrashingManyGivesOneTimeAndSkipsWhatCannotGo) {
    // Without this, item 1 would be an ordinary live item and go to the trash with the others.
    refuse_writes_to(ids_[1]);
    // 0 goes, 1 is refused by the trigger, 3 is in the trash already, a missing id is skipped.
    const std::vector<vault::ItemId> ids{ids_[0], ids_[1], ids_[3], vault::new_item_id(), ids_[2]};
    ::testing::internal::CaptureStderr();
    // Item 2 stands last on purpose: it is counted only if the batch carries on after three
    // failures. Five ids give 2 moved and 3 logged.
    EXPECT_EQ(trash_items(store_, ids, 7000), 2U);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_starting(log, "vorlamen: could not move the item to the trash: "), 3U) << log;

    // The outer value says whether the read worked, the inner one whether the item is in the
    // trash.
    EXPECT_EQ(*vault::item_trashed_at(store_, ids_[0]), std::optional<std::int64_t>(7000));
    EXPECT_EQ(*vault::item_trashed_at(store_, ids_[2]), std::optional<std::int64_t>(7000));
    EXPECT_EQ(*vault::item_trashed_at(store_, ids_[1]), std::nullopt);
    // An item already in the trash keeps its first time, 5, and is not restamped with 7000.
    EXPECT_EQ(*vault::item_trashed_at(store_, ids_[3]), std::optional<std::int64_t>(5));
    EXPECT_EQ(pending_changes(), "trash:item,trash:item");
}

TEST_F(BulkStoreTest, NothingTrashedCommitsNothing) {
    refuse_writes_to(ids_[0]);
    const std::string before = trash_times();
    ::testing::internal::CaptureStderr();
    // Both ids fail, for different reasons: one row refuses the write and the other is already in
    // the trash.
    EXPECT_EQ(trash_items(store_, std::vector<vault::ItemId>{ids_[0], ids_[3]}, 9), 0U);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(trash_times(), before);
    EXPECT_EQ(pending_changes(), "");
    // An empty batch is valid input and simply counts 0.
    EXPECT_EQ(trash_items(store_, {}, 9), 0U);
}

TEST_F(BulkStoreTest, FavouritesChangeOnlyWhereTheMarkDiffers) {
    struct Case {
        bool favorite;
        std::size_t changed;
        std::vector<bool> marks;  // items 0 to 2 afterwards
    };
    const std::vector<vault::ItemId> live{ids_[0], ids_[1], ids_[2]};
    // The cases share one store, so their order counts. Item 1 starts as a favourite, so marking
    // all three changes 2; repeating that changes 0; clearing then changes all 3.
    for (const Case& c : {Case{true, 2, {true, true, true}}, Case{true, 0, {true, true, true}},
                          Case{false, 3, {false, false, false}}}) {
        EXPECT_EQ(set_favorite_many(store_, live, c.favorite), c.changed) << c.favorite;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read(i).favorite, c.marks[static_cast<std::size_t>(i)]) << i;
        }
    }
    // Only the account's own record is queued, never the shared content.
    EXPECT_EQ(pending_changes(), "record:favorites");
}

TEST_F(BulkStoreTest, AFailingOrTrashedItemIsLoggedAndUncounted) {
    refuse_writes_to(ids_[0]);
    ::testing::internal::CaptureStderr();
    // Item 0 is refused by the trigger and item 3 is in the trash, so one is counted and two are
    // logged. Item 2 comes last, which shows that the failures before it did not end the batch.
    EXPECT_EQ(
        set_favorite_many(store_, std::vector<vault::ItemId>{ids_[0], ids_[3], ids_[2]}, true), 1U);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_starting(log, "vorlamen: could not save the item: "), 2U) << log;
    EXPECT_FALSE(read(0).favorite);
    EXPECT_FALSE(read(3).favorite);  // in the trash: not live, so not changed
    EXPECT_TRUE(read(2).favorite);
}

TEST_F(BulkStoreTest, ArchivingSetsOneTimeAndBringingBackClearsIt) {
    // Item 1 is left out here, so its earlier time of 1000 must survive the first call.
    const std::vector<vault::ItemId> live{ids_[0], ids_[2]};
    EXPECT_EQ(set_archived_many(store_, live, true, 4242), 2U);
    EXPECT_EQ(read(0).archived_at, std::optional<std::int64_t>(4242));
    EXPECT_EQ(read(2).archived_at, std::optional<std::int64_t>(4242));
    EXPECT_EQ(read(1).archived_at, std::optional<std::int64_t>(1000));
    EXPECT_EQ(pending_changes(), "record:archived");

    ::testing::internal::CaptureStderr();
    // The time 5000 is passed but must not be stored: bringing back clears the field. Item 1,
    // archived by the fixture, is brought back along with item 0, which makes 2.
    EXPECT_EQ(set_archived_many(store_, std::vector<vault::ItemId>{ids_[0], ids_[1], ids_[3]},
                                false, 5000),
              2U);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_starting(log, "vorlamen: could not save the item: "), 1U) << log;
    EXPECT_EQ(read(0).archived_at, std::nullopt);
    EXPECT_EQ(read(1).archived_at, std::nullopt);
    // This item was never archived, so the empty value alone proves little; the single logged line
    // is what shows it was turned away.
    EXPECT_EQ(read(3).archived_at, std::nullopt);
}

TEST(ArchiveChoice, ArchivesUnlessAllAreArchivedAndSkipsTheRest) {
    std::vector<testing::PlainEntry> plain;
    for (const char* title : {"a", "b", "archived", "key", "archived key", "gone"}) {
        plain.push_back(testing::plain_entry(title));
    }
    plain[2].fields.archived = true;
    // Entries of kind 5 are the keys in this list: they cannot be archived, but one that already
    // is can be brought back.
    plain[3].fields.kind = 5;
    plain[4].fields.kind = 5;
    plain[4].fields.archived = true;
    plain[5].fields.trashed = true;
    plain[5].fields.trashed_at = 0;
    CommandWindow window;
    window.entries = testing::entry_list_of(plain);
    const EntryList& e = *window.entries;
    struct Case {
        std::vector<std::size_t> indexes;
        bool archive;
        std::vector<vault::ItemId> ids;
        std::size_t kept;
    };
    // In the first case 42 is past the six entries, 5 is in the trash and 3 is a key not yet
    // archived, which leaves 0 and 2. `kept` counts both, while `ids` holds just the one that
    // needs a change. When nothing is left, as in the last case, the choice falls to archiving
    // with no ids and `kept` at 0.
    for (const Case& c : {
             // One not archived: archive, the archived one left alone; the key never goes.
             Case{{0, 2, 3, 5, 42}, true, {e[0].id}, 2},
             // All archived, the key among them: both come back.
             Case{{2, 4}, false, {e[2].id, e[4].id}, 2},
             Case{{1}, true, {e[1].id}, 1},
             Case{{3, 5, 42}, true, {}, 0},
         }) {
        const ArchiveChoice choice = archive_choice(window, c.indexes);
        // The first index serves as the label in a failure message, so a case needs at least one
        // index.
        EXPECT_EQ(choice.archive, c.archive) << c.indexes.front();
        EXPECT_EQ(choice.ids, c.ids) << c.indexes.front();
        EXPECT_EQ(choice.kept, c.kept) << c.indexes.front();
    }
}

TEST(AskTrash, KeepsTheManagedLiveEntriesButTheAccountKey) {
    std::vector<testing::PlainEntry> plain;
    for (const char* title : {"gone", "viewed", "key", "", "b", "c"}) {
        plain.push_back(testing::plain_entry(title, 1));
        plain.back().fields.can_manage = true;
    }
    // One reason for exclusion per entry: 0 is in the trash, 1 may not be managed by the user and
    // 2 is a key. Entries 3 to 5 have none, so any of the first three appearing in the prompt
    // points to a single broken check.
    plain[0].fields.trashed = true;
    plain[0].fields.trashed_at = 0;
    plain[1].fields.can_manage = false;
    plain[2].fields.kind = 5;
    CommandWindow window;
    window.entries = testing::entry_list_of(plain);
    const EntryList& entries = *window.entries;

    // An older prompt is already waiting, so the call has to replace it and not add to it.
    window.trash_prompt = TrashPrompt{{vault::new_item_id()}, "older"};
    // The unsuitable rows are mixed in with the good ones, and 99 lies far outside the list. What
    // remains is 3, 4 and 5, in the order given.
    const std::vector<std::size_t> indexes{0, 1, 2, 3, 99, 4, 5};
    ASSERT_TRUE(ask_trash(window, indexes));
    ASSERT_TRUE(window.trash_prompt);
    EXPECT_EQ(window.trash_prompt->ids,
              (std::vector<vault::ItemId>{entries[3].id, entries[4].id, entries[5].id}));
    // The first has no title: its kind names it.
    EXPECT_EQ(window.trash_prompt->title,
              QString::fromStdString(i18n::kind_label(static_cast<vault::ContentKind>(1))));

    const std::vector<std::size_t> one{5};
    ASSERT_TRUE(ask_trash(window, one));
    EXPECT_EQ(window.trash_prompt->title, "c");

    // Nothing that can go: the pending prompt stays as it was.
    const std::vector<std::size_t> none{0, 1, 2, 6};
    EXPECT_FALSE(ask_trash(window, none));
    // The prompt is still the one for "c", so a refused request must return before it touches the
    // window.
    EXPECT_EQ(window.trash_prompt->ids, std::vector<vault::ItemId>{entries[5].id});
    EXPECT_FALSE(ask_trash(window, {}));
}

}  // namespace
}  // namespace vorlamen::command
