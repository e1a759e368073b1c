/*
 * Moves contacts, people and backup invitations between SQLite rows and their structs. Writers
 * turn unsigned epochs into a storable integer and bind the fields; readers step a statement and
 * check ids, keys, epochs and permission names, so a malformed value fails the call instead of
 * reaching the caller. Columns are read by position, which ties each column list to the indexes in
 * its reader. Saving or deleting invitations also queues a pending change for one named record,
 * while contact writes queue nothing.
 */
#include "vault/store/people_rows.h"

#include "store_internal.h"
#include "vault/store/pending.h"

namespace vorlamen::vault {
namespace {

using store::fixed_bytes;

// The result columns come in the order of contact_columns, and read_contact_row reads them by
// number: 0 is the id, 1 the email, 6 to 8 the changed identity. Reordering that list means
// changing the reader and the binds in upsert_contact too.
constexpr Sql select_contact = sql_join<"SELECT ", contact_columns, " FROM contacts WHERE id = ?1">;
constexpr Sql select_contacts =
    sql_join<"SELECT ", contact_columns, " FROM contacts ORDER BY email">;
// Parameters ?1 to ?9 follow contact_columns. On a known id each column but the id is overwritten,
// so a contact saved without a change sets the three changed columns back to NULL.
constexpr Sql upsert_contact_sql = sql_join<
    "INSERT INTO contacts (", contact_columns,
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (id) DO UPDATE SET email = "
    "excluded.email, identity_epoch = excluded.identity_epoch, encryption_public_key = "
    "excluded.encryption_public_key, signing_public_key = excluded.signing_public_key, verified = "
    "excluded.verified, changed_epoch = excluded.changed_epoch, changed_encryption_public_key = "
    "excluded.changed_encryption_public_key, changed_signing_public_key = "
    "excluded.changed_signing_public_key">;

// Builds a contact from the row the statement stands on; the caller must have stepped to a row
// first. The first failed check returns its error and the half-filled contact is dropped.
std::expected<ContactRow, VaultError> read_contact_row(const Statement& s) {
    ContactRow contact;
    STORE_TRY(changed_epoch, s.optional_integer(6));
    STORE_TRY(changed_encryption, s.optional_blob(7));
    STORE_TRY(changed_signing, s.optional_blob(8));
    // The change exists only when its three columns are non-NULL. With an epoch but a NULL key,
    // contact.changed stays empty and the row still reads as a contact.
    if (changed_epoch && changed_encryption && changed_signing) {
        STORE_TRY(epoch, store::unsigned_of(*changed_epoch));
        STORE_TRY(encryption, fixed_bytes<public_key_bytes>(*changed_encryption));
        STORE_TRY(signing, fixed_bytes<public_key_bytes>(*changed_signing));
        contact.changed = ContactChange{epoch, encryption, signing};
    }
    STORE_TRY(id, s.blob(0));
    STORE_TRY(checked_id, fixed_bytes<id_bytes>(id));
    contact.id = checked_id;
    STORE_TRY(identity_epoch, s.integer(2));
    STORE_TRY(checked_epoch, store::unsigned_of(identity_epoch));
    contact.identity_epoch = checked_epoch;
    STORE_TRY(encryption, s.blob(3));
    STORE_TRY(checked_encryption, fixed_bytes<public_key_bytes>(encryption));
    contact.encryption_public_key = checked_encryption;
    STORE_TRY(signing, s.blob(4));
    STORE_TRY(checked_signing, fixed_bytes<public_key_bytes>(signing));
    contact.signing_public_key = checked_signing;
    STORE_TRY(email, s.text(1));
    // Copied because SQLite's column text lasts only until the next step or the end of the
    // statement, while the row outlives both.
    contact.email = std::string(email);
    STORE_TRY(verified, s.integer(5));
    contact.verified = verified != 0;
    return contact;
}

}  // namespace

std::expected<void, VaultError> upsert_contact(VaultStore& store, const ContactRow& contact) {
    // Stays empty when there is no change, and then column 7 is bound as NULL.
    std::optional<std::int64_t> changed_epoch;
    if (contact.changed) {
        STORE_TRY(epoch, store::storable(contact.changed->epoch));
        changed_epoch = epoch;
    }
    // Both epochs are converted before anything is prepared, so one that can't be stored returns
    // an error with the table untouched.
    STORE_TRY(identity_epoch, store::storable(contact.identity_epoch));
    STORE_TRY(statement, store.conn().prepare(upsert_contact_sql));
    statement.bind(1, ByteView(contact.id))
        .bind(2, std::string_view(contact.email))
        .bind(3, identity_epoch)
        .bind(4, ByteView(contact.encryption_public_key))
        .bind(5, ByteView(contact.signing_public_key))
        .bind_flag(6, contact.verified)
        .bind(7, changed_epoch);
    // Keys 8 and 9 are set or NULL together with the epoch in 7, which keeps the triple whole for
    // read_contact_row.
    if (contact.changed) {
        statement.bind(8, ByteView(contact.changed->encryption_public_key))
            .bind(9, ByteView(contact.changed->signing_public_key));
    } else {
        statement.bind_null(8).bind_null(9);
    }
    return statement.run();
}

// Gives three outcomes: an error, an empty optional when no row has this id, or the contact. A row
// that fails its checks is an error, not a missing contact.
std::expected<std::optional<ContactRow>, VaultError> read_contact(VaultStore& store,
                                                                  const IdBytes& id) {
    STORE_TRY(statement, store.conn().prepare(select_contact));
    statement.bind(1, ByteView(id));
    STORE_TRY(found, statement.step());
    if (!found) {
        return std::optional<ContactRow>{};
    }
    STORE_TRY(contact, read_contact_row(statement));
    return std::optional<ContactRow>(std::move(contact));
}

// One unreadable row fails the whole call, so the caller gets the complete list in email order or
// an error, not a shortened list.
std::expected<std::vector<ContactRow>, VaultError> list_contacts(VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare(select_contacts));
    std::vector<ContactRow> contacts;
    for (;;) {
        STORE_TRY(found, statement.step());
        if (!found) {
            return contacts;
        }
        STORE_TRY(contact, read_contact_row(statement));
        contacts.push_back(std::move(contact));
    }
}

// Maps the current row of a query prepared by the caller, which must select id, email, name and
// avatar_version in that order. A NULL name or avatar version leaves the field empty; an empty but
// non-NULL name is kept as an empty string.
std::expected<PersonRow, VaultError> map_person_row(const Statement& s) {
    PersonRow person;
    STORE_TRY(id, s.blob(0));
    STORE_TRY(checked_id, fixed_bytes<id_bytes>(id));
    person.id = checked_id;
    STORE_TRY(avatar_version, s.optional_integer(3));
    if (avatar_version) {
        STORE_TRY(checked, store::unsigned_of(*avatar_version));
        person.avatar_version = checked;
    }
    STORE_TRY(email, s.text(1));
    person.email = std::string(email);
    STORE_TRY(name, s.optional_text(2));
    if (name) {
        person.name = std::string(*name);
    }
    return person;
}

// Reads the rows in id order, so the result doesn't depend on when they were inserted. As with
// contacts, one bad row fails the whole list.
std::expected<std::vector<BackupInvitationRow>, VaultError> list_backup_invitations(
    VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare("SELECT id, item, email, permission FROM "
                                              "backup_invitations ORDER BY id"));
    std::vector<BackupInvitationRow> rows;
    for (;;) {
        STORE_TRY(found, statement.step());
        if (!found) {
            return rows;
        }
        BackupInvitationRow row;
        STORE_TRY(id, statement.blob(0));
        STORE_TRY(checked_id, fixed_bytes<id_bytes>(id));
        row.id = checked_id;
        STORE_TRY(item, statement.blob(1));
        STORE_TRY(checked_item, store::item_id_of(item));
        row.item = checked_item;
        STORE_TRY(email, statement.text(2));
        row.email = std::string(email);
        STORE_TRY(permission_text, statement.text(3));
        auto permission = parse_item_permission(permission_text);
        // The column is plain text to SQLite, so a name the parser doesn't know is caught here and
        // reported as corruption instead of being replaced by a default.
        if (!permission) {
            return std::unexpected(VaultError(VaultErrorKind::Corrupted));
        }
        row.permission = *permission;
        rows.push_back(std::move(row));
    }
}

namespace {

// The named record that carries the invitation rows to the account's other devices.
constexpr std::string_view backup_invitations_record = "backup-invitations";

}  // namespace

// Inserts new invitations and overwrites those with a known id, then queues the record. No
// transaction is opened here, so the rows and the queued change commit as one only within a
// transaction of the caller.
std::expected<void, VaultError> save_backup_invitation(VaultStore& store,
                                                       std::span<const BackupInvitationRow> rows) {
    // With no rows nothing changes, so no pending change may be queued either.
    if (rows.empty()) {
        return {};
    }
    for (const BackupInvitationRow& row : rows) {
        STORE_TRY(statement,
                  store.conn().prepare(
                      "INSERT INTO backup_invitations (id, item, email, permission) VALUES (?1, "
                      "?2, ?3, ?4) ON CONFLICT (id) DO UPDATE SET item = excluded.item, email = "
                      "excluded.email, permission = excluded.permission"));
        // Held in a local so that the bytes behind the view given to bind still exist when the
        // statement runs.
        const IdBytes item = row.item.bytes();
        statement.bind(1, ByteView(row.id))
            .bind(2, ByteView(item))
            .bind(3, std::string_view(row.email))
            .bind(4, item_permission_name(row.permission));
        if (auto written = statement.run(); !written) {
            return std::unexpected(std::move(written.error()));
        }
    }
    // Queued once for the whole batch: three saved rows still make one change, since the record is
    // named and not the rows.
    return queue_pending_change(store.conn(),
                                PendingChange::for_record(std::string(backup_invitations_record)));
}

// Deletes the invitations for this item and email and returns them. With rows A, B and C that
// match and keep set to B, A and C are deleted and returned; without keep the three go.
std::expected<std::vector<BackupInvitationRow>, VaultError> delete_backup_invitation(
    VaultStore& store, const ItemId& item, std::string_view email,
    const std::optional<IdBytes>& keep) {
    // The list is read to its end before the first DELETE, so no open SELECT walks the table while
    // rows disappear from it.
    STORE_TRY(rows, list_backup_invitations(store));
    std::vector<BackupInvitationRow> taken;
    for (BackupInvitationRow& row : rows) {
        if (row.item != item || row.email != email || (keep && row.id == *keep)) {
            continue;
        }
        STORE_TRY(statement, store.conn().prepare("DELETE FROM backup_invitations WHERE id = ?1"));
        statement.bind(1, ByteView(row.id));
        if (auto deleted = statement.run(); !deleted) {
            return std::unexpected(std::move(deleted.error()));
        }
        // Moved only after the delete has run, because the bind above still views row.id.
        taken.push_back(std::move(row));
    }
    // If nothing matched, the table is as it was and no change is queued.
    if (!taken.empty()) {
        if (auto queued = queue_pending_change(
                store.conn(), PendingChange::for_record(std::string(backup_invitations_record)));
            !queued) {
            return std::unexpected(std::move(queued.error()));
        }
    }
    return taken;
}

}  // namespace vorlamen::vault
