#pragma once

// Which backup invitations the server reports are believed: an invitation counts only when it
// matches one of the account's own rows of `backup_invitations` and carries the account's own
// valid signature over its id, item, address and the account's user id.

#include <optional>
#include <span>
#include <string>

#include "sync/records/people.h"
#include "sync/records/sync_records.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {

// A believed invitation.
struct VerifiedBackupInvitation {
    // The invitee's identity when the server named one that verifies, is not deleted, is not the
    // account itself and whose address, normalised, is the invitation's.
    std::optional<VerifiedPerson> person;
    std::string email;
    std::string sent_at;  // as the server sent it
    vault::IdBytes id{};
    vault::IdBytes item{};
    bool agreed = false;  // the invitation carries "agreedAt"
    bool share = false;   // its "purpose" is exactly "share"
    vault::ItemPermission permission = vault::ItemPermission::View;  // of the matched local row
    friend bool operator==(const VerifiedBackupInvitation&,
                           const VerifiedBackupInvitation&) = default;
};

// Finds the first of `rows` with the invitation's id, item and address (byte comparisons: both
// carry the normalised address) and checks the 64-byte signature under `own_signing_key` over
// the invitation's id, item, address and `own_id`. None when no row matches or the signature is
// short or does not verify; a person that fails its checks only leaves the result without one.
[[nodiscard]] std::optional<VerifiedBackupInvitation> verify_backup_invitations(
    std::span<const vault::BackupInvitationRow> rows, const vault::IdBytes& own_id,
    const vault::PublicKey& own_signing_key, const BackupInvitationJson& invitation);

}  // namespace vorlamen::sync
