#pragma once

// The server steps behind the backup operations, as the main thread's tasks call them: each runs
// on the account service's run time, inside `authorized` (a fresh session, one rerun after 401
// "unauthorized"), holds the vault's lock only around its local work, and answers an account
// error. Start-up installs the account layer's steps as the `KeeperSteps` global; a test may
// install others.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/records/item_access.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/backup_invitations.h"
#include "sync/sharing/item_sharing.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::backup {

template <class T>
using StepResult = std::expected<T, sync::AccountErrorKind>;

struct KeeperSteps {
    using Service = sync::AccountService;
    using Vault = std::shared_ptr<sync::SharedVault>;
    using Outcome = sync::BackupCopyOutcome;
    using Access = sync::ItemAccess;

    // Who has access to an item.
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&)> read_keepers;
    // Shares an item with the invitee of one invitation and retires the invitation; nothing
    // (neither a failure nor a share) while the invitee of the recovery code is not confirmed.
    std::function<StepResult<std::optional<Outcome>>(Service&, const Vault&,
                                                     const sync::VerifiedBackupInvitation&)>
        share_with_invited;
    // Gives the person at an address a copy of an item: a share when the address has an
    // account, else an invitation; a sync round first when the item has no server row.
    std::function<StepResult<Outcome>(Service&, const Vault&, const vault::ItemId&,
                                      const std::string&, std::optional<vault::ItemPermission>)>
        give_keeper_copy;
    // A new recovery code: the password checked, then the code made and registered, the items
    // and this device's secrets rewritten. `portuguese`: the texts of rewritten items.
    std::function<StepResult<void>(Service&, const Vault&, vault::SecretString password,
                                   bool portuguese)>
        new_recovery_code;
    // A keeper's grant removed; with a password, checked before anything is revoked, a new
    // recovery code follows (a grant already gone reads the current access instead).
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&,
                                     const vault::IdBytes& person,
                                     std::optional<vault::SecretString> password, bool portuguese)>
        remove_keeper_with_code;
    // The account's own grant on an item shared with it removed.
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&)> leave_item;
    std::function<StepResult<Outcome>(Service&, const Vault&,
                                      const sync::VerifiedBackupInvitation&)>
        resend_invitation;
    std::function<StepResult<void>(Service&, const Vault&, const sync::VerifiedBackupInvitation&)>
        cancel_invitation;
    // The answers to keeping requests, one request per id in order; 404 counts as answered.
    std::function<StepResult<void>(Service&, std::span<const vault::IdBytes>)> accept_keeping;
    std::function<StepResult<void>(Service&, std::span<const vault::IdBytes>)> decline_keeping;
    // The share sheet's steps.
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&,
                                     const std::string&, vault::ItemPermission)>
        add_keeper_by_email;
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&,
                                     sync::GranteeType, const vault::IdBytes&)>
        remove_keeper;
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&,
                                     sync::GranteeType, const vault::IdBytes&,
                                     vault::ItemPermission)>
        share_with_circle;
    std::function<StepResult<Access>(Service&, const Vault&, const vault::ItemId&,
                                     sync::GranteeType, const vault::IdBytes&)>
        revoke_circle_access;
};

// The account layer's steps.
[[nodiscard]] KeeperSteps account_keeper_steps();

}  // namespace vorlamen::backup
