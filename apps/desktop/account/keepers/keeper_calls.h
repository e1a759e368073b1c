#pragma once

// The signed-in calls that hand out and read copies of the account's code items: who keeps an
// item, giving a keeper a copy, sharing with invited people who have joined, confirming an
// invitee's identity, resending and cancelling an invitation, and the space invitations list.
// Each `…_call` runs its steps under `authorized` (a 401 "unauthorized" runs the step once more
// with a new session) and blocks: run it on the service's run time. None logs an address, a
// name, a code or an item's text.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/backup_check.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/backup_invitations.h"
#include "sync/sharing/item_sharing.h"
#include "sync/spaces/space_invites.h"
#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/permissions.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::keepers {

// What every call works with: the account service and the open vault.
struct KeepersContext {
    sync::AccountService& service;
    std::shared_ptr<sync::SharedVault> vault;
};

// Codes this library makes in the form of a server answer (409), so that every layer maps them
// like the server's own.
inline constexpr std::string_view not_joined = "not_joined";
inline constexpr std::string_view not_agreed = "not_agreed";
inline constexpr std::string_view not_invited = "not_invited";

// Server("not_invited"): no invitation for the item and address is left on this device.
[[nodiscard]] sync::AccountErrorKind not_invited_error();

// --- who keeps an item -------------------------------------------------------------------------

// The item's access list read and its view built; nothing changes on the server.
[[nodiscard]] std::expected<sync::ItemAccess, sync::AccountErrorKind> keepers_call(
    const KeepersContext& context, const vault::ItemId& item_id);

// --- giving a keeper a copy --------------------------------------------------------------------

// Gives `email` (trimmed) a copy of the item at `level` (view when none): an item with no server
// copy yet first gets one sync round (its failure ends the call, nothing sent); then the item is
// shared when the address has an account (`Shared`), else a share invitation is sent and kept
// (`Invited`). Errors: the store's, the round's, "already_shared", "account_exists", the server's.
[[nodiscard]] std::expected<sync::BackupCopyOutcome, sync::AccountErrorKind> keepers_grant_call(
    const KeepersContext& context, const vault::ItemId& item_id, std::string email,
    std::optional<vault::ItemPermission> level = std::nullopt);

// --- sharing with invited people who joined ----------------------------------------------------

// One invitation's share with its invitee, with `client` and `session`:
// - no invitee: Api {409, "not_joined"}; neither agreement flag: Api {409, "not_agreed"};
// - under the vault's lock the invitee's identity remembered (changed keys: KeysChanged); for the
//   account's own recovery-code item, an invitee whose stored contact is not verified with these
//   very keys gives nothing: no row touched, nothing sent;
// - the local invitations of the item and address taken (none: Api {409, "not_invited"}), the
//   item shared at the highest level among them; a failed share puts them back (a failure to put
//   them back is the error instead) and is the error.
// Gives the item's view after the share, as `Shared`.
[[nodiscard]] std::expected<std::optional<sync::BackupCopyOutcome>, sync::ClientError>
share_with_invited(const sync::ApiClient& client, const sync::ServerSession& session,
                   sync::SharedVault& vault, const sync::VerifiedBackupInvitation& invitation);

// `share_with_invited` under `authorized`. Nothing (no error, nothing logged) while the invitee
// of the own recovery-code item is not confirmed.
[[nodiscard]] std::expected<std::optional<sync::BackupCopyOutcome>, sync::AccountErrorKind>
invite_keepers_call(const KeepersContext& context, sync::VerifiedBackupInvitation invitation);

// The failures after which sharing with an invitee is not tried again: "not_found",
// "forbidden", "not_joined", "not_invited", "item_trashed", "keys_changed", "invalid_grantee".
[[nodiscard]] bool ends_sharing(const sync::AccountErrorKind& error) noexcept;

// An invitation is given up after more counted failures than this.
inline constexpr std::uint8_t share_failures_allowed = 4;

enum class ShareFailure : std::uint8_t {
    NotCounted,  // Offline: tried again after a later refresh
    Counted,     // tried again after a later refresh
    GivenUp,     // never tried again
};

// Counts `error` into `failures` (saturating at 255): Offline is not counted; a failure that
// `ends_sharing`, or a count now above `share_failures_allowed`, gives the invitation up.
[[nodiscard]] ShareFailure count_share_failure(std::uint8_t& failures,
                                               const sync::AccountErrorKind& error) noexcept;

// --- confirming an invitee's identity ----------------------------------------------------------

// True when the invitation's invitee is a contact marked verified whose trusted keys are the
// invitation's, with no changed keys waiting. False without an invitee or contact.
[[nodiscard]] std::expected<bool, vault::VaultError> keeper_identity_confirmed(
    vault::VaultStore& store, const sync::VerifiedBackupInvitation& invitation);

// The 60-digit safety code of the account and the invitee's keys of `invitation`, for the two
// people to compare; nothing when there is no invitee or the invitee is confirmed already. The
// store's error when the contact cannot be read.
[[nodiscard]] std::expected<std::optional<std::string>, vault::VaultError> keeper_safety_code(
    vault::VaultStore& store, const sync::VerifiedBackupInvitation& invitation);

// After the two people compared the safety code: the invitee's identity remembered (keys other
// than the trusted ones: Server("keys_changed"), nothing marked), then the contact marked
// verified and a "contacts" change queued, in one transaction. Server("not_joined") without an
// invitee; a store failure through `vault_error_kind`.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> confirm_keeper_identity(
    vault::VaultStore& store, const sync::VerifiedBackupInvitation& invitation);

// --- resending and cancelling ------------------------------------------------------------------

// The invitation sent again: `Invited` with the refreshed invitation, or `Shared` when the
// invitee has made an account meanwhile and the item was shared with them instead.
[[nodiscard]] std::expected<sync::BackupCopyOutcome, sync::AccountErrorKind> resend_invitation_call(
    const KeepersContext& context, sync::VerifiedBackupInvitation invitation);

// The invitation withdrawn on the server and its local rows removed; 404 counts as done. Any
// other failure leaves the rows as they were.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> cancel_invitation_call(
    const KeepersContext& context, sync::VerifiedBackupInvitation invitation);

// --- space invitations -------------------------------------------------------------------------

// `sync::list_invitations` under `authorized`.
[[nodiscard]] std::expected<std::vector<sync::SpaceInvitation>, sync::AccountErrorKind>
list_invitations_call(const KeepersContext& context);

}  // namespace vorlamen::account::keepers
