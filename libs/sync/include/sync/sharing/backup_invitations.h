#pragma once

// Giving a copy of an item to someone named by e-mail address: shared at once with an account
// that has the address, else offered through a backup invitation the account signs. The
// invitations the account sent are kept as local rows (their named record carries them to the
// other devices); an invitation the server reports is believed only when it matches a row and
// carries the account's own valid signature.
//
// Every function runs on the caller's thread and takes the vault's lock only around its local
// steps, never across a request.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/random_bytes.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/backup_check.h"
#include "sync/records/invitations.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/item_sharing.h"
#include "vault/base/item_id.h"
#include "vault/crypto/permissions.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {

// What giving a copy did: the item shared with the person's account (its view after the grant),
// or an invitation sent.
struct BackupCopyOutcome {
    struct Shared {
        ItemAccess access;
        friend bool operator==(const Shared&, const Shared&) = default;
    };
    struct Invited {
        VerifiedBackupInvitation invitation;
        friend bool operator==(const Invited&, const Invited&) = default;
    };
    std::variant<Shared, Invited> value;
    friend bool operator==(const BackupCopyOutcome&, const BackupCopyOutcome&) = default;
};

// An invitation the server took, its rows not yet settled.
struct SentBackupInvitation {
    vault::IdBytes id{};
    vault::ItemId item;
    std::string email;
    BackupInvitationJson answer;
};

// The request step of `invite_backup_keeper`: everything up to the POST and the refusal's
// clean-up. The HTTP client may send a POST again on a new connection when a kept-alive one died
// before its answer, so its own first sending can meet 409 "invitation_exists": that invitation
// is asked for again by its id (the resend), and when the server answers with it the invitation
// counts as sent. Any refusal, also of that question, deletes the row again.
[[nodiscard]] std::expected<SentBackupInvitation, ClientError> send_backup_keeper_invitation(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, std::string_view email, BackupPurpose purpose,
    vault::ItemPermission permission, platform::RandomSource& random = platform::system_random());

// The local step after it: the older rows of the same item and address go, and the answer must
// match the new row with the account's signature (`InvalidResponse` otherwise).
[[nodiscard]] std::expected<VerifiedBackupInvitation, ClientError> keep_backup_invitation(
    SharedVault& vault, const SentBackupInvitation& sent);

// The invitation of an answer, believed only against the local rows and the account's own key
// (`InvalidResponse` otherwise).
[[nodiscard]] std::expected<VerifiedBackupInvitation, ClientError> believe_backup_invitation(
    SharedVault& vault, const BackupInvitationJson& answer);

// Sends a signed invitation for `email` (already normalised) to keep or share item `item_id` at
// `permission`. A new id from `random` (Vault(Random) when it fails, nothing sent); under the
// vault's lock the item's server copy (none is Api {409, "not_synced"}, nothing sent), the
// signature, and the row written before the request. A refusal (`Api`) deletes the row again;
// an answer lost on the way (`Network`, `InvalidResponse`) leaves it. On success the older rows
// of the same item and address go, and the answer must match the new row with the account's
// signature (`InvalidResponse` otherwise).
[[nodiscard]] std::expected<VerifiedBackupInvitation, ClientError> invite_backup_keeper(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, std::string_view email, BackupPurpose purpose,
    vault::ItemPermission permission, platform::RandomSource& random = platform::system_random());

// Gives a copy to `address` (normalised with `normalize_email`). Share: the person's account is
// looked up; when found the item is shared at `permission` and the rows of that item and address
// go; an address without an account (404) gets a share invitation, and when the person made an
// account meanwhile (409 "account_exists") the whole is tried once more, a second such answer
// being the result. Backup: the person is looked up only to be remembered (404 goes on), then a
// backup invitation is sent; 409 "already_shared" gives the item's view as `Shared`.
[[nodiscard]] std::expected<BackupCopyOutcome, ClientError> give_backup_copy(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, std::string_view address, BackupPurpose purpose,
    vault::ItemPermission permission, platform::RandomSource& random = platform::system_random());

// The request step of a resend: the POST again. 409 "account_exists" gives nothing (the copy is
// then to be given again); every other failure is returned.
[[nodiscard]] std::expected<std::optional<BackupInvitationJson>, ClientError>
post_backup_invitation_again(const ApiClient& client, std::string_view token,
                             const VerifiedBackupInvitation& invitation);

// Sends `invitation` again; its answer must match a row (`InvalidResponse` otherwise). 409
// "account_exists" gives the copy again through `give_backup_copy` with the invitation's item,
// address, purpose and permission.
[[nodiscard]] std::expected<BackupCopyOutcome, ClientError> resend_backup_invitation(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const VerifiedBackupInvitation& invitation);

// The steps of a cancel: the rows of the invitation's item and address taken out (and given),
// the DELETE (404 counts as done), and the rows put back after a failure.
[[nodiscard]] std::expected<std::vector<vault::BackupInvitationRow>, ClientError>
take_backup_invitation_rows(SharedVault& vault, const VerifiedBackupInvitation& invitation);
[[nodiscard]] std::expected<void, ClientError> delete_backup_invitation_request(
    const ApiClient& client, std::string_view token, const VerifiedBackupInvitation& invitation);
[[nodiscard]] std::expected<void, ClientError> restore_backup_invitation_rows(
    SharedVault& vault, std::span<const vault::BackupInvitationRow> rows);

// Removes the rows of the invitation's item and address, then DELETE of the invitation; 404
// counts as done. Any other failure puts the rows back and is returned.
[[nodiscard]] std::expected<void, ClientError> cancel_backup_invitation(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const VerifiedBackupInvitation& invitation);

}  // namespace vorlamen::sync
