#pragma once

// Requests that change a space: creating it with its first key pair, its name and rules, deleting
// and leaving it, and the invitations it sends and the account answers. Each function here is one
// request step that ends where the server made the change (its 2xx answer); what follows it (a
// sync round) is the caller's, so a retry after a 401 never sends an accepted change again.
//
// Trust on first use: an invitation to an address whose account this device trusts carries that
// person's grant of the space's everyone key unless the space asks for new people to be
// confirmed. Nobody compared that identity; the safety-code confirmation, turned on by the space's
// confirmMembers rule, is the defence against a server that lies about whose keys they are.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/random_bytes.h"
#include "sync/account/account_operations.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/circle_records.h"
#include "sync/records/people.h"
#include "sync/records/shared_vault.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// The body of POST v1/spaces for a space `space_id` named `name` (trimmed of White_Space), a
// family space when `family`: a new X25519 key at epoch 1 drawn from `random`, its public key
// signed over the org public key statement, and the creator's grant {"wrappedKey", "signature"}
// for the account's own key at `own_identity_epoch`. The secret key is wiped once wrapped. A
// failing source is Vault(Random); run with the vault's lock held.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> space_creation_body(
    SharedVault::Guard& vault, std::uint64_t own_identity_epoch, const vault::IdBytes& space_id,
    std::string_view name, bool family, platform::RandomSource& random = platform::system_random());

// Creates a space: a new id, under the vault's lock the body of `space_creation_body`, then with
// the lock released POST "v1/spaces" (answer body ignored, any JSON or 204). Gives the id the
// server accepted. A failing source is Vault(Random) and a locked vault Vault(Locked), both with
// nothing sent; the request's error as it comes.
[[nodiscard]] std::expected<vault::IdBytes, ClientError> create_space(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    std::string_view name, bool family, platform::RandomSource& random = platform::system_random());

// Creates a group of the space named `name` (trimmed of White_Space; an all-space name is sent
// empty): a new id, under the vault's lock the space's entry (none is Api {403, "forbidden"}), a
// new key at epoch 1 wrapped for the account itself and for the space at its key epoch, the
// public key and both grants signed; then with the lock released POST
// "v1/spaces/<id>/groups" with {"id", "name", "publicKey", "publicKeySignature", "key":
// {"wrappedKey", "signature"}, "spaceKey": {"spaceKeyEpoch", "wrappedKey", "signature"}}. Gives
// the id the server accepted. A failing source is Vault(Random) and a locked vault
// Vault(Locked), both with nothing sent. The group key is wiped once wrapped.
[[nodiscard]] std::expected<vault::IdBytes, ClientError> create_group(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& space_id, std::string_view name,
    platform::RandomSource& random = platform::system_random());

// What follows an accepted creation before its sync round: the space read (`fetch_space`) and
// its everyone group set up (`create_everyone_group`). Both failures are dropped.
void set_up_created_space(const ApiClient& client, const ServerSession& session, SharedVault& vault,
                          const vault::IdBytes& space_id);

// {"policies": {"confirmMembers", "memberExport", "defaultToSpace"}} in that order.
[[nodiscard]] nlohmann::ordered_json space_policies_body(const PoliciesJson& rules);

// PATCH "v1/spaces/<id>" with `space_policies_body`; the answer's body is ignored.
[[nodiscard]] std::expected<void, ClientError> set_space_policies(const ApiClient& client,
                                                                  std::string_view token,
                                                                  const vault::IdBytes& space_id,
                                                                  const PoliciesJson& rules);

// PATCH "v1/spaces/<id>" with {"name"}, the name trimmed of White_Space.
[[nodiscard]] std::expected<void, ClientError> rename_space(const ApiClient& client,
                                                            std::string_view token,
                                                            const vault::IdBytes& space_id,
                                                            std::string_view name);

// Re-authenticates with `proof`, then DELETE "v1/spaces/<id>". A failed re-authentication sends
// no DELETE.
[[nodiscard]] std::expected<void, ClientError> delete_space(const ApiClient& client,
                                                            std::string_view token,
                                                            const PasswordProof& proof,
                                                            const vault::IdBytes& space_id);

// DELETE "v1/spaces/<id>/members/<own id>", the account's own id read from the vault (Closed
// when it is closed).
[[nodiscard]] std::expected<void, ClientError> leave_space(const ApiClient& client,
                                                           std::string_view token,
                                                           SharedVault& vault,
                                                           const vault::IdBytes& space_id);

// The grant of space `space_id`'s everyone key for `invitee`: {"keyEpoch", "granteeKeyEpoch",
// "wrappedKey", "signature"}. None for the account itself, a person whose keys changed (after
// trust on first use of `invitee`), a space without a verified everyone group or its key, and
// any failure on the way. Run with the vault's lock held.
[[nodiscard]] std::optional<nlohmann::ordered_json> everyone_grant_for(
    SharedVault::Guard& vault, std::uint64_t own_identity_epoch, const vault::IdBytes& space_id,
    const VerifiedPerson& invitee);

// Invites `email` (normalised with `normalize_email`) into the space with `role`: an owner role
// is Api {400, "invalid_request"} before anything else; then a new invitation id (Vault(Random)
// when the source fails), the lookup of the address (any failure counts as no account), under
// the vault's lock the space's entry (none is Api {403, "forbidden"}), the everyone grant when
// the address has an account and the space does not ask for confirmation, and the signed
// invitation statement; then POST "v1/spaces/<id>/invitations" with {"id", "email", "role",
// "spaceKeyEpoch", "signature", "everyone"?}. A locked vault is Vault(Locked); nothing is sent on
// any of these failures.
[[nodiscard]] std::expected<void, ClientError> invite_people(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& space_id, std::string_view email, vault::SpaceRole role,
    platform::RandomSource& random = platform::system_random());

// POST "v1/invitations/<id>/<word>" with {}, `word` being "accept" or "decline"; the answer's
// body is ignored.
[[nodiscard]] std::expected<void, ClientError> post_invitation_answer(
    const ApiClient& client, std::string_view token, const vault::IdBytes& invitation_id,
    std::string_view word);

// DELETE "v1/spaces/<id>/invitations/<invitation id>".
[[nodiscard]] std::expected<void, ClientError> cancel_invitation(
    const ApiClient& client, std::string_view token, const vault::IdBytes& space_id,
    const vault::IdBytes& invitation_id);

// Marks the member's stored identity as compared and sends it: under the vault's lock the contact
// is read first (none is `InvalidResponse`, a recorded change of its keys `KeysChanged`, both
// with nothing written or sent), then marked verified with a "contacts" change queued, in one
// transaction; then PUT "v1/spaces/<id>/members/<uid>/confirmation" with {"identityEpoch"}, the
// contact's trusted epoch.
[[nodiscard]] std::expected<void, ClientError> confirm_member(const ApiClient& client,
                                                              std::string_view token,
                                                              SharedVault& vault,
                                                              const vault::IdBytes& space_id,
                                                              const vault::IdBytes& member_id);

// DELETE "v1/spaces/<id>/outside/<uid>": the person's grants on the space's items go.
[[nodiscard]] std::expected<void, ClientError> remove_outside_person(const ApiClient& client,
                                                                     std::string_view token,
                                                                     const vault::IdBytes& space_id,
                                                                     const vault::IdBytes& user_id);

// PATCH "v1/groups/<id>" with {"name"}, the name trimmed of White_Space (an all-space name is sent
// empty).
[[nodiscard]] std::expected<void, ClientError> rename_group(const ApiClient& client,
                                                            std::string_view token,
                                                            const vault::IdBytes& group_id,
                                                            std::string_view name);

// DELETE "v1/groups/<id>".
[[nodiscard]] std::expected<void, ClientError> delete_group(const ApiClient& client,
                                                            std::string_view token,
                                                            const vault::IdBytes& group_id);

}  // namespace vorlamen::sync
