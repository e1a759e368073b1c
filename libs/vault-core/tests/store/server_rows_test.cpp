#include <gtest/gtest.h>

#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::raw_query;
using testing::TempDir;

class ServerRowsTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(testing::create_store(db_, account_)); }
    VaultStore& store() { return *store_; }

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
        r.owner = ItemOwner{ItemOwner::Kind::User, account_.row.id};
        r.access_count = 2;
        r.grantee = ItemGrantee{ItemGrantee::Kind::User, account_.row.id};
        r.level = ItemPermission::Edit;
        return r;
    }
    std::string column(const char* name) {
        return raw_query(db_, std::string("SELECT quote(") + name + ") FROM server_items");
    }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    std::optional<VaultStore> store_;
    ItemId id_ = new_item_id();
};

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
    EXPECT_EQ(**read, own);
    EXPECT_EQ(server_item_applied(store(), id_), true);

    ServerItemRow shared = row(6);
    shared.owner = ItemOwner{ItemOwner::Kind::Space, IdBytes{3}};
    shared.grantee = ItemGrantee{ItemGrantee::Kind::Group, IdBytes{4}};
    shared.level = ItemPermission::Manage;
    shared.trashed_at = 99;
    ASSERT_TRUE(upsert_server_item(store(), shared, false));
    EXPECT_EQ(column("grantee_id"), "X'04000000000000000000000000000000'");
    EXPECT_EQ(column("level"), "'manage'");
    EXPECT_EQ(**read_server_item(store(), id_), shared);
    EXPECT_EQ(server_item_applied(store(), id_), false);
    EXPECT_EQ(list_server_items(store())->size(), 1u);
    EXPECT_EQ(server_item_applied(store(), new_item_id()), false);
    EXPECT_FALSE(read_server_item(store(), new_item_id())->has_value());
}

TEST_F(ServerRowsTest, MarkingAppliedTouchesOnlyItsRow) {
    ASSERT_TRUE(upsert_server_item(store(), row(5), false));
    ASSERT_TRUE(mark_server_item_applied(store(), new_item_id()));
    EXPECT_EQ(server_item_applied(store(), id_), false);
    ASSERT_TRUE(mark_server_item_applied(store(), id_));
    EXPECT_EQ(server_item_applied(store(), id_), true);
    EXPECT_EQ((*read_server_item(store(), id_))->version, 5u);
}

TEST_F(ServerRowsTest, TheVersionGuardRefusesRollBacks) {
    ASSERT_TRUE(upsert_server_item(store(), row(5), true));
    EXPECT_EQ(upsert_server_item(store(), row(3), false).error(), VaultErrorKind::StaleVersion);
    EXPECT_EQ((*read_server_item(store(), id_))->version, 5u);
    EXPECT_EQ(server_item_applied(store(), id_), true);
    // The same version again is rewritten, with its applied flag.
    ASSERT_TRUE(upsert_server_item(store(), row(5), false));
    EXPECT_EQ(server_item_applied(store(), id_), false);

    ServerItemRow too_big = row(std::uint64_t{1} << 63);
    EXPECT_EQ(upsert_server_item(store(), too_big, false).error(), VaultErrorKind::Corrupted);
    ServerItemRow big_epoch = row(6);
    big_epoch.grantee_key_epoch = std::uint64_t{1} << 63;
    EXPECT_EQ(upsert_server_item(store(), big_epoch, false).error(), VaultErrorKind::Corrupted);
    EXPECT_EQ((*read_server_item(store(), id_))->version, 5u);

    // Deleting the item everywhere drops the guard with the row.
    ASSERT_TRUE(delete_item_everywhere(store(), id_));
    EXPECT_TRUE(upsert_server_item(store(), row(1), false).has_value());
}

TEST_F(ServerRowsTest, StoredRowsAreCheckedInOrder) {
    struct Row {
        const char* name;
        const char* change;
        VaultErrorKind expected;
        // What the narrow access listing gives: the same error for a column it reads, none for
        // the others.
        std::optional<VaultErrorKind> access;
    };
    constexpr auto corrupted = VaultErrorKind::Corrupted;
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
        ASSERT_TRUE(upsert_server_item(store(), row(1), false));
        raw_exec(db_, std::string("UPDATE server_items SET ") + row_case.change + " WHERE 1");
        EXPECT_EQ(read_server_item(store(), id_).error(), row_case.expected);
        EXPECT_EQ(list_server_items(store()).error(), row_case.expected);
        auto access = list_server_access(store());
        if (row_case.access) {
            ASSERT_FALSE(access.has_value());
            EXPECT_EQ(access.error(), *row_case.access);
        } else {
            ASSERT_TRUE(access.has_value());
            EXPECT_EQ(access->size(), 1u);
        }
        raw_exec(db_, "DELETE FROM server_items WHERE 1");
    }
}

// The narrow listing agrees with the full rows, column by column, for own, space-owned,
// group-granted, trashed and owner-deleted rows.
TEST_F(ServerRowsTest, AccessListingMatchesTheFullRows) {
    std::vector<ServerItemRow> stored;
    stored.push_back(row(1));
    ServerItemRow in_space = row(1);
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
    for (std::size_t i = 0; i < full->size(); ++i) {
        const ServerItemRow& f = (*full)[i];
        const ServerAccessRow expected{
            f.id,    f.trashed_at,   f.updated_at, f.granted_by,    f.permission,
            f.level, f.access_count, f.owner,      f.owner_deleted, f.grantee};
        EXPECT_EQ((*access)[i], expected) << i;
    }
}

TEST_F(ServerRowsTest, FillReadsAsViewAndIsWrittenBackAsView) {
    ASSERT_TRUE(upsert_server_item(store(), row(1), false));
    raw_exec(db_, "UPDATE server_items SET permission = 'fill' WHERE 1");
    auto read = read_server_item(store(), id_);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)->permission, ItemPermission::View);
    EXPECT_EQ((*read)->level, ItemPermission::View);
    ServerItemRow again = **read;
    again.version = 2;
    ASSERT_TRUE(upsert_server_item(store(), again, false));
    EXPECT_EQ(column("permission"), "'view'");
}

TEST_F(ServerRowsTest, TheSyncEnginesOwnSelectUsesTheRowReader) {
    ASSERT_TRUE(upsert_server_item(store(), row(1), false));
    constexpr Sql unapplied =
        sql_join<"SELECT ", server_item_columns, " FROM server_items WHERE applied = 0">;
    auto statement = store().conn().prepare(unapplied);
    ASSERT_TRUE(statement.has_value());
    ASSERT_EQ(statement->step(), true);
    EXPECT_EQ(read_server_item_row(*statement, account_.row.id)->id, id_);

    auto ids = store().conn().prepare("SELECT id FROM server_items");
    ASSERT_EQ(ids->step(), true);
    EXPECT_EQ(next_id_row(*ids), id_);
}

TEST_F(ServerRowsTest, RecordsKeepTheNewestVersion) {
    ASSERT_TRUE(upsert_server_record(store(), {"favorites", 4, Bytes{4}}, true));
    ASSERT_TRUE(upsert_server_record(store(), {"favorites", 3, Bytes{3}}, false));
    auto read = read_server_record(store(), "favorites");
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ(**read, (ServerRecordRow{"favorites", 4, Bytes{4}}));
    EXPECT_EQ(raw_query(db_, "SELECT applied FROM server_records"), "1");
    ASSERT_TRUE(upsert_server_record(store(), {"favorites", 4, Bytes{5}}, false));
    EXPECT_EQ(raw_query(db_, "SELECT applied FROM server_records"), "0");
    ASSERT_TRUE(mark_server_record_applied(store(), "favorites"));
    ASSERT_TRUE(mark_server_record_applied(store(), "never stored"));
    EXPECT_EQ(raw_query(db_, "SELECT applied FROM server_records"), "1");
    EXPECT_EQ(upsert_server_record(store(), {"x", std::uint64_t{1} << 63, {}}, false).error(),
              VaultErrorKind::Corrupted);
    EXPECT_FALSE(read_server_record(store(), "x")->has_value());
    raw_exec(db_, "UPDATE server_records SET version = -1 WHERE 1");
    EXPECT_EQ(read_server_record(store(), "favorites").error(), VaultErrorKind::Corrupted);
}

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
    EXPECT_EQ((*circles)[1], (ServerCircleRow{"space", Bytes(15, 0), "{}"}));
    EXPECT_EQ((*circles)[2].id, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ServerRowsTest, TrashTimeFollowsTheServerWithoutPendingChanges) {
    const Item item = testing::note_item("n");
    ASSERT_TRUE(save_item(store(), item));
    const std::string pending = raw_query(db_, "SELECT count(*) FROM pending");
    ASSERT_TRUE(set_item_trashed_at(store(), item.id, 5));
    EXPECT_EQ(item_trashed_at(store(), item.id).value(), std::optional<std::int64_t>(5));
    ASSERT_TRUE(set_item_trashed_at(store(), item.id, std::nullopt));
    EXPECT_EQ(item_trashed_at(store(), item.id).value(), std::optional<std::int64_t>{});
    EXPECT_EQ(raw_query(db_, "SELECT count(*) FROM pending"), pending);
}

}  // namespace
}  // namespace vorlamen::vault
