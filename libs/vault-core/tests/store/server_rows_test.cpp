/*
 * Exercises the storage of server-side item, record and circle rows in a vault's SQLite file. Most
 * tests write through the store's upsert functions, then read back through the store or look at
 * the raw columns by opening the same file beside it. Damaged data can only arrive by that second
 * way, so raw SQL is used to break a column before the readers run. The fixture gives each test
 * its own store, account and one fixed item id, so repeated upserts land on the same row unless a
 * test assigns a new id.
 */
#include <gtest/gtest.h>

#include <functional>

#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::raw_query;
using testing::TempDir;

// Member order matters: db_ is built from dir_, and store_ is destroyed before the directory
// object because members go in reverse order of declaration.
class ServerRowsTest : public ::testing::Test {
  protected:
    // The store is held in an optional because it can be created only once db_ and account_ exist.
    void SetUp() override { store_.emplace(testing::create_store(db_, account_)); }
    VaultStore& store() { return *store_; }

    // Builds a complete, valid row in which only the version varies. The id is id_ on every call,
    // so a test that wants several rows must replace it.
    ServerItemRow row(std::uint64_t version) {
        ServerItemRow r;
        r.id = id_;
        r.version = version;
        r.key_epoch = 2;
        r.ciphertext = Bytes{1, 2, 3};
        r.author = IdBytes{7};
        r.signature.fill(0x55);
        r.permission = ItemPermission::Edit;
        r.item_key_epoch = 2;
        r.grantee_key_epoch = 1;
        r.wrapped_key.enc.fill(0x11);
        r.wrapped_key.ciphertext = Bytes(48, 0x22);
        r.granted_by = IdBytes{8};
        r.access_signature.fill(0x66);
        r.updated_at = 1700000000000;
        // Owner and grantee are both the test's own account, and level equals permission below.
        // These are the cases the store writes as NULL, so this row covers the shortened form by
        // default.
        r.owner = ItemOwner{ItemOwner::Kind::User, account_.row.id};
        r.access_count = 2;
        r.grantee = ItemGrantee{ItemGrantee::Kind::User, account_.row.id};
        r.level = ItemPermission::Edit;
        return r;
    }
    // quote() returns an SQL literal, which keeps NULL, 'text' and X'blob' apart in the result
    // string. There is no WHERE clause, so callers need exactly one stored row, and the name is
    // pasted into the SQL as it is.
    std::string column(const char* name) {
        return raw_query(db_, std::string("SELECT quote(") + name + ") FROM server_items");
    }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    std::optional<VaultStore> store_;
    ItemId id_ = new_item_id();
};

// Goes through both storage forms with one id: first a row of the account itself, whose ids become
// NULL, then a row with foreign ids, which are written out.
TEST_F(ServerRowsTest, RoundTripsAndStoresTheAccountAsNull) {
    ServerItemRow own = row(5);
    ASSERT_TRUE(upsert_server_item(store(), own, true));
    EXPECT_EQ(column("owner"), "NULL");
    EXPECT_EQ(column("owner_type"), "'user'");
    EXPECT_EQ(column("grantee_id"), "NULL");
    EXPECT_EQ(column("level"), "NULL");
    EXPECT_EQ(column("max_version"), "5");
    auto read = read_server_item(store(), id_);
    ASSERT_TRUE(read.has_value() && read->has_value());
    // Equality with the original shows that the reader puts the account's id and the level back
    // where the columns hold NULL.
    EXPECT_EQ(**read, own);
    EXPECT_EQ(server_item_applied(store(), id_), true);

    // Version 6 is above the stored 5, so the upsert replaces the first row instead of being
    // refused.
    ServerItemRow shared = row(6);
    shared.owner = ItemOwner{ItemOwner::Kind::Space, IdBytes{3}};
    shared.grantee = ItemGrantee{ItemGrantee::Kind::Group, IdBytes{4}};
    shared.level = ItemPermission::Manage;
    shared.trashed_at = 99;
    ASSERT_TRUE(upsert_server_item(store(), shared, false));
    // IdBytes{4} sets the first byte and leaves the other 15 zero, hence 04 followed by thirty
    // zero digits.
    EXPECT_EQ(column("grantee_id"), "X'04000000000000000000000000000000'");
    EXPECT_EQ(column("level"), "'manage'");
    EXPECT_EQ(**read_server_item(store(), id_), shared);
    EXPECT_EQ(server_item_applied(store(), id_), false);
    EXPECT_EQ(list_server_items(store())->size(), 1u);
    // An unknown id is not an error: the applied query answers false, and the read succeeds with
    // an empty optional.
    EXPECT_EQ(server_item_applied(store(), new_item_id()), false);
    EXPECT_FALSE(read_server_item(store(), new_item_id())->has_value());
}

// Marking is an update by id. With an id that has no row it succeeds and changes nothing, so
// callers can't use its result to learn whether the row exists.
TEST_F(ServerRowsTest, MarkingAppliedTouchesOnlyItsRow) {
    ASSERT_TRUE(upsert_server_item(store(), row(5), false));
    ASSERT_TRUE(mark_server_item_applied(store(), new_item_id()));
    EXPECT_EQ(server_item_applied(store(), id_), false);
    ASSERT_TRUE(mark_server_item_applied(store(), id_));
    EXPECT_EQ(server_item_applied(store(), id_), true);
    // Marking changes the flag alone; the version stays 5.
    EXPECT_EQ((*read_server_item(store(), id_))->version, 5u);
}

// An upsert is compared with the highest version stored for that item: lower is refused, equal or
// higher is written.
TEST_F(ServerRowsTest, TheVersionGuardRefusesRollBacks) {
    ASSERT_TRUE(upsert_server_item(store(), row(5), true));
    EXPECT_EQ(upsert_server_item(store(), row(3), false).error(), VaultErrorKind::StaleVersion);
    EXPECT_EQ((*read_server_item(store(), id_))->version, 5u);
    // The refused call passed false for the flag, yet the flag is still true, so a refusal leaves
    // the whole row alone and not just its version.
    EXPECT_EQ(server_item_applied(store(), id_), true);
    // The same version again is rewritten, with its applied flag.
    ASSERT_TRUE(upsert_server_item(store(), row(5), false));
    EXPECT_EQ(server_item_applied(store(), id_), false);

    // SQLite integers are signed 64-bit, so 2^63 is the first unsigned value that doesn't fit. It
    // is refused as Corrupted instead of being stored as a negative number.
    ServerItemRow too_big = row(std::uint64_t{1} << 63);
    EXPECT_EQ(upsert_server_item(store(), too_big, false).error(), VaultErrorKind::Corrupted);
    // Version 6 would pass the guard against 5, so the refusal can come only from the epoch.
    ServerItemRow big_epoch = row(6);
    big_epoch.grantee_key_epoch = std::uint64_t{1} << 63;
    EXPECT_EQ(upsert_server_item(store(), big_epoch, false).error(), VaultErrorKind::Corrupted);
    EXPECT_EQ((*read_server_item(store(), id_))->version, 5u);

    // Deleting the item everywhere drops the guard with the row.
    ASSERT_TRUE(delete_item_everywhere(store(), id_));
    // Version 1 is below the earlier 5 and would be stale if the guard had outlived the row.
    EXPECT_TRUE(upsert_server_item(store(), row(1), false).has_value());
}

// Breaks one good row in a different way per case and compares the error of three readers: the
// single read, the full list and the access list. The order of the checks shows in the cases with
// two faults, where the two columns would give different errors or belong to different steps.
TEST_F(ServerRowsTest, StoredRowsAreCheckedInOrder) {
    // `change` is the SET part of an UPDATE, and `expected` is the error that both full readers
    // must give.
    struct Row {
        const char* name;
        const char* change;
        VaultErrorKind expected;
        // What the narrow access listing gives: the same error for a column it reads, none for
        // the others.
        std::optional<VaultErrorKind> access;
    };
    constexpr auto corrupted = VaultErrorKind::Corrupted;
    // Sizes sit just beside the valid ones: ids are 16 bytes and signatures 64, so 15, 17, 63 and
    // 65 must fail. 4294967296 is 2^32, one more than an unsigned 32-bit count can hold.
    // Signatures of a wrong length give BadSignature, the other faults Corrupted.
    const Row rows[] = {
        {"unknown permission", "permission = 'own'", corrupted, corrupted},
        {"owner of 15 bytes", "owner = zeroblob(15)", corrupted, corrupted},
        {"grantee of 17 bytes", "grantee_id = zeroblob(17)", corrupted, corrupted},
        {"owner type org", "owner_type = 'org'", corrupted, corrupted},
        {"level unknown", "level = 'admin'", corrupted, corrupted},
        {"access count above 32 bits", "access_count = 4294967296", corrupted, corrupted},
        {"negative version", "version = -1", corrupted, std::nullopt},
        {"author of 15 bytes", "author = zeroblob(15)", corrupted, std::nullopt},
        {"signature of 63 bytes", "signature = zeroblob(63)", VaultErrorKind::BadSignature,
         std::nullopt},
        {"grantee type team", "grantee_type = 'team'", corrupted, corrupted},
        {"negative grantee epoch", "grantee_key_epoch = -1", corrupted, std::nullopt},
        {"wrapped key of 32 bytes", "wrapped_key = zeroblob(32)", corrupted, std::nullopt},
        {"granter of 15 bytes", "granted_by = zeroblob(15)", corrupted, corrupted},
        {"access signature of 65 bytes", "access_signature = zeroblob(65)",
         VaultErrorKind::BadSignature, std::nullopt},
        // The earlier check decides: a bad permission before a short signature.
        {"two faults", "permission = 'x', signature = zeroblob(1)", corrupted, corrupted},
        {"access count before grantee type", "access_count = -1, grantee_type = 'x'", corrupted,
         corrupted},
    };
    for (const Row& row_case : rows) {
        SCOPED_TRACE(row_case.name);
        // The previous case deleted its row, so this insert starts from intact columns and no
        // damage carries over.
        ASSERT_TRUE(upsert_server_item(store(), row(1), false));
        raw_exec(db_, std::string("UPDATE server_items SET ") + row_case.change + " WHERE 1");
        EXPECT_EQ(read_server_item(store(), id_).error(), row_case.expected);
        // One damaged row fails the whole list; it isn't skipped.
        EXPECT_EQ(list_server_items(store()).error(), row_case.expected);
        auto access = list_server_access(store());
        if (row_case.access) {
            ASSERT_FALSE(access.has_value());
            EXPECT_EQ(access.error(), *row_case.access);
        } else {
            // The damaged column isn't among those the access listing reads, so the row is still
            // listed.
            ASSERT_TRUE(access.has_value());
            EXPECT_EQ(access->size(), 1u);
        }
        raw_exec(db_, "DELETE FROM server_items WHERE 1");
    }
}

// The narrow listing agrees with the full rows, column by column, for own, space-owned,
// group-granted, trashed and owner-deleted rows.
TEST_F(ServerRowsTest, AccessListingMatchesTheFullRows) {
    // Kept only to drive the upserts and to give the expected count; the contents are compared
    // between the two listings.
    std::vector<ServerItemRow> stored;
    stored.push_back(row(1));
    ServerItemRow in_space = row(1);
    // A new id is needed here and for the next row. With id_ kept, the three upserts would
    // overwrite one another and leave a single row.
    in_space.id = new_item_id();
    in_space.owner = ItemOwner{ItemOwner::Kind::Space, IdBytes{3}};
    in_space.grantee = ItemGrantee{ItemGrantee::Kind::Space, IdBytes{3}};
    in_space.level = ItemPermission::Manage;
    in_space.trashed_at = 1234;
    stored.push_back(in_space);
    ServerItemRow by_group = row(1);
    by_group.id = new_item_id();
    by_group.owner = ItemOwner{ItemOwner::Kind::User, IdBytes{9}};
    by_group.grantee = ItemGrantee{ItemGrantee::Kind::Group, IdBytes{4}};
    by_group.permission = ItemPermission::View;
    by_group.level = ItemPermission::View;
    by_group.owner_deleted = true;
    by_group.access_count = 7;
    // Timestamps are signed, so a negative one must come through both listings unchanged.
    by_group.updated_at = -5;
    stored.push_back(by_group);
    for (const ServerItemRow& r : stored) {
        ASSERT_TRUE(upsert_server_item(store(), r, false));
    }
    auto full = list_server_items(store());
    auto access = list_server_access(store());
    ASSERT_TRUE(full.has_value());
    ASSERT_TRUE(access.has_value());
    ASSERT_EQ(access->size(), stored.size());
    ASSERT_EQ(full->size(), stored.size());
    // Rows are paired by index, so this also requires both listings to return the same order.
    for (std::size_t i = 0; i < full->size(); ++i) {
        const ServerItemRow& f = (*full)[i];
        // Initialised by position, so the order here must follow the member order of
        // ServerAccessRow. After a reorder of members with compatible types this would still
        // compile but compare the wrong fields.
        const ServerAccessRow expected{
            f.id,    f.trashed_at,   f.updated_at, f.granted_by,    f.permission,
            f.level, f.access_count, f.owner,      f.owner_deleted, f.grantee};
        EXPECT_EQ((*access)[i], expected) << i;
    }
}

// The access listing keeps its rows between calls: whatever happened in between, a listing
// equals a fresh read of the table.
TEST_F(ServerRowsTest, AKeptAccessListingAlwaysEqualsAFreshRead) {
    // ASSERT_TRUE returns from this lambda only. A failure is recorded, but the calling test or
    // step goes on.
    const auto ok = [](const auto& result) {
        ASSERT_TRUE(result.has_value()) << result.error().debug();
    };
    // Holds references to the store and path of the current case, so it must not outlive the loop
    // body that owns them.
    struct Fixture {
        VaultStore& store;
        const std::filesystem::path& db;
        std::vector<ServerItemRow> rows;  // stored, the last one's id is the item's
        ItemId item;
    };
    using Step = std::function<void(Fixture&)>;
    struct Row {
        const char* name;
        Step change;  // between the first listing and the one checked
        std::size_t expected_rows;
    };
    // The row is taken by value so that a step can pass a changed copy while f.rows keeps what was
    // first stored.
    const auto upsert = [&](Fixture& f, ServerItemRow r) {
        ok(upsert_server_item(f.store, r, false));
    };
    // Each case starts from three stored rows, and the last number is how many must remain. Adding
    // one gives 4, deleting the item's row gives 2, emptying the table gives 0, and changes that
    // are rolled back leave 3.
    const Row rows[] = {
        {"nothing changed", [](Fixture&) {}, 3},
        {"an unrelated item saved",
         [&](Fixture& f) { ok(save_item(f.store, testing::note_item("unrelated"))); }, 3},
        {"a row upserted",
         [&](Fixture& f) {
             ServerItemRow changed = f.rows[0];
             // Stored rows have version 1, so 5 passes the version guard.
             changed.version = 5;
             changed.access_count = 9;
             upsert(f, changed);
         },
         3},
        {"a row added",
         [&](Fixture& f) {
             ServerItemRow added = row(1);
             added.id = new_item_id();
             upsert(f, added);
         },
         4},
        {"the item deleted everywhere",
         [&](Fixture& f) { ok(delete_item_everywhere(f.store, f.item)); }, 2},
        {"an upsert rolled back",
         [&](Fixture& f) {
             // Never committed: the transaction is dropped when the lambda returns, which rolls
             // the upsert back. The kept listing must then still show the old row.
             auto transaction = f.store.transaction();
             ok(transaction);
             ServerItemRow changed = f.rows[1];
             changed.version = 7;
             changed.owner_deleted = true;
             upsert(f, changed);
         },
         3},
        {"listed inside a transaction then rolled back",
         [&](Fixture& f) {
             // Harder than the plain rollback, because a listing is taken while the change is
             // visible. Those rows must not be served once the transaction is gone, although they
             // were the latest ones read.
             auto transaction = f.store.transaction();
             ok(transaction);
             ServerItemRow changed = f.rows[1];
             changed.version = 7;
             changed.access_count = 4;
             upsert(f, changed);
             auto inside = list_server_access(f.store);
             ok(inside);
             ASSERT_EQ(inside->size(), 3u);
             // Looks at the second entry, so it relies on the second stored row being listed
             // second.
             EXPECT_EQ((*inside)[1].access_count, 4u);
         },
         3},
        {"another connection's commit",
         [&](Fixture& f) {
             // Written through the file path and not through the store, so the store's own
             // connection never carries out this change and has to notice it in another way.
             raw_exec(f.db, "UPDATE server_items SET access_count = 6 WHERE id = x'" +
                                encode_hex(f.rows[2].id.span()) + "'");
         },
         3},
        {"the table emptied in one statement on the store's connection",
         [&](Fixture& f) { ok(f.store.conn().execute("DELETE FROM server_items")); }, 0},
        {"locked and listed", [&](Fixture& f) { f.store.lock(); }, 3},
    };
    for (const Row& step : rows) {
        SCOPED_TRACE(step.name);
        // Every case gets a new directory and store, so neither rows nor kept listings pass from
        // one case to the next. Only the account is shared.
        TempDir dir;
        const std::filesystem::path db = dir / "vault.sqlite";
        VaultStore store = testing::create_store(db, account_);
        const Item item = testing::login_item("shared", "pw");
        ok(save_item(store, item));
        Fixture f{store, db, {row(1), row(1), row(1)}, item.id};
        // row() gives the same id three times, so all three are replaced. The last takes the saved
        // item's id, which lets the delete-everywhere case remove an item and its server row
        // together.
        f.rows[0].id = new_item_id();
        f.rows[1].id = new_item_id();
        f.rows[1].grantee = ItemGrantee{ItemGrantee::Kind::Group, IdBytes{4}};
        f.rows[2].id = item.id;
        for (const ServerItemRow& r : f.rows) {
            upsert(f, r);
        }
        // Fills the kept listing before the change. Without this call the later listing would be a
        // first read and the case would prove nothing.
        ok(list_server_access(store));
        step.change(f);

        auto listed = list_server_access(store);
        ok(listed);
        std::vector<ServerAccessRow> fresh;
        {
            // The comparison value is listed inside a read transaction, which ends with this block
            // so that the last listing runs outside it.
            auto reading = store.read_transaction();
            ok(reading);
            auto read = list_server_access(store);
            ok(read);
            fresh = std::move(*read);
        }
        EXPECT_EQ(*listed, fresh);
        // Checked apart from the equality above, which would also hold if both listings missed the
        // change.
        EXPECT_EQ(listed->size(), step.expected_rows);
        // And once more, now that this listing is the kept one.
        auto again = list_server_access(store);
        ok(again);
        EXPECT_EQ(*again, fresh);
    }
}

// 'fill' is accepted on reading but has no value of its own: it becomes View. Writing the row back
// therefore replaces the stored word, so a read followed by an upsert doesn't preserve it.
TEST_F(ServerRowsTest, FillReadsAsViewAndIsWrittenBackAsView) {
    ASSERT_TRUE(upsert_server_item(store(), row(1), false));
    raw_exec(db_, "UPDATE server_items SET permission = 'fill' WHERE 1");
    auto read = read_server_item(store(), id_);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)->permission, ItemPermission::View);
    // row() leaves the level column NULL, and a NULL level follows the permission as read, so it
    // turns into View as well.
    EXPECT_EQ((*read)->level, ItemPermission::View);
    ServerItemRow again = **read;
    again.version = 2;
    ASSERT_TRUE(upsert_server_item(store(), again, false));
    EXPECT_EQ(column("permission"), "'view'");
}

// A caller may write its own SELECT and hand the statement to the row reader, provided it selects
// server_item_columns.
TEST_F(ServerRowsTest, TheSyncEnginesOwnSelectUsesTheRowReader) {
    ASSERT_TRUE(upsert_server_item(store(), row(1), false));
    constexpr Sql unapplied =
        sql_join<"SELECT ", server_item_columns, " FROM server_items WHERE applied = 0">;
    auto statement = store().conn().prepare(unapplied);
    ASSERT_TRUE(statement.has_value());
    ASSERT_EQ(statement->step(), true);
    // The account id is passed in because the row alone can't supply it: the account's own ids are
    // stored as NULL. The statement must already stand on a row, hence the step before.
    EXPECT_EQ(read_server_item_row(*statement, account_.row.id)->id, id_);

    auto ids = store().conn().prepare("SELECT id FROM server_items");
    ASSERT_EQ(ids->step(), true);
    // Reads the id from the row the step above has reached.
    EXPECT_EQ(next_id_row(*ids), id_);
}

// Records treat an old version differently from items: the call succeeds but writes nothing. Here
// version 3 after 4 leaves the data at 4 and the applied flag at 1, while version 4 again replaces
// the data and clears the flag.
TEST_F(ServerRowsTest, RecordsKeepTheNewestVersion) {
    ASSERT_TRUE(upsert_server_record(store(), {"favorites", 4, Bytes{4}}, true));
    ASSERT_TRUE(upsert_server_record(store(), {"favorites", 3, Bytes{3}}, false));
    auto read = read_server_record(store(), "favorites");
    ASSERT_TRUE(read.has_value() && read->has_value());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(**read, (ServerRecordRow{"favorites", 4, Bytes{4}}));
    EXPECT_EQ(raw_query(db_, "SELECT applied FROM server_records"), "1");
    ASSERT_TRUE(upsert_server_record(store(), {"favorites", 4, Bytes{5}}, false));
    EXPECT_EQ(raw_query(db_, "SELECT applied FROM server_records"), "0");
    ASSERT_TRUE(mark_server_record_applied(store(), "favorites"));
    // As with items, marking a key that was never stored succeeds without effect.
    ASSERT_TRUE(mark_server_record_applied(store(), "never stored"));
    EXPECT_EQ(raw_query(db_, "SELECT applied FROM server_records"), "1");
    EXPECT_EQ(upsert_server_record(store(), {"x", std::uint64_t{1} << 63, {}}, false).error(),
              VaultErrorKind::Corrupted);
    // The refused version left no row behind.
    EXPECT_FALSE(read_server_record(store(), "x")->has_value());
    raw_exec(db_, "UPDATE server_records SET version = -1 WHERE 1");
    EXPECT_EQ(read_server_record(store(), "favorites").error(), VaultErrorKind::Corrupted);
}

// Rows are inserted with the space first, so the expected order must come from the listing and not
// from insertion.
TEST_F(ServerRowsTest, CirclesListGroupsBeforeSpaces) {
    raw_exec(db_,
             "INSERT INTO server_circles VALUES ('space', x'01000000000000000000000000000000', "
             "'{}'), ('group', x'02000000000000000000000000000000', '{\"g\":1}')");
    auto circles = list_server_circles(store());
    ASSERT_TRUE(circles.has_value());
    ASSERT_EQ(circles->size(), 2u);
    EXPECT_EQ((*circles)[0].kind, "group");
    EXPECT_EQ((*circles)[0].json, "{\"g\":1}");
    EXPECT_EQ((*circles)[1].kind, "space");
    // A row of another id length is listed as stored, not a failure of the whole list.
    raw_exec(db_, "INSERT INTO server_circles VALUES ('space', zeroblob(15), '{}')");
    circles = list_server_circles(store());
    ASSERT_TRUE(circles.has_value());
    ASSERT_EQ(circles->size(), 3u);
    // Within a kind, ids sort bytewise: fifteen zero bytes come before the id that begins with 01,
    // so the short row takes index 1 and the older space moves to 2.
    EXPECT_EQ((*circles)[1], (ServerCircleRow{"space", Bytes(15, 0), "{}"}));
    EXPECT_EQ((*circles)[2].id, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Setting or clearing the trash time directly must not queue a change to be sent.
TEST_F(ServerRowsTest, TrashTimeFollowsTheServerWithoutPendingChanges) {
    const Item item = testing::note_item("n");
    ASSERT_TRUE(save_item(store(), item));
    // Counted after the save, since saving may queue entries itself; only the two trash calls are
    // measured.
    const std::string pending = raw_query(db_, "SELECT count(*) FROM pending");
    ASSERT_TRUE(set_item_trashed_at(store(), item.id, 5));
    EXPECT_EQ(item_trashed_at(store(), item.id).value(), std::optional<std::int64_t>(5));
    ASSERT_TRUE(set_item_trashed_at(store(), item.id, std::nullopt));
    EXPECT_EQ(item_trashed_at(store(), item.id).value(), std::optional<std::int64_t>{});
    EXPECT_EQ(raw_query(db_, "SELECT count(*) FROM pending"), pending);
}

}  // namespace
}  // namespace vorlamen::vault
