/*
 * Turns the server's list of space invitations into the ones worth showing, and tracks when that
 * list is being read. list_invitations fetches first, then locks the vault and passes each entry
 * through checked_invitation, which drops an entry that fails a check but stops the whole call
 * when the store fails. The start and finish functions share the flags in Invites, so that one
 * read runs at a time and requests made meanwhile fold into one more read.
 */
#include "sync/spaces/space_invites.h"

#include <optional>
#include <utility>

#include "sync/records/identities.h"
#include "sync/records/invitations.h"
#include "sync/records/people.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

// The invitation when it passes its checks, none when it is left out, or the store's failure to
// remember its inviter.
std::expected<std::optional<SpaceInvitation>, ClientError> checked_invitation(
    vault::VaultStore& store, InvitationJson invitation) {
    auto inviter = verify_identity(std::move(invitation.invited_by));
    if (!inviter) {
        return std::nullopt;
    }
    // This comes before the signature check because a changed identity must not vouch for an
    // invitation, even with a signature that matches its new key.
    auto status = remember_person_identity(store, *inviter);
    if (!status) {
        return std::unexpected(ClientError(std::move(status.error())));
    }
    if (*status == IdentityStatus::Changed) {
        return std::nullopt;
    }
    const std::optional<vault::SpaceRole> role = vault::parse_space_role(invitation.role);
    // The sizes are checked first because the view below takes a raw pointer and assumes
    // public_key_bytes behind it.
    if (invitation.space.public_key.size() != vault::public_key_bytes ||
        invitation.signature.size() != vault::signature_bytes || !role) {
        return std::nullopt;
    }
    const vault::PublicKeyView space_key(invitation.space.public_key.data(),
                                         vault::public_key_bytes);
    const vault::Transcript statement = vault::org_invitation_transcript(
        invitation.id, invitation.space.id, invitation.space.key_epoch, space_key, invitation.email,
        *role, inviter->id);
    if (!vault::verify_statement(inviter->signing_public_key, statement, invitation.signature)) {
        return std::nullopt;
    }
    return SpaceInvitation{std::move(invitation.space.name),
                           std::move(inviter->email),
                           std::move(invitation.expires_at),
                           invitation.id,
                           invitation.space.id,
                           *role};
}

}  // namespace

std::expected<std::vector<SpaceInvitation>, ClientError> list_invitations(
    const ApiClient& client, const ServerSession& session, SharedVault& vault) {
    auto listed = fetch_invitations(client, session.token.view());
    if (!listed) {
        return std::unexpected(std::move(listed.error()));
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    std::vector<SpaceInvitation> kept;
    for (InvitationJson& invitation : *listed) {
        auto checked = checked_invitation(guard->store(), std::move(invitation));
        if (!checked) {
            return std::unexpected(std::move(checked.error()));
        }
        if (*checked) {
            kept.push_back(std::move(**checked));
        }
    }
    return kept;
}

// True tells the caller to begin reading. Three calls in a row return true, false, false and leave
// a single repeat noted.
bool start_invites_read(Invites& invites) noexcept {
    if (invites.refreshing) {
        invites.refresh_again = true;
        return false;
    }
    invites.refreshing = true;
    return true;
}

bool finish_invites_read(Invites& invites,
                         std::expected<std::vector<SpaceInvitation>, AccountErrorKind> result) {
    // A finish without a matching start changes nothing, so a late result cannot replace the list.
    if (!invites.refreshing) {
        return false;
    }
    invites.refreshing = false;
    // On an error the earlier invitations and `loaded` stay as they were.
    if (result) {
        invites.invitations = std::move(*result);
        invites.loaded = true;
    }
    // True asks the caller to read again; the exchange clears the request so it is answered once.
    return std::exchange(invites.refresh_again, false);
}

}  // namespace vorlamen::sync
