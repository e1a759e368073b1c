/*
 * Checks the tables a vault file has after it is created, reopened or migrated from an older
 * shape. Files are made by the store or by SQL scripts, opened with VaultStore::open, and then
 * mostly inspected with the sqlite3 program, so the expectations do not rest on the store's own
 * reading code. Byte comparisons show that opening a file already in the current shape does not
 * write to it. The last test covers the functions that ask whether a table or column exists.
 */
#include <gtest/gtest.h>

#include "vault/store/people_rows.h"
#include "vault/store/schema.h"
#include "vault/store/server_rows.h"
#include "vault/store/vault_store.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::sqlite_cli;
using testing::TempDir;

// The build must define this macro as the path of the directory with the SQL scripts.
const std::filesystem::path data_dir = VORLAMEN_STORE_DATA_DIR;

// Every column name ends in a newline, the last one too, because the text is compared with the
// program's whole output.
struct TableShape {
    const char* table;
    const char* columns;  // as the sqlite3 program lists them, one per line
};

// The tables and their column order.
const TableShape current_shape[] = {
    {"account",
     "singleton\nid\nemail\ndevice_id\nkdf_memory_kib\nkdf_iterations\nkdf_parallelism\nsalt\n"
     "keyset_version\nkeyset\nencryption_public_key\nsigning_public_key\n"},
    {"items", "id\nnonce\nciphertext\ntrashed_at\n"},
    {"icons", "id\nnonce\nciphertext\n"},
    {"records", "name\nnonce\nciphertext\n"},
    {"server_items",
     "id\nversion\nkey_epoch\nciphertext\nauthor\nsignature\npermission\nitem_key_epoch\n"
     "grantee_key_epoch\nwrapped_key\ngranted_by\naccess_signature\ntrashed_at\nupdated_at\n"
     "max_version\napplied\nowner\nowner_deleted\nrekey_pending\naccess_count\nowner_type\n"
     "grantee_type\ngrantee_id\nlevel\n"},
    {"server_circles", "kind\nid\njson\n"},
    {"destinations", "id\nspace\n"},
    {"server_records", "name\nversion\nciphertext\napplied\n"},
    {"pending", "kind\ntarget\ngeneration\n"},
    {"conflicts", "id\nbase\nnonce\nciphertext\n"},
    {"sync_state", "singleton\ncursor\ngeneration\n"},
    {"contacts",
     "id\nemail\nidentity_epoch\nencryption_public_key\nsigning_public_key\nverified\n"
     "changed_epoch\nchanged_encryption_public_key\nchanged_signing_public_key\n"},
    {"backup_invitations", "id\nitem\nemail\npermission\n"},
    {"people", "id\nemail\nname\navatar_version\n"},
    {"pending_keyset",
     "singleton\nkdf_memory_kib\nkdf_iterations\nkdf_parallelism\nsalt\nkeyset_version\nkeyset\n"},
};

// Sorting by cid makes column order part of the check. A missing table yields no rows and so an
// empty string, which matches none of the shapes. The table name is pasted into the SQL, so it
// must not contain a quote.
std::string columns_of(const std::filesystem::path& db, const char* table) {
    return sqlite_cli(
        db, std::string("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid;");
}

// Only the listed tables are compared, so an extra one would go unnoticed here; the callers that
// count tables catch that.
void expect_current_shape(const std::filesystem::path& db) {
    for (const TableShape& shape : current_shape) {
        SCOPED_TRACE(shape.table);
        EXPECT_EQ(columns_of(db, shape.table), shape.columns);
    }
}

TEST(Schema, ANewVaultReadsBackInTheSqliteProgram) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    { auto store = testing::create_store(db, testing::make_account()); }
    EXPECT_EQ(sqlite_cli(db, "PRAGMA application_id;"), "1448234061\n");
    // The count equals the number of entries in current_shape. A new table needs an entry there
    // and a new number in each test that expects 15.
    EXPECT_EQ(sqlite_cli(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table';"), "15\n");
    EXPECT_EQ(sqlite_cli(db,
                         "SELECT count(*) FROM pragma_table_list WHERE strict = 1 AND schema "
                         "= 'main' AND name NOT LIKE 'sqlite_%';"),
              "15\n");
    // No indexes but the primary keys' own, no triggers, no views.
    EXPECT_EQ(sqlite_cli(db,
                         "SELECT count(*) FROM sqlite_schema WHERE type <> 'table' AND name "
                         "NOT LIKE 'sqlite_autoindex_%';"),
              "0\n");
    // The state row exists from the start, with cursor and generation both 0.
    EXPECT_EQ(sqlite_cli(db, "SELECT cursor, generation FROM sync_state;"), "0|0\n");
    expect_current_shape(db);
}

TEST(Schema, ReopeningACurrentVaultChangesNothing) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    { auto store = testing::create_store(db, testing::make_account()); }
    // The braces above close the store before its bytes are read, and the block below does the
    // same for the reopened one.
    const std::string before = testing::file_bytes(db);
    {
        auto store = VaultStore::open(db);
        ASSERT_TRUE(store.has_value()) << store.error().debug();
        // This shows that no row was changed; the byte comparison below also covers the header and
        // the schema.
        EXPECT_EQ(store->change_count(), 0u);
    }
    EXPECT_EQ(testing::file_bytes(db), before);
}

// script is a file name inside data_dir; running it builds a database in an older shape.
struct MigrationFixture {
    const char* name;
    const char* script;
};

TEST(Schema, OlderShapesOpenMigratedAndASecondOpenChangesNothing) {
    const MigrationFixture fixtures[] = {
        {"circles before the rename", "circles_before_rename.sql"},
        {"server items before owners", "server_items_before_owner.sql"},
    };
    for (const MigrationFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        TempDir dir;
        const auto db = dir / "vault.sqlite";
        // The script creates the file, so no store may touch the path before this. It must run
        // without printing anything.
        ASSERT_EQ(sqlite_cli(db, ".read '" + (data_dir / fixture.script).string() + "'"), "");
        {
            auto store = VaultStore::open(db);
            ASSERT_TRUE(store.has_value()) << store.error().debug();
        }
        EXPECT_EQ(sqlite_cli(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table';"),
                  "15\n");
        expect_current_shape(db);
        // Taken after the first open has migrated and closed the file. The second open must
        // recognise the current shape and leave each byte as it is.
        const std::string migrated = testing::file_bytes(db);
        { auto again = VaultStore::open(db); }
        EXPECT_EQ(testing::file_bytes(db), migrated);
    }
}

TEST(Schema, AVaultWithoutThePendingKeysetTableGainsItAndKeepsItsRows) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    { auto store = testing::create_store(db, testing::make_account()); }
    // Dropping the table gives the shape of a vault from before it existed, and VACUUM rebuilds
    // the file without the freed pages.
    ASSERT_EQ(sqlite_cli(db, "DROP TABLE pending_keyset; VACUUM;"), "");
    // Read before the migration and compared after it, to show that the account row survives the
    // added table.
    const std::string account_before =
        sqlite_cli(db, "SELECT hex(id), keyset_version FROM account;");
    {
        auto store = VaultStore::open(db);
        ASSERT_TRUE(store.has_value()) << store.error().debug();
    }
    // The table added by the migration must be STRICT as well, like those of a new vault; the
    // column check below does not cover that.
    EXPECT_EQ(sqlite_cli(db, "SELECT strict FROM pragma_table_list WHERE name = 'pending_keyset';"),
              "1\n");
    EXPECT_EQ(sqlite_cli(db, "SELECT count(*) FROM pending_keyset;"), "0\n");
    EXPECT_EQ(sqlite_cli(db, "SELECT hex(id), keyset_version FROM account;"), account_before);
    expect_current_shape(db);
    const std::string migrated = testing::file_bytes(db);
    { auto again = VaultStore::open(db); }
    EXPECT_EQ(testing::file_bytes(db), migrated);
}

TEST(Schema, CirclesMigrationRenamesSpacesAndGroups) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    sqlite_cli(db, ".read '" + (data_dir / "circles_before_rename.sql").string() + "'");
    // The store is a temporary here, so it is closed again before the sqlite3 program looks at the
    // file.
    ASSERT_TRUE(VaultStore::open(db).has_value());
    // The old table must be gone, not left beside its replacement.
    EXPECT_EQ(sqlite_cli(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'server_groups';"),
              "0\n");
    EXPECT_EQ(sqlite_cli(db, "SELECT hex(id), hex(space) FROM destinations;"),
              "10101010101010101010101010101010|20202020202020202020202020202020\n");
    // These columns still hold the words space and group after the migration, so code that reads
    // them has to expect those.
    EXPECT_EQ(sqlite_cli(db, "SELECT owner_type, grantee_type FROM server_items ORDER BY id;"),
              "space|space\nuser|group\nuser|user\n");
    // Data kept: the cursor and generation of the old file.
    EXPECT_EQ(sqlite_cli(db, "SELECT cursor, generation FROM sync_state;"), "7|3\n");
}

TEST(Schema, OldestMigrationGivesTheColumnDefaults) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    sqlite_cli(db, ".read '" + (data_dir / "server_items_before_owner.sql").string() + "'");
    // This store stays open because the checks below need its account and read rows through it,
    // while the sqlite3 program reads the same file alongside.
    auto store = VaultStore::open(db);
    ASSERT_TRUE(store.has_value()) << store.error().debug();
    // quote() prints NULL as a word, which tells it apart from an empty string. The old row gets
    // no owner, grantee_id or level, both flags at 0, an access count of 1 and user for both
    // types.
    EXPECT_EQ(sqlite_cli(db,
                         "SELECT quote(owner), owner_deleted, rekey_pending, access_count, "
                         "owner_type, grantee_type, quote(grantee_id), quote(level) FROM "
                         "server_items;"),
              "NULL|0|0|1|user|user|NULL|NULL\n");
    // Read back through the store: the account owns it, "fill" reads as view.
    auto row = read_server_item(*store, ItemId(std::array<std::uint8_t, 16>{
                                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(row.has_value()) << row.error().debug();
    // The first check is for a failed read, this one for a missing row; both must pass before the
    // row is used.
    ASSERT_TRUE(row->has_value());
    // The owner column is NULL, as checked above, and the reader fills in the account's own id.
    EXPECT_EQ((*row)->owner, (ItemOwner{ItemOwner::Kind::User, store->account().id}));
    EXPECT_EQ((*row)->permission, ItemPermission::View);
    auto invitations = list_backup_invitations(*store);
    ASSERT_TRUE(invitations.has_value());
    ASSERT_EQ(invitations->size(), 1u);
    EXPECT_EQ((*invitations)[0].permission, ItemPermission::View);
    // The column itself holds view, so this does not depend on how the reader maps older words.
    EXPECT_EQ(sqlite_cli(db, "SELECT permission FROM backup_invitations;"), "view\n");
    EXPECT_EQ(sqlite_cli(db, "SELECT count(*) FROM people;"), "0\n");
}

// The probes must treat a name as a value and look only at the table they are asked about.
TEST(Schema, ProbesBindTheirNames) {
    TempDir dir;
    auto store = testing::create_store(dir / "vault.sqlite", testing::make_account());
    Connection& conn = store.conn();
    EXPECT_EQ(table_exists(conn, "people"), true);
    EXPECT_EQ(table_exists(conn, "server_groups"), false);
    // Pasted into the SQL text, this name would close the quote and add a condition that is true
    // for every row, giving true. Bound as a value, it is just a table that does not exist.
    EXPECT_EQ(table_exists(conn, "people' OR '1' = '1"), false);
    EXPECT_EQ(server_items_has_column(conn, "level"), true);
    EXPECT_EQ(server_items_has_column(conn, "org"), false);
    EXPECT_EQ(table_has_column(conn, "backup_invitations", "permission"), true);
    // level is a column of server_items, as seen above, so a probe that ignored its table argument
    // would return true here.
    EXPECT_EQ(table_has_column(conn, "backup_invitations", "level"), false);
}

}  // namespace
}  // namespace vorlamen::vault
