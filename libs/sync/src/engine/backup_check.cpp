/*
 * Accepts a received backup invitation only when it matches one of the caller's rows and bears a
 * signature that verifies under the account's own key. The signature is checked over a transcript
 * rebuilt from the invitation's id, item and email plus the own id, and the result is filled in
 * only after that.
 */
#include "sync/engine/backup_check.h"

#include <utility>

#include "vault/crypto/statements.h"

namespace vorlamen::sync {

std::optional<VerifiedBackupInvitation> verify_backup_invitations(
    std::span<const vault::BackupInvitationRow> rows, const vault::IdBytes& own_id,
    const vault::PublicKey& own_signing_key, const BackupInvitationJson& invitation) {
    // Both sides carry the normalised address, so bytes decide: a case difference is no match.
    const vault::BackupInvitationRow* matched = nullptr;
    for (const vault::BackupInvitationRow& row : rows) {
        if (row.id == invitation.id && row.item.bytes() == invitation.item_id &&
            row.email == invitation.email) {
            matched = &row;
            break;
        }
    }
    if (matched == nullptr || invitation.signature.size() != vault::signature_bytes) {
        return std::nullopt;
    }
    const vault::Transcript statement = vault::backup_invitation_transcript(
        invitation.id, vault::ItemId(invitation.item_id), invitation.email, own_id);
    if (!vault::verify_statement(own_signing_key, statement, invitation.signature)) {
        return std::nullopt;
    }
    VerifiedBackupInvitation verified;
    if (invitation.person) {
        // An identity that does not verify, is deleted, is the account's own or has another
        // address is dropped; the invitation still passes, with `person` left unset.
        auto person = verify_identity(*invitation.person);
        if (person && !person->deleted && person->id != own_id &&
            normalize_email(person->email) == invitation.email) {
            verified.person = std::move(*person);
        }
    }
    verified.email = invitation.email;
    verified.sent_at = invitation.sent_at;
    verified.id = invitation.id;
    verified.item = invitation.item_id;
    verified.agreed = invitation.agreed_at.has_value();
    verified.share = invitation.purpose == "share";
    // Taken from the matched row, because the rebuilt statement covers no permission.
    verified.permission = matched->permission;
    return verified;
}

}  // namespace vorlamen::sync
