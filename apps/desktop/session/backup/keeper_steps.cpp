/*
 * Fills the `KeeperSteps` table with functions that carry out each keeper operation against the
 * account service and the vault. Most entries only pack their arguments into a `KeepersChange` or
 * a `KeepersContext` and pass on the call's result. Changes to who has access go through
 * `change_access`. Two entries do more: removing a keeper can be followed by a new recovery code,
 * and making a new code first turns the password into a proof. Failures come back as the error
 * value of the result.
 */
#include "session/backup/keeper_steps.h"

#include <utility>
#include <vector>

#include "account/keepers/keeper_calls.h"
#include "account/keepers/keepers_steps.h"
#include "account/keepers/keeping_answers.h"
#include "account/keepers/new_recovery_code.h"
#include "platform/log.h"
#include "sync/account/account_operations.h"

namespace vorlamen::backup {
namespace {

namespace keepers = account::keepers;
using Access = sync::ItemAccess;
using Vault = std::shared_ptr<sync::SharedVault>;

// The shared path for adding, removing, leaving and circle changes; `kind` selects which one, and
// the other fields supply what it needs.
StepResult<Access> change_access(sync::AccountService& service, const Vault& vault,
                                 keepers::KeepersChange change) {
    return keepers::give_keepers_access_call(keepers::KeepersContext{service, vault},
                                             std::move(change));
}

// Works in up to three stages: prove the password, remove the person, make the new code. Without a
// password only the removal runs. On success the result is the access after the removal, not
// anything about the new code.
StepResult<Access> remove_keeper_with_code(sync::AccountService& service, const Vault& vault,
                                           const vault::ItemId& item, const vault::IdBytes& person,
                                           std::optional<vault::SecretString> password,
                                           bool portuguese) {
    // The password is checked before anything is revoked.
    sync::SharedProof proof;
    // Without a password `proof` stays empty, and the later tests of `proof` use that to tell that
    // no new code is wanted.
    if (password) {
        auto checked = sync::unlock_account_keys(service, *vault, std::move(*password));
        if (!checked) {
            return std::unexpected(std::move(checked.error()));
        }
        proof = std::move(*checked);
    }
    auto removed = change_access(service, vault,
                                 {.kind = keepers::KeepersChangeKind::RemovePerson,
                                  .item = item,
                                  .email = {},
                                  .grantee_type = sync::GranteeType::User,
                                  .grantee_id = person});
    if (!removed) {
        // `code` points into the error held by `removed`, so it has to be read before `removed` is
        // assigned again below.
        const std::string* code = removed.error().server_code();
        // A grant already gone still gets its new code: the current access stands in.
        if (code == nullptr || *code != "not_found" || !proof) {
            return removed;
        }
        // Reading the access again replaces the error with a value, so the caller gets the same
        // kind of result as after a fresh removal. This makes a repeat work: if the first try
        // removed the person but failed on the code, the second gets "not_found" here and goes on
        // to the code.
        removed = keepers::keepers_call(keepers::KeepersContext{service, vault}, item);
        if (!removed) {
            return removed;
        }
    }
    if (!proof) {
        return removed;
    }
    // The call takes the opposite of `portuguese`: true is passed on as false.
    auto made = keepers::new_recovery_code_call(service, vault, proof, !portuguese);
    if (made) {
        return removed;
    }
    // This error is passed on unchanged, so the caller can tell it from the general failure below.
    const std::string* code = made.error().server_code();
    if (code != nullptr && *code == keepers::code_unconfirmed) {
        return std::unexpected(std::move(made.error()));
    }
    // By now the person no longer has access, so the original error alone would suggest that
    // nothing happened. It goes to the log, and the caller gets a code that says the removal
    // stands. Errors without a server code end up here too.
    platform::log_failure("the person was removed but the code stayed", made.error().debug());
    return std::unexpected(sync::AccountErrorKind::Server{"removed_without_code"});
}

}  // namespace

KeeperSteps account_keeper_steps() {
    KeeperSteps steps;
    steps.read_keepers = [](sync::AccountService& service, const Vault& vault,
                            const vault::ItemId& item) {
        return keepers::keepers_call(keepers::KeepersContext{service, vault}, item);
    };
    steps.share_with_invited = [](sync::AccountService& service, const Vault& vault,
                                  const sync::VerifiedBackupInvitation& invitation) {
        return keepers::invite_keepers_call(keepers::KeepersContext{service, vault}, invitation);
    };
    steps.give_keeper_copy = [](sync::AccountService& service, const Vault& vault,
                                const vault::ItemId& item, const std::string& email,
                                std::optional<vault::ItemPermission> level) {
        return keepers::keepers_grant_call(keepers::KeepersContext{service, vault}, item, email,
                                           level);
    };
    steps.new_recovery_code = [](sync::AccountService& service, const Vault& vault,
                                 vault::SecretString password,
                                 bool portuguese) -> StepResult<void> {
        // A password that fails the check ends the step here, before a new code is requested.
        auto proof = sync::unlock_account_keys(service, *vault, std::move(password));
        if (!proof) {
            return std::unexpected(std::move(proof.error()));
        }
        return keepers::new_recovery_code_call(service, vault, *proof, !portuguese);
    };
    steps.remove_keeper_with_code = remove_keeper_with_code;
    steps.leave_item = [](sync::AccountService& service, const Vault& vault,
                          const vault::ItemId& item) -> StepResult<Access> {
        vault::IdBytes own{};
        {
            // The inner block releases the guard before the call below, which is handed the same
            // vault. Only the id is copied out, so nothing refers to the store after that.
            auto guard = vault->lock();
            if (!guard) {
                return std::unexpected(sync::AccountErrorKind::Internal{});
            }
            own = guard->store().account().id;
        }
        // Leaving is a change whose grantee is the account itself, hence the id read above.
        return change_access(service, vault,
                             {.kind = keepers::KeepersChangeKind::Leave,
                              .item = item,
                              .email = {},
                              .grantee_type = sync::GranteeType::User,
                              .grantee_id = own});
    };
    steps.resend_invitation = [](sync::AccountService& service, const Vault& vault,
                                 const sync::VerifiedBackupInvitation& invitation) {
        return keepers::resend_invitation_call(keepers::KeepersContext{service, vault}, invitation);
    };
    steps.cancel_invitation = [](sync::AccountService& service, const Vault& vault,
                                 const sync::VerifiedBackupInvitation& invitation) {
        return keepers::cancel_invitation_call(keepers::KeepersContext{service, vault}, invitation);
    };
    steps.accept_keeping = [](sync::AccountService& service, std::span<const vault::IdBytes> ids) {
        // The span only borrows the ids, so the call is given its own copy.
        return keepers::accept_keeping_call(service, std::vector(ids.begin(), ids.end()));
    };
    steps.decline_keeping = [](sync::AccountService& service, std::span<const vault::IdBytes> ids) {
        return keepers::decline_keeping_call(service, std::vector(ids.begin(), ids.end()));
    };
    steps.add_keeper_by_email = [](sync::AccountService& service, const Vault& vault,
                                   const vault::ItemId& item, const std::string& email,
                                   vault::ItemPermission level) {
        // No grantee is named because the person is known only by address; those fields keep their
        // defaults.
        return change_access(service, vault,
                             {.kind = keepers::KeepersChangeKind::AddByEmail,
                              .item = item,
                              .email = email,
                              .level = level});
    };
    steps.remove_keeper = [](sync::AccountService& service, const Vault& vault,
                             const vault::ItemId& item, sync::GranteeType type,
                             const vault::IdBytes& id) {
        // Unlike the removal with a code, which is always for a user, this one passes on the
        // grantee type it is given, and it never touches the recovery code.
        return change_access(service, vault,
                             {.kind = keepers::KeepersChangeKind::RemovePerson,
                              .item = item,
                              .email = {},
                              .grantee_type = type,
                              .grantee_id = id});
    };
    steps.share_with_circle = [](sync::AccountService& service, const Vault& vault,
                                 const vault::ItemId& item, sync::GranteeType type,
                                 const vault::IdBytes& id, vault::ItemPermission level) {
        // Here the grantee is given by type and id, so the address stays empty, and `level` sets
        // what it may do.
        return change_access(service, vault,
                             {.kind = keepers::KeepersChangeKind::ShareCircle,
                              .item = item,
                              .email = {},
                              .grantee_type = type,
                              .grantee_id = id,
                              .level = level});
    };
    steps.revoke_circle_access = [](sync::AccountService& service, const Vault& vault,
                                    const vault::ItemId& item, sync::GranteeType type,
                                    const vault::IdBytes& id) {
        // Takes the same type and id as the sharing step above; no level is given, since access is
        // being withdrawn.
        return change_access(service, vault,
                             {.kind = keepers::KeepersChangeKind::RevokeCircle,
                              .item = item,
                              .email = {},
                              .grantee_type = type,
                              .grantee_id = id});
    };
    return steps;
}

}  // namespace vorlamen::backup
