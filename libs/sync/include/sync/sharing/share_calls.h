#pragma once

// The sharing calls of the account layer. Each runs on the API run time inside `authorized`'s
// two-step form: the request step ends at the PUT or DELETE of a grant (repeated only when that
// request itself got 401 "unauthorized"); building the view after it is the trailing step,
// retried on its own, so an accepted grant or removal is never sent twice. When the trailing step
// fails, its error is returned and the change stands on the server. Errors reach callers as
// `client_error_code` maps them; without an open vault the call fails as a locked one with
// nothing sent.

#include <expected>
#include <string_view>

#include "sync/account/account_error.h"
#include "sync/sharing/backup_invitations.h"
#include "sync/sharing/item_sharing.h"
#include "sync/spaces/space_calls.h"

namespace vorlamen::sync {

// The item's access list read and its view built (one step: nothing changes on the server).
[[nodiscard]] std::expected<ItemAccess, AccountErrorKind> read_item_access(
    const SpaceCallContext& context, const vault::ItemId& item_id);

// A grant of the item to a user, a group or a space at `level`, then the view after it.
[[nodiscard]] std::expected<ItemAccess, AccountErrorKind> grant_item_access(
    const SpaceCallContext& context, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id, vault::ItemPermission level);

// A grant to a trusted contact, then the view after it.
[[nodiscard]] std::expected<ItemAccess, AccountErrorKind> share_with_person(
    const SpaceCallContext& context, const vault::ItemId& item_id, const vault::IdBytes& person_id,
    vault::ItemPermission level);

// The person behind a typed address, kept as a trusted contact (nothing is shared).
[[nodiscard]] std::expected<FoundContact, AccountErrorKind> share_by_email(
    const SpaceCallContext& context, std::string_view address);

// The removal of one grant, then the view after it (empty when the account left the item,
// which is then gone from this device).
[[nodiscard]] std::expected<ItemAccess, AccountErrorKind> revoke_item_share(
    const SpaceCallContext& context, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id);

// Leaving an item someone else asked the account to keep: the removal of `grant` (the account's
// own, or the group's or space's it holds the item through) as `revoke_item_share` does it.
[[nodiscard]] std::expected<ItemAccess, AccountErrorKind> leave_kept_item(
    const SpaceCallContext& context, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id);

// Giving a copy by address, and sending or cancelling an invitation again, in the same form:
// each look-up, grant PUT, invitation POST, resend or DELETE is a request step of its own, and
// what follows it (the rows settled, the view built) its trailing step, so that a 401
// "unauthorized" after a change the server took never sends that change again. A cancel takes
// the rows out once before its DELETE and puts them back only when the DELETE finally fails.
[[nodiscard]] std::expected<BackupCopyOutcome, AccountErrorKind> give_backup_copy(
    const SpaceCallContext& context, const vault::ItemId& item_id, std::string_view address,
    BackupPurpose purpose, vault::ItemPermission permission);
[[nodiscard]] std::expected<BackupCopyOutcome, AccountErrorKind> resend_backup_invitation(
    const SpaceCallContext& context, const VerifiedBackupInvitation& invitation);
[[nodiscard]] std::expected<void, AccountErrorKind> cancel_backup_invitation(
    const SpaceCallContext& context, const VerifiedBackupInvitation& invitation);

}  // namespace vorlamen::sync
