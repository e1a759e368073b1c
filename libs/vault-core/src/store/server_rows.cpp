/*
 * Stores and reads the local copy of what the server holds: items with their access data, records
 * and circles. Readers check each item row before returning it, and NULL is used as a short form
 * for the account as owner or grantee and for a level equal to the permission; upsert_server_item
 * writes that form and the readers expand it. Items and records both refuse to go back to an older
 * version, items with an error and records silently. list_server_access reads a lighter view of
 * the items and reuses the last result while the database shows no change.
 */
#include "vault/store/server_rows.h"

#include "kept_listing.h"
#include "store_internal.h"

namespace vorlamen::vault {
namespace {

using store::fixed_bytes;

// The select list must have the order of the Column enum below, since read_server_item_row
// addresses the columns by those numbers.
constexpr Sql select_server_item =
    sql_join<"SELECT ", server_item_columns, " FROM server_items WHERE id = ?1">;
// There is no ORDER BY, so callers can't rely on the order of the rows.
constexpr Sql select_server_items = sql_join<"SELECT ", server_item_columns, " FROM server_items">;

// Turns the parser's empty result into a Corrupted error. The permission column and a non-NULL
// level both pass through here, so the two accept the same names.
std::expected<ItemPermission, VaultError> permission_of(std::string_view text) {
    auto permission = parse_item_permission(text);
    if (!permission) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return *permission;
}

// NULL stands for the account itself.
std::expected<IdBytes, VaultError> party_id(const Statement& statement, int column,
                                            const IdBytes& account_id) {
    // The account's id isn't in the row, so the caller passes it in. A stored value must have
    // exactly the length of an id.
    STORE_TRY(stored, statement.optional_blob(column));
    if (!stored) {
        return account_id;
    }
    return fixed_bytes<id_bytes>(*stored);
}

// Checks the length alone and does not verify the signature. A wrong length is reported as
// BadSignature, and once the length fits, the fixed_bytes call can be dereferenced directly.
std::expected<Signature, VaultError> signature_of(ByteView bytes) {
    if (bytes.size() != signature_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::BadSignature));
    }
    return *fixed_bytes<signature_bytes>(bytes);
}

// An owner is a user or a space. The text "group", valid for a grantee, is Corrupted here.
std::expected<ItemOwner, VaultError> owner_of(std::string_view type, const IdBytes& id) {
    if (type == "space") {
        return ItemOwner{ItemOwner::Kind::Space, id};
    }
    if (type == "user") {
        return ItemOwner{ItemOwner::Kind::User, id};
    }
    return std::unexpected(VaultError(VaultErrorKind::Corrupted));
}

// Accepts the three names that upsert_server_item writes; another text is an error and not taken
// for a user.
std::expected<ItemGrantee, VaultError> grantee_of(std::string_view type, const IdBytes& id) {
    if (type == "user") {
        return ItemGrantee{ItemGrantee::Kind::User, id};
    }
    if (type == "group") {
        return ItemGrantee{ItemGrantee::Kind::Group, id};
    }
    if (type == "space") {
        return ItemGrantee{ItemGrantee::Kind::Space, id};
    }
    return std::unexpected(VaultError(VaultErrorKind::Corrupted));
}

// A missing level is the permission itself.
std::expected<ItemPermission, VaultError> level_of(const std::optional<std::string_view>& text,
                                                   ItemPermission permission) {
    if (!text) {
        return permission;
    }
    return permission_of(*text);
}

// Accepts 0 to 4294967295. The range is tested before the cast because the cast would wrap:
// 4294967296 would become 0 and -1 would become 4294967295.
std::expected<std::uint32_t, VaultError> access_count_of(std::int64_t count) {
    if (count < 0 || count > std::int64_t{0xFFFFFFFF}) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return static_cast<std::uint32_t>(count);
}

// Column positions in `server_item_columns`.
enum Column : int {
    // Numbering starts at 0 and follows the list, so c_owner is 14 and c_level is 21. An entry
    // inserted in the middle shifts those after it and needs the same insertion in
    // server_item_columns. max_version and applied have no entry, as the row struct isn't filled
    // from them here.
    c_id,
    c_version,
    c_key_epoch,
    c_ciphertext,
    c_author,
    c_signature,
    c_permission,
    c_item_key_epoch,
    c_grantee_key_epoch,
    c_wrapped_key,
    c_granted_by,
    c_access_signature,
    c_trashed_at,
    c_updated_at,
    c_owner,
    c_owner_deleted,
    c_rekey_pending,
    c_access_count,
    c_owner_type,
    c_grantee_type,
    c_grantee_id,
    c_level,
};

}  // namespace

// Builds a full item from the current row, which the caller must have stepped to. The account id
// is needed to expand NULL in the owner and grantee columns.
std::expected<ServerItemRow, VaultError> read_server_item_row(const Statement& s,
                                                              const IdBytes& account_id) {
    ServerItemRow row;
    // The checks run in this order; the first failure decides the error.
    STORE_TRY(permission_text, s.text(c_permission));
    // Must precede the level, which falls back to this value when its column is NULL.
    STORE_TRY(permission, permission_of(permission_text));
    row.permission = permission;
    // Both ids are resolved before their types are read. A row with NULL owner and owner_type
    // "user" thus ends as a user owner with the account's id.
    STORE_TRY(owner_id, party_id(s, c_owner, account_id));
    STORE_TRY(grantee_id, party_id(s, c_grantee_id, account_id));
    STORE_TRY(id_blob, s.blob(c_id));
    STORE_TRY(id, store::item_id_of(id_blob));
    row.id = id;
    STORE_TRY(owner_type, s.text(c_owner_type));
    STORE_TRY(owner, owner_of(owner_type, owner_id));
    row.owner = owner;
    STORE_TRY(level_text, s.optional_text(c_level));
    // With permission "view" and a NULL level the level becomes view; a stored level is parsed and
    // may differ from the permission.
    STORE_TRY(level, level_of(level_text, row.permission));
    row.level = level;
    STORE_TRY(stored_count, s.integer(c_access_count));
    STORE_TRY(access_count, access_count_of(stored_count));
    row.access_count = access_count;
    STORE_TRY(version, s.integer(c_version));
    STORE_TRY(checked_version, store::unsigned_of(version));
    row.version = checked_version;
    STORE_TRY(key_epoch, s.integer(c_key_epoch));
    STORE_TRY(checked_key_epoch, store::unsigned_of(key_epoch));
    row.key_epoch = checked_key_epoch;
    STORE_TRY(author, s.blob(c_author));
    STORE_TRY(checked_author, fixed_bytes<id_bytes>(author));
    row.author = checked_author;
    STORE_TRY(signature, s.blob(c_signature));
    STORE_TRY(checked_signature, signature_of(signature));
    row.signature = checked_signature;
    STORE_TRY(grantee_type, s.text(c_grantee_type));
    STORE_TRY(grantee, grantee_of(grantee_type, grantee_id));
    row.grantee = grantee;
    STORE_TRY(item_key_epoch, s.integer(c_item_key_epoch));
    STORE_TRY(checked_item_key_epoch, store::unsigned_of(item_key_epoch));
    row.item_key_epoch = checked_item_key_epoch;
    STORE_TRY(grantee_key_epoch, s.integer(c_grantee_key_epoch));
    STORE_TRY(checked_grantee_key_epoch, store::unsigned_of(grantee_key_epoch));
    row.grantee_key_epoch = checked_grantee_key_epoch;
    STORE_TRY(wrapped_key, s.blob(c_wrapped_key));
    // The key is stored as one blob, made by to_blob in upsert_server_item, and taken apart again
    // here. A blob that can't be split fails the row.
    STORE_TRY(split_key, split_wrapped_key(wrapped_key));
    row.wrapped_key = std::move(split_key);
    STORE_TRY(granted_by, s.blob(c_granted_by));
    STORE_TRY(checked_granted_by, fixed_bytes<id_bytes>(granted_by));
    row.granted_by = checked_granted_by;
    STORE_TRY(access_signature, s.blob(c_access_signature));
    STORE_TRY(checked_access_signature, signature_of(access_signature));
    row.access_signature = checked_access_signature;
    // Columns without checks: only their types can fail.
    STORE_TRY(ciphertext, s.blob(c_ciphertext));
    // Copied out because the blob belongs to the statement and lasts only until its next step.
    row.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    STORE_TRY(trashed_at, s.optional_integer(c_trashed_at));
    row.trashed_at = trashed_at;
    STORE_TRY(updated_at, s.integer(c_updated_at));
    row.updated_at = updated_at;
    STORE_TRY(owner_deleted, s.integer(c_owner_deleted));
    // Any non-zero integer counts as true, here and for rekey_pending.
    row.owner_deleted = owner_deleted != 0;
    STORE_TRY(rekey_pending, s.integer(c_rekey_pending));
    row.rekey_pending = rekey_pending != 0;
    return row;
}

// An absent item is an empty optional; a row that exists but fails a check is an error.
std::expected<std::optional<ServerItemRow>, VaultError> read_server_item(VaultStore& store,
                                                                         const ItemId& id) {
    STORE_TRY(statement, store.conn().prepare(select_server_item));
    statement.bind(1, ByteView(id.span()));
    STORE_TRY(found, statement.step());
    if (!found) {
        return std::optional<ServerItemRow>{};
    }
    STORE_TRY(row, read_server_item_row(statement, store.account().id));
    return std::optional<ServerItemRow>(std::move(row));
}

// Decrypts nothing and filters nothing: trashed and not yet applied items are in the list too. The
// first bad row ends the call with its error, and the rows read so far are dropped.
std::expected<std::vector<ServerItemRow>, VaultError> list_server_items(VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare(select_server_items));
    std::vector<ServerItemRow> rows;
    for (;;) {
        STORE_TRY(found, statement.step());
        if (!found) {
            return rows;
        }
        STORE_TRY(row, read_server_item_row(statement, store.account().id));
        rows.push_back(std::move(row));
    }
}

namespace {

// Leaves out the ciphertext, the wrapped key and the signatures, so listing who has access doesn't
// load each item's content.
constexpr Sql select_server_access =
    "SELECT id, permission, owner, grantee_id, owner_type, level, access_count, grantee_type, "
    "granted_by, trashed_at, updated_at, owner_deleted FROM server_items";

// Column positions in `select_server_access`.
enum AccessColumn : int {
    // Follows the select list above and not Column: the permission is 1 here but 6 there. The two
    // enums can't be exchanged, although both convert to int without complaint.
    a_id,
    a_permission,
    a_owner,
    a_grantee_id,
    a_owner_type,
    a_level,
    a_access_count,
    a_grantee_type,
    a_granted_by,
    a_trashed_at,
    a_updated_at,
    a_owner_deleted,
};

// The checks of `read_server_item_row` on the columns it shares, in the same order.
std::expected<ServerAccessRow, VaultError> read_server_access_row(const Statement& s,
                                                                  const IdBytes& account_id) {
    // Because the skipped columns aren't looked at, a row with a malformed signature or wrapped
    // key passes here while read_server_item_row rejects it.
    ServerAccessRow row;
    STORE_TRY(permission_text, s.text(a_permission));
    STORE_TRY(permission, permission_of(permission_text));
    row.permission = permission;
    STORE_TRY(owner_id, party_id(s, a_owner, account_id));
    STORE_TRY(grantee_id, party_id(s, a_grantee_id, account_id));
    STORE_TRY(id_blob, s.blob(a_id));
    STORE_TRY(id, store::item_id_of(id_blob));
    row.id = id;
    STORE_TRY(owner_type, s.text(a_owner_type));
    STORE_TRY(owner, owner_of(owner_type, owner_id));
    row.owner = owner;
    STORE_TRY(level_text, s.optional_text(a_level));
    STORE_TRY(level, level_of(level_text, row.permission));
    row.level = level;
    STORE_TRY(stored_count, s.integer(a_access_count));
    STORE_TRY(access_count, access_count_of(stored_count));
    row.access_count = access_count;
    STORE_TRY(grantee_type, s.text(a_grantee_type));
    STORE_TRY(grantee, grantee_of(grantee_type, grantee_id));
    row.grantee = grantee;
    STORE_TRY(granted_by, s.blob(a_granted_by));
    STORE_TRY(checked_granted_by, fixed_bytes<id_bytes>(granted_by));
    row.granted_by = checked_granted_by;
    STORE_TRY(trashed_at, s.optional_integer(a_trashed_at));
    row.trashed_at = trashed_at;
    STORE_TRY(updated_at, s.integer(a_updated_at));
    row.updated_at = updated_at;
    STORE_TRY(owner_deleted, s.integer(a_owner_deleted));
    row.owner_deleted = owner_deleted != 0;
    return row;
}

// Reads from the database on each call and knows nothing of the kept rows, so it also serves
// callers that must bypass them.
std::expected<std::vector<ServerAccessRow>, VaultError> read_server_access(VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare(select_server_access));
    std::vector<ServerAccessRow> rows;
    for (;;) {
        STORE_TRY(found, statement.step());
        if (!found) {
            return rows;
        }
        STORE_TRY(row, read_server_access_row(statement, store.account().id));
        rows.push_back(row);
    }
}

// The kept rows when neither this connection (its count of changed rows) nor another one (the
// data version) changed the table since they were read; else a fresh read, kept for next time.
std::expected<std::vector<ServerAccessRow>, VaultError> read_through_kept(
    VaultStore& store, store::KeptServerAccess& kept) {
    // Taken before the snapshot: a change counted after it makes the next call read again.
    const std::uint64_t changes = store.server_item_change_count();
    // The data version and the rows are read within one transaction and so describe the same
    // snapshot. Otherwise another connection could commit between the two reads, and newer rows
    // would be kept under an older version.
    STORE_TRY(reading, store.read_transaction());
    STORE_TRY(version, store::data_version(store.conn()));
    // The account is compared as well, because the kept rows already have its id in place of NULL
    // and would be wrong for another account.
    if (kept.valid && kept.data_version == version && kept.server_item_changes == changes &&
        kept.account_id == store.account().id) {
        STORE_CHECK(reading.commit());
        return kept.rows;
    }
    // Cleared before the read, so an error from here on leaves nothing that a later call could
    // take as valid.
    kept.clear();
    STORE_TRY(rows, read_server_access(store));
    STORE_CHECK(reading.commit());  // nothing was written: this only ends the snapshot
    // A copy is kept and the other goes to the caller, who may change it without touching the kept
    // rows.
    kept.rows = rows;
    kept.data_version = version;
    kept.server_item_changes = changes;
    kept.account_id = store.account().id;
    // Set last, once the rows and the three values they are compared by are in place.
    kept.valid = true;
    return rows;
}

}  // namespace

std::expected<std::vector<ServerAccessRow>, VaultError> list_server_access(VaultStore& store) {
    // The kept rows live in the unlocked state. Without that state there is nowhere to keep them,
    // and the table is read directly.
    auto state = store.unlocked();
    // Inside a caller's transaction the rows read may still be rolled back: nothing is kept, and
    // the caller's own uncommitted changes are read.
    if (!state || !store.conn().in_autocommit()) {
        return read_server_access(store);
    }
    store::KeptServerAccess& kept = (*state)->kept_server_access();
    auto rows = read_through_kept(store, kept);
    // Covers the failures that come before the clear inside read_through_kept, such as opening the
    // transaction. After an error the next call reads afresh.
    if (!rows) {
        kept.clear();
    }
    return rows;
}

// Writes an item unless a higher version was already seen. With a stored max_version of 7, version
// 5 gives StaleVersion, 7 rewrites the row, and 9 rewrites it and raises max_version to 9. An
// equal version is allowed, so the same item can be stored again with new access data or another
// applied flag.
std::expected<void, VaultError> upsert_server_item(VaultStore& store, const ServerItemRow& row,
                                                   bool applied) {
    std::optional<std::int64_t> max_version;
    {
        // Kept in its own block so that this statement is gone before the upsert is prepared and
        // run. No row leaves max_version empty, and then any storable version is accepted.
        STORE_TRY(select,
                  store.conn().prepare("SELECT max_version FROM server_items WHERE id = ?1"));
        select.bind(1, ByteView(row.id.span()));
        STORE_TRY(found, select.step());
        if (found) {
            STORE_TRY(stored, select.integer(0));
            max_version = stored;
        }
    }
    STORE_TRY(version, store::storable(row.version));
    // Compared as signed integers, the form in which both are stored, so the version had to be
    // converted first.
    if (max_version && *max_version > version) {
        return std::unexpected(VaultError(VaultErrorKind::StaleVersion));
    }
    STORE_TRY(key_epoch, store::storable(row.key_epoch));
    STORE_TRY(item_key_epoch, store::storable(row.item_key_epoch));
    STORE_TRY(grantee_key_epoch, store::storable(row.grantee_key_epoch));

    const IdBytes& account = store.account().id;
    // The kind is part of the test: a space or group is not the account even if its id had the
    // same bytes. For those the id is written out, since NULL would be read back as the account's
    // id.
    const bool owner_is_account =
        row.owner.kind == ItemOwner::Kind::User && row.owner.id == account;
    const bool grantee_is_account =
        row.grantee.kind == ItemGrantee::Kind::User && row.grantee.id == account;
    // The names must match those grantee_of accepts. A user keeps the initial value.
    std::string_view grantee_type = "user";
    if (row.grantee.kind == ItemGrantee::Kind::Group) {
        grantee_type = "group";
    } else if (row.grantee.kind == ItemGrantee::Kind::Space) {
        grantee_type = "space";
    }
    // A named local, because the bind below takes a view and the blob must still exist when the
    // statement runs.
    const Bytes wrapped_key = row.wrapped_key.to_blob();

    // ?2 appears twice, as version and as the initial max_version, so 24 columns take 23
    // parameters. On conflict max() keeps the higher of the stored and the new maximum, while the
    // other columns take the new values.
    STORE_TRY(upsert,
              store.conn().prepare(
                  "INSERT INTO server_items (id, version, key_epoch, ciphertext, author, "
                  "signature, permission, item_key_epoch, grantee_key_epoch, wrapped_key, "
                  "granted_by, access_signature, trashed_at, updated_at, max_version, applied, "
                  "owner, owner_deleted, rekey_pending, access_count, owner_type, grantee_type, "
                  "grantee_id, level) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                  "?13, ?14, ?2, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23) ON CONFLICT (id) DO "
                  "UPDATE SET version = excluded.version, key_epoch = excluded.key_epoch, "
                  "ciphertext = excluded.ciphertext, author = excluded.author, signature = "
                  "excluded.signature, permission = excluded.permission, item_key_epoch = "
                  "excluded.item_key_epoch, grantee_key_epoch = excluded.grantee_key_epoch, "
                  "wrapped_key = excluded.wrapped_key, granted_by = excluded.granted_by, "
                  "access_signature = excluded.access_signature, trashed_at = "
                  "excluded.trashed_at, updated_at = excluded.updated_at, max_version = "
                  "max(server_items.max_version, excluded.max_version), applied = "
                  "excluded.applied, owner = excluded.owner, owner_deleted = "
                  "excluded.owner_deleted, rekey_pending = excluded.rekey_pending, access_count = "
                  "excluded.access_count, owner_type = excluded.owner_type, grantee_type = "
                  "excluded.grantee_type, grantee_id = excluded.grantee_id, level = "
                  "excluded.level"));
    // The chain skips 16, 22 and 23, which are the owner, the grantee and the level. Each of them
    // may be NULL and is bound by one of the branches below before the run.
    upsert.bind(1, ByteView(row.id.span()))
        .bind(2, version)
        .bind(3, key_epoch)
        .bind(4, ByteView(row.ciphertext))
        .bind(5, ByteView(row.author))
        .bind(6, ByteView(row.signature))
        .bind(7, item_permission_name(row.permission))
        .bind(8, item_key_epoch)
        .bind(9, grantee_key_epoch)
        .bind(10, ByteView(wrapped_key))
        .bind(11, ByteView(row.granted_by))
        .bind(12, ByteView(row.access_signature))
        .bind(13, row.trashed_at)
        .bind(14, row.updated_at)
        .bind_flag(15, applied)
        .bind_flag(17, row.owner_deleted)
        .bind_flag(18, row.rekey_pending)
        .bind(19, std::int64_t{row.access_count})
        .bind(20, row.owner.kind == ItemOwner::Kind::Space ? std::string_view("space")
                                                           : std::string_view("user"))
        .bind(21, grantee_type);
    // The counterpart of party_id: what is NULL here comes back as the id of the account.
    if (owner_is_account) {
        upsert.bind_null(16);
    } else {
        upsert.bind(16, ByteView(row.owner.id));
    }
    if (grantee_is_account) {
        upsert.bind_null(22);
    } else {
        upsert.bind(22, ByteView(row.grantee.id));
    }
    // Equal values are stored as NULL, which level_of turns back into the permission. If both are
    // edit, the column stays NULL; a differing level is stored by name.
    if (row.level == row.permission) {
        upsert.bind_null(23);
    } else {
        upsert.bind(23, item_permission_name(row.level));
    }
    return upsert.run();
}

// An unknown id gives false, the same answer as a stored item not yet applied. A caller that must
// tell them apart needs read_server_item.
std::expected<bool, VaultError> server_item_applied(VaultStore& store, const ItemId& id) {
    STORE_TRY(statement, store.conn().prepare("SELECT applied FROM server_items WHERE id = ?1"));
    statement.bind(1, ByteView(id.span()));
    STORE_TRY(found, statement.step());
    if (!found) {
        return false;
    }
    STORE_TRY(applied, statement.integer(0));
    return applied != 0;
}

// Touches only the flag; version and max_version stay. An id without a row updates nothing, which
// SQLite doesn't treat as an error.
std::expected<void, VaultError> mark_server_item_applied(VaultStore& store, const ItemId& id) {
    STORE_TRY(statement, store.conn().prepare("UPDATE server_items SET applied = 1 WHERE id = ?1"));
    statement.bind(1, ByteView(id.span()));
    return statement.run();
}

// Reads an item id from the given column of the current row. The caller owns the statement and
// must have stepped it to a row.
std::expected<ItemId, VaultError> next_id_row(const Statement& statement, int column) {
    STORE_TRY(id, statement.blob(column));
    return store::item_id_of(id);
}

// Writes to items, the vault's own table, and leaves trashed_at in server_items alone. An empty
// value stores NULL, so the same call also takes an item out of the trash.
std::expected<void, VaultError> set_item_trashed_at(VaultStore& store, const ItemId& id,
                                                    const std::optional<std::int64_t>& trashed_at) {
    STORE_TRY(statement, store.conn().prepare("UPDATE items SET trashed_at = ?2 WHERE id = ?1"));
    statement.bind(1, ByteView(id.span())).bind(2, trashed_at);
    return statement.run();
}

// The record's name isn't selected, since the one asked for is the one that matched; it is copied
// into the result. No row gives an empty optional, and a version that can't be unsigned is an
// error.
std::expected<std::optional<ServerRecordRow>, VaultError> read_server_record(
    VaultStore& store, std::string_view name) {
    STORE_TRY(statement, store.conn().prepare(
                             "SELECT version, ciphertext FROM server_records WHERE name = ?1"));
    statement.bind(1, name);
    STORE_TRY(found, statement.step());
    if (!found) {
        return std::optional<ServerRecordRow>{};
    }
    STORE_TRY(version, statement.integer(0));
    STORE_TRY(ciphertext, statement.blob(1));
    STORE_TRY(checked_version, store::unsigned_of(version));
    return std::optional<ServerRecordRow>(ServerRecordRow{
        std::string(name), checked_version, Bytes(ciphertext.begin(), ciphertext.end())});
}

// The WHERE after DO UPDATE lets an update through only if it is not older. With version 4 stored,
// version 3 changes nothing and still reports success, unlike an item's StaleVersion; version 4
// again rewrites the ciphertext and the applied flag.
std::expected<void, VaultError> upsert_server_record(VaultStore& store,
                                                     const ServerRecordRow& record, bool applied) {
    STORE_TRY(version, store::storable(record.version));
    STORE_TRY(statement,
              store.conn().prepare(
                  "INSERT INTO server_records (name, version, ciphertext, applied) VALUES (?1, "
                  "?2, ?3, ?4) ON CONFLICT (name) DO UPDATE SET version = excluded.version, "
                  "ciphertext = excluded.ciphertext, applied = excluded.applied WHERE "
                  "excluded.version >= server_records.version"));
    statement.bind(1, std::string_view(record.name))
        .bind(2, version)
        .bind(3, ByteView(record.ciphertext))
        .bind_flag(4, applied);
    return statement.run();
}

// Marks whatever version is stored under the name at that moment, as the version is not part of
// the condition. A later upsert sets the flag anew from its argument.
std::expected<void, VaultError> mark_server_record_applied(VaultStore& store,
                                                           std::string_view name) {
    STORE_TRY(statement,
              store.conn().prepare("UPDATE server_records SET applied = 1 WHERE name = ?1"));
    statement.bind(1, name);
    return statement.run();
}

// Sorted by kind and then id, the table's primary key, so the order is fixed. The id is copied at
// whatever length it has and the JSON is neither parsed nor checked here, so that is left to the
// caller.
std::expected<std::vector<ServerCircleRow>, VaultError> list_server_circles(VaultStore& store) {
    STORE_TRY(statement,
              store.conn().prepare("SELECT kind, id, json FROM server_circles ORDER BY kind, id"));
    std::vector<ServerCircleRow> rows;
    for (;;) {
        STORE_TRY(found, statement.step());
        if (!found) {
            return rows;
        }
        STORE_TRY(kind, statement.text(0));
        STORE_TRY(id, statement.blob(1));
        STORE_TRY(json, statement.text(2));
        rows.push_back(
            ServerCircleRow{std::string(kind), Bytes(id.begin(), id.end()), std::string(json)});
    }
}

}  // namespace vorlamen::vault
