/*
 * Creates the vault's tables and brings older vaults up to the same set. Creation runs two batches
 * and then four single tables; migration looks at which tables and columns exist and runs just the
 * steps whose result is missing, so a second run finds nothing to do. Tables used on both paths
 * share one SQL constant, which keeps new and migrated vaults alike. A column added to a creation
 * statement therefore also needs a probe and an ALTER TABLE step for vaults that already have the
 * table.
 */
#include "vault/store/schema.h"

#include "store_internal.h"

namespace vorlamen::vault {
namespace {

// Tables created the same way at creation and by the migrations.
constexpr Sql create_server_circles =
    "CREATE TABLE IF NOT EXISTS server_circles ("
    "kind TEXT NOT NULL, id BLOB NOT NULL, json TEXT NOT NULL, PRIMARY KEY (kind, id)) STRICT";
// Shared by batch_two and migration_c. An older vault may have this table with its column named
// org instead of space; IF NOT EXISTS would leave that as it is, so migration_a renames the
// column.
constexpr Sql create_destinations =
    "CREATE TABLE IF NOT EXISTS destinations ("
    "id BLOB PRIMARY KEY, space BLOB NOT NULL) STRICT";
// The three changed columns are nullable because most of a contact's life may pass without a
// changed identity; upsert_contact fills or clears them together. STRICT makes SQLite refuse a
// value of the wrong type at the write.
constexpr Sql create_contacts =
    "CREATE TABLE IF NOT EXISTS contacts ("
    "id BLOB PRIMARY KEY, email TEXT NOT NULL, identity_epoch INTEGER NOT NULL, "
    "encryption_public_key BLOB NOT NULL, signing_public_key BLOB NOT NULL, "
    "verified INTEGER NOT NULL, changed_epoch INTEGER, changed_encryption_public_key BLOB, "
    "changed_signing_public_key BLOB) STRICT";
// The default for permission must equal the one in the ALTER TABLE of migrate_schema, or an insert
// that omits the column would give different results in new and migrated vaults.
constexpr Sql create_backup_invitations =
    "CREATE TABLE IF NOT EXISTS backup_invitations ("
    "id BLOB PRIMARY KEY, item BLOB NOT NULL, email TEXT NOT NULL, "
    "permission TEXT NOT NULL DEFAULT 'view') STRICT";
// Only name and avatar_version may be NULL, which is why map_person_row reads these two as
// optional.
constexpr Sql create_people =
    "CREATE TABLE IF NOT EXISTS people ("
    "id BLOB PRIMARY KEY, email TEXT NOT NULL, name TEXT, avatar_version INTEGER) STRICT";
// A master-password change sent to the server and not yet known to be accepted: the six account
// columns it writes. Nothing in it is secret: the keyset is sealed under the new unlock key.
constexpr Sql create_pending_keyset =
    "CREATE TABLE IF NOT EXISTS pending_keyset ("
    "singleton INTEGER PRIMARY KEY CHECK (singleton = 1), kdf_memory_kib INTEGER NOT NULL, "
    "kdf_iterations INTEGER NOT NULL, kdf_parallelism INTEGER NOT NULL, salt BLOB NOT NULL, "
    "keyset_version INTEGER NOT NULL, keyset BLOB NOT NULL) STRICT";

// Batch 1: plain CREATE TABLE, so creating over an existing vault fails.
constexpr Sql batch_one[] = {
    "CREATE TABLE account ("
    "singleton INTEGER PRIMARY KEY CHECK (singleton = 1), id BLOB NOT NULL, email TEXT NOT NULL, "
    "device_id BLOB NOT NULL, kdf_memory_kib INTEGER NOT NULL, kdf_iterations INTEGER NOT NULL, "
    "kdf_parallelism INTEGER NOT NULL, salt BLOB NOT NULL, keyset_version INTEGER NOT NULL, "
    "keyset BLOB NOT NULL, encryption_public_key BLOB NOT NULL, "
    "signing_public_key BLOB NOT NULL) STRICT",
    "CREATE TABLE items ("
    "id BLOB PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL, "
    "trashed_at INTEGER) STRICT",
    "CREATE TABLE icons (id BLOB PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) "
    "STRICT",
    "CREATE TABLE records ("
    "name TEXT PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT",
};

// The tables that track the server's copy and the sync. Unlike batch_one, each statement tolerates
// what is already there, and the closing INSERT OR IGNORE adds the single sync_state row without
// resetting an existing cursor or generation to 0.
constexpr Sql batch_two[] = {
    "CREATE TABLE IF NOT EXISTS server_items ("
    "id BLOB PRIMARY KEY, version INTEGER NOT NULL, key_epoch INTEGER NOT NULL, "
    "ciphertext BLOB NOT NULL, author BLOB NOT NULL, signature BLOB NOT NULL, "
    "permission TEXT NOT NULL, item_key_epoch INTEGER NOT NULL, "
    "grantee_key_epoch INTEGER NOT NULL, wrapped_key BLOB NOT NULL, granted_by BLOB NOT NULL, "
    "access_signature BLOB NOT NULL, trashed_at INTEGER, updated_at INTEGER NOT NULL, "
    "max_version INTEGER NOT NULL, applied INTEGER NOT NULL, owner BLOB, "
    "owner_deleted INTEGER NOT NULL DEFAULT 0, rekey_pending INTEGER NOT NULL DEFAULT 0, "
    "access_count INTEGER NOT NULL DEFAULT 1, owner_type TEXT NOT NULL DEFAULT 'user', "
    "grantee_type TEXT NOT NULL DEFAULT 'user', grantee_id BLOB, level TEXT) STRICT",
    create_server_circles,
    create_destinations,
    "CREATE TABLE IF NOT EXISTS server_records ("
    "name TEXT PRIMARY KEY, version INTEGER NOT NULL, ciphertext BLOB NOT NULL, "
    "applied INTEGER NOT NULL) STRICT",
    "CREATE TABLE IF NOT EXISTS pending ("
    "kind TEXT NOT NULL, target TEXT NOT NULL, generation INTEGER NOT NULL, "
    "PRIMARY KEY (kind, target)) STRICT",
    "CREATE TABLE IF NOT EXISTS conflicts ("
    "id BLOB PRIMARY KEY, base INTEGER NOT NULL, nonce BLOB NOT NULL, "
    "ciphertext BLOB NOT NULL) STRICT",
    "CREATE TABLE IF NOT EXISTS sync_state ("
    "singleton INTEGER PRIMARY KEY CHECK (singleton = 1), cursor INTEGER NOT NULL, "
    "generation INTEGER NOT NULL) STRICT",
    "INSERT OR IGNORE INTO sync_state (singleton, cursor, generation) VALUES (1, 0, 0)",
};

// Runs the statements in array order and stops at the first error. It opens no transaction, so
// earlier statements stay in effect unless the caller wraps the run, as run_step does.
template <std::size_t N>
std::expected<void, VaultError> run_all(Connection& connection, const Sql (&statements)[N]) {
    for (const Sql& sql : statements) {
        STORE_CHECK(connection.execute(sql));
    }
    return {};
}

// Runs a multi-statement migration step in one transaction.
template <std::size_t N>
std::expected<void, VaultError> run_step(Connection& connection, const Sql (&statements)[N]) {
    // A failed statement returns before commit. The probes rely on that: if migration_b could
    // leave just its first column behind, the next run would find owner, skip the step and miss
    // the other columns and contacts.
    STORE_TRY(transaction, Transaction::begin(connection));
    STORE_CHECK(run_all(connection, statements));
    return transaction.commit();
}

// A server_items of the era before circles: groups in server_groups, spaces called orgs.
constexpr Sql migration_a[] = {
    "DROP TABLE server_groups",
    create_server_circles,
    "ALTER TABLE destinations RENAME COLUMN org TO space",
    "UPDATE server_items SET owner_type = 'space' WHERE owner_type = 'org'",
    "UPDATE server_items SET grantee_type = 'space' WHERE grantee_type = 'org'",
    "UPDATE server_items SET grantee_type = 'group' WHERE grantee_type = 'team'",
};

// SQLite accepts a new NOT NULL column only with a non-NULL default, so existing rows start with
// owner_deleted 0, rekey_pending 0 and access_count 1. Their owner becomes NULL, which the row
// reader takes as the account itself.
constexpr Sql migration_b[] = {
    "ALTER TABLE server_items ADD COLUMN owner BLOB",
    "ALTER TABLE server_items ADD COLUMN owner_deleted INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE server_items ADD COLUMN rekey_pending INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE server_items ADD COLUMN access_count INTEGER NOT NULL DEFAULT 1",
    create_contacts,
};

// The added columns give old rows their former meaning: owner and grantee are of type user, a NULL
// grantee_id is the account, and a NULL level equals the permission. Circles and destinations are
// created here for vaults that lack them.
constexpr Sql migration_c[] = {
    "ALTER TABLE server_items ADD COLUMN owner_type TEXT NOT NULL DEFAULT 'user'",
    "ALTER TABLE server_items ADD COLUMN grantee_type TEXT NOT NULL DEFAULT 'user'",
    "ALTER TABLE server_items ADD COLUMN grantee_id BLOB",
    "ALTER TABLE server_items ADD COLUMN level TEXT",
    create_server_circles,
    create_destinations,
};

// Tells whether the query has at least one row; the selected value itself is not read. The caller
// binds its parameters first.
std::expected<bool, VaultError> probe(Statement& statement) {
    STORE_TRY(row, statement.step());
    return row;
}

}  // namespace

// batch_one must come first: its plain CREATE TABLE account fails on an existing vault, and the
// call returns before a later statement touches that vault.
std::expected<void, VaultError> create_schema(Connection& connection) {
    STORE_CHECK(run_all(connection, batch_one));
    STORE_CHECK(run_all(connection, batch_two));
    STORE_CHECK(connection.execute(create_contacts));
    STORE_CHECK(connection.execute(create_backup_invitations));
    STORE_CHECK(connection.execute(create_people));
    return connection.execute(create_pending_keyset);
}

// Reads SQLite's own schema table. The type filter keeps an index or view of the same name from
// counting as the table.
std::expected<bool, VaultError> table_exists(Connection& connection, std::string_view table) {
    STORE_TRY(statement,
              connection.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1"));
    statement.bind(1, table);
    return probe(statement);
}

std::expected<bool, VaultError> server_items_has_column(Connection& connection,
                                                        std::string_view column) {
    STORE_TRY(statement, connection.prepare(
                             "SELECT 1 FROM pragma_table_info('server_items') WHERE name = ?1"));
    statement.bind(1, column);
    return probe(statement);
}

// The general form, with the table name bound too. It returns false both for an absent column and
// for an absent table, so a caller that means to add the column must know that the table exists.
std::expected<bool, VaultError> table_has_column(Connection& connection, std::string_view table,
                                                 std::string_view column) {
    STORE_TRY(statement, connection.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2"));
    statement.bind(1, table).bind(2, column);
    return probe(statement);
}

// Each step is chosen by what the schema contains, not by a stored version number. A vault without
// owner and owner_type runs migration_b and then migration_c; one that has owner but no owner_type
// runs only migration_c. Steps commit separately, so a failure in a later one leaves the earlier
// ones done and the next call goes on from there.
std::expected<void, VaultError> migrate_schema(Connection& connection) {
    STORE_TRY(has_server_groups, table_exists(connection, "server_groups"));
    // server_groups marks this older layout, and migration_a drops it, so the step runs once. Its
    // updates need owner_type and grantee_type to exist already.
    if (has_server_groups) {
        STORE_CHECK(run_step(connection, migration_a));
    }
    STORE_TRY(has_owner, server_items_has_column(connection, "owner"));
    if (!has_owner) {
        STORE_CHECK(run_step(connection, migration_b));
    }
    // Probed only after migration_b has had its turn, so the answer reflects the table as it is
    // now.
    STORE_TRY(has_owner_type, server_items_has_column(connection, "owner_type"));
    if (!has_owner_type) {
        STORE_CHECK(run_step(connection, migration_c));
    }
    STORE_TRY(has_invitations, table_exists(connection, "backup_invitations"));
    if (!has_invitations) {
        STORE_CHECK(connection.execute(create_backup_invitations));
    }
    // The table exists by now, created just above or earlier. A newly created one already has the
    // column, so the ALTER TABLE reaches only older tables, whose rows then read as 'view'.
    STORE_TRY(has_permission, table_has_column(connection, "backup_invitations", "permission"));
    if (!has_permission) {
        STORE_CHECK(connection.execute(
            "ALTER TABLE backup_invitations ADD COLUMN permission TEXT NOT NULL DEFAULT 'view'"));
    }
    STORE_TRY(has_people, table_exists(connection, "people"));
    if (!has_people) {
        STORE_CHECK(connection.execute(create_people));
    }
    // This step and the people step each run one statement, which SQLite applies whole or not at
    // all, so they need no transaction around them.
    STORE_TRY(has_pending_keyset, table_exists(connection, "pending_keyset"));
    if (!has_pending_keyset) {
        STORE_CHECK(connection.execute(create_pending_keyset));
    }
    return {};
}

}  // namespace vorlamen::vault
