/*
 * Answers every call with an empty optional, whatever rows, id, signing key or invitation it is
 * given.
 */
#include "sync/backup_check.h"

namespace vorlamen::sync {

std::optional<VerifiedBackupInvitation> verify_backup_invitations(
    std::span<const vault::BackupInvitationRow> rows, const vault::IdBytes& own_id,
    const vault::PublicKey& own_signing_key, const BackupInvitationJson& invitation) {
    (void)rows;
    (void)own_id;
    (void)own_signing_key;
    (void)invitation;
    return std::nullopt;
}

}  // namespace vorlamen::sync
