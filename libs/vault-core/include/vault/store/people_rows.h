#pragma once

// What the account knows about other people: contacts (identity keys trusted on first use, and
// keys offered since that the user has not accepted), the people directory and the backup
// invitations this account sent. None of these opens a transaction.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/store/sql.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// Keys the server gave for a contact since, not trusted until the user accepts them.
struct ContactChange {
    std::uint64_t epoch = 0;
    PublicKey encryption_public_key{};
    PublicKey signing_public_key{};
    friend bool operator==(const ContactChange&, const ContactChange&) = default;
};

struct ContactRow {
    IdBytes id{};
    std::string email;
    std::uint64_t identity_epoch = 0;
    PublicKey encryption_public_key{};
    PublicKey signing_public_key{};
    bool verified = false;  // the two people compared their safety code
    std::optional<ContactChange> changed;
    friend bool operator==(const ContactRow&, const ContactRow&) = default;
};

// The contact column list of the selects and the upsert.
inline constexpr detail::SqlPart contact_columns{
    "id, email, identity_epoch, encryption_public_key, signing_public_key, verified, "
    "changed_epoch, changed_encryption_public_key, changed_signing_public_key"};

// Inserts or replaces every column (no change clears the three change columns). Corrupted for an
// epoch above INT64_MAX, nothing written.
[[nodiscard]] std::expected<void, VaultError> upsert_contact(VaultStore& store,
                                                             const ContactRow& contact);
// Nothing without a row. A change is read only when its three columns are all set. Corrupted for
// a bad id, epoch or key.
[[nodiscard]] std::expected<std::optional<ContactRow>, VaultError> read_contact(VaultStore& store,
                                                                                const IdBytes& id);
// Ordered by email; one bad row fails the list.
[[nodiscard]] std::expected<std::vector<ContactRow>, VaultError> list_contacts(VaultStore& store);

struct PersonRow {
    IdBytes id{};
    std::string email;
    std::optional<std::string> name;
    std::optional<std::uint64_t> avatar_version;
    friend bool operator==(const PersonRow&, const PersonRow&) = default;
};

// The current row of "SELECT id, email, name, avatar_version FROM people ..."; Corrupted for an
// id not 16 bytes or a negative avatar version.
[[nodiscard]] std::expected<PersonRow, VaultError> map_person_row(const Statement& statement);

struct BackupInvitationRow {
    IdBytes id{};  // the invitation
    ItemId item;   // the item whose backup copy is offered
    std::string email;
    ItemPermission permission = ItemPermission::View;
    friend bool operator==(const BackupInvitationRow&, const BackupInvitationRow&) = default;
};

// Ordered by invitation id; "fill" reads as view; one bad row fails the list with Corrupted.
[[nodiscard]] std::expected<std::vector<BackupInvitationRow>, VaultError> list_backup_invitations(
    VaultStore& store);

// Writes each row in order, an existing id taking the new item, address and permission (written
// "view", "edit" or "manage"), then queues the "backup-invitations" record once. The first
// failing row ends it with its error, the rows before it written. No rows: nothing written or
// queued.
[[nodiscard]] std::expected<void, VaultError> save_backup_invitation(
    VaultStore& store, std::span<const BackupInvitationRow> rows);

// Deletes every row of `item` whose address is `email` byte for byte, but the row `keep` names,
// in id order, and queues the "backup-invitations" record once when any went. Gives the rows
// deleted, so that a caller can put them back; a failing delete ends it with its error.
[[nodiscard]] std::expected<std::vector<BackupInvitationRow>, VaultError> delete_backup_invitation(
    VaultStore& store, const ItemId& item, std::string_view email,
    const std::optional<IdBytes>& keep = std::nullopt);

}  // namespace vorlamen::vault
