#pragma once

// The space invitations the account may answer: the server's list, each invitation kept only
// when its inviter's identity checks out, is the one first trusted for that person, and signed
// the invitation's statement; and the list's plain state as the program keeps it.

#include <expected>
#include <string>
#include <vector>

#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// One invitation that passed every check.
struct SpaceInvitation {
    std::string space_name;
    std::string invited_by;   // the inviter's e-mail address
    std::string expiry_text;  // "expiresAt" as received
    vault::IdBytes invitation_id{};
    vault::IdBytes space_id{};
    vault::SpaceRole role = vault::SpaceRole::Member;
    friend bool operator==(const SpaceInvitation&, const SpaceInvitation&) = default;
};

// The list as the program shows it, owned and touched by one thread (the UI thread).
struct Invites {
    std::vector<SpaceInvitation> invitations;  // of the last successful read, server order
    bool loaded = false;                       // a read has succeeded at least once
    bool refreshing = false;                   // a read is under way
    bool refresh_again = false;                // a refresh was asked for during that read
};

// GET "v1/invitations" with the session token, then, under the vault's lock, for each
// invitation in order: the inviter's identity verified (else left out) and remembered on first
// use (a store failure fails the call; changed keys leave it out); a space key of 32 bytes, a
// signature of 64 bytes and a role of exactly "member", "admin" or "owner" (else left out); the
// signature verified under the inviter's signing key over the invitation statement (else left
// out). 204 or a body that is not an invitation list is `InvalidResponse`, another status `Api`,
// no answer `Network`, a closed vault `Closed`. Expired invitations are kept: the server decides.
[[nodiscard]] std::expected<std::vector<SpaceInvitation>, ClientError> list_invitations(
    const ApiClient& client, const ServerSession& session, SharedVault& vault);

// The one-read-at-a-time rule of a refresh. `start_invites_read` is true when a read may start
// (`refreshing` is then set); during a read it only sets `refresh_again` and is false.
[[nodiscard]] bool start_invites_read(Invites& invites) noexcept;
// The end of a read: nothing when `invites` is no longer refreshing (the result is dropped), else
// refreshing cleared and, on success, the invitations replaced and `loaded` set (a failure keeps
// both). True when `refresh_again` was set: it is cleared and one more refresh is due.
[[nodiscard]] bool finish_invites_read(
    Invites& invites, std::expected<std::vector<SpaceInvitation>, AccountErrorKind> result);

}  // namespace vorlamen::sync
