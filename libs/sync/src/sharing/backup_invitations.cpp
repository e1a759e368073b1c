/*
 * Gives another person a copy of an item, either by sharing with their account or by a signed
 * invitation to their email address. A sent invitation is backed by a local row that is committed
 * before the request leaves, and the server's answer is later believed only if it verifies against
 * those rows and the account's own signing key. Sending, keeping, resending and cancelling are
 * separate steps, so the vault lock is never held during a request. Server refusals, recognised by
 * status and code through is_api, steer the flow between sharing and inviting; other errors end
 * it.
 */
#include "sync/sharing/backup_invitations.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sync/records/people.h"
#include "sync/spaces/everyone_group.h"
#include "vault/crypto/statements.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

// An empty code matches any code of that status: is_api(error, 404) accepts every 404, while
// is_api(error, 409, "account_exists") rejects a 409 with another code. Errors that are not an
// answer from the API, such as a lost connection, never match.
bool is_api(const ClientError& error, std::uint16_t status, std::string_view code = {}) {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && api->status == status && (code.empty() || api->code == code);
}

std::string invitation_path(const vault::ItemId& item_id, const vault::IdBytes& invitation_id) {
    return backup_invitations_path(item_id) + "/" + uuid_text(invitation_id);
}

// The answer believed against the local rows and the account's own key.
std::expected<VerifiedBackupInvitation, ClientError> believe(SharedVault::Guard& guard,
                                                             const BackupInvitationJson& answer) {
    // Takes the guard from the caller instead of locking, so the rows read here are those the
    // caller left under the same lock.
    auto rows = vault::list_backup_invitations(guard.store());
    if (!rows) {
        return std::unexpected(ClientError(std::move(rows.error())));
    }
    const vault::AccountRow& account = guard.store().account();
    auto verified =
        verify_backup_invitations(*rows, account.id, account.signing_public_key, answer);
    if (!verified) {
        // Whatever the reason for the mismatch, the caller sees a bad response; failures of the
        // store itself keep their own error above.
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*verified);
}

// Runs `work` on the store under the lock and commits only if it succeeds. Any value `work`
// returns is dropped, so a caller that needs it must carry it out through a capture. The mutex is
// not recursive: calling this while holding a guard of the same vault would deadlock.
std::expected<void, ClientError> in_transaction(SharedVault& vault, auto&& work) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    // Declared after the guard, so it is destroyed first and the transaction ends while the lock
    // is still held.
    auto transaction = guard->store().transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    if (auto done = work(guard->store()); !done) {
        return std::unexpected(ClientError(std::move(done.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return {};
}

// Shares with the account of `email` and drops that item's rows for it.
std::expected<BackupCopyOutcome, ClientError> share_now(SharedVault& vault, const ApiClient& client,
                                                        std::string_view token,
                                                        const vault::ItemId& item_id,
                                                        std::string_view email,
                                                        const vault::IdBytes& person_id,
                                                        vault::ItemPermission permission) {
    auto view = share_with_person(vault, client, token, item_id, person_id, permission);
    if (!view) {
        return std::unexpected(std::move(view.error()));
    }
    // Comes after the share has succeeded; if sharing fails, the rows for pending invitations are
    // still there.
    if (auto removed = in_transaction(vault,
                                      [&](vault::VaultStore& store) {
                                          return vault::delete_backup_invitation(store, item_id,
                                                                                 email);
                                      });
        !removed) {
        return std::unexpected(std::move(removed.error()));
    }
    return BackupCopyOutcome{BackupCopyOutcome::Shared{std::move(*view)}};
}

}  // namespace

// Signs an invitation, stores its row, then sends it. The result is not verified yet: it must go
// through keep_backup_invitation, which needs the row written here.
std::expected<SentBackupInvitation, ClientError> send_backup_keeper_invitation(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, std::string_view email, BackupPurpose purpose,
    vault::ItemPermission permission, platform::RandomSource& random) {
    auto id = new_random_id(random);
    if (!id) {
        return std::unexpected(ClientError(std::move(id.error())));
    }
    // The permission is recorded only in this row; the request body further down is built without
    // it.
    const vault::BackupInvitationRow row{*id, item_id, std::string(email), permission};
    vault::Signature signature{};
    {
        // This block ends before the request goes out. That frees the vault for other threads
        // during the network call, and lets the cleanup below take the lock again.
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        vault::VaultStore& store = guard->store();
        auto unlocked = store.unlocked();
        if (!unlocked) {
            return std::unexpected(ClientError(std::move(unlocked.error())));
        }
        auto server_row = vault::read_server_item(store, item_id);
        if (!server_row) {
            return std::unexpected(ClientError(std::move(server_row.error())));
        }
        // The read worked but found no row, so the server does not know the item yet. The error is
        // made locally in the shape of a server refusal, and since its code is not
        // "account_exists", give_backup_copy hands it straight to its caller.
        if (!*server_row) {
            return std::unexpected(ClientError::Api{409, "not_synced"});
        }
        // The signature binds the id, item, address and inviting account. The row and the request
        // must carry these same values, or the answer will not verify later.
        signature = vault::sign_statement(
            (*unlocked)->keyset().signing_key,
            vault::backup_invitation_transcript(*id, item_id, email, store.account().id));
        auto transaction = store.transaction();
        if (!transaction) {
            return std::unexpected(ClientError(std::move(transaction.error())));
        }
        if (auto saved = vault::save_backup_invitation(store, std::span(&row, 1)); !saved) {
            return std::unexpected(ClientError(std::move(saved.error())));
        }
        // Committed before sending, so that if the reply is lost after the server took the
        // invitation, the row to check it against already exists.
        if (auto committed = transaction->commit(); !committed) {
            return std::unexpected(ClientError(std::move(committed.error())));
        }
    }
    auto answer =
        send_backup_invitation(client, token, Method::Post, backup_invitations_path(item_id),
                               backup_invitation_body(*id, email, signature, purpose));
    if (!answer && is_api(answer.error(), 409, "invitation_exists")) {
        // Our own earlier sending of this id may have been taken with its answer lost: the
        // server then gives the invitation to its inviter, and `keep_backup_invitation` believes
        // it only when it is the one signed here. Another refusal keeps the first one.
        auto again = send_backup_invitation(
            client, token, Method::Post, backup_invitation_resend_path(item_id, *id), std::nullopt);
        // The second result replaces the first if it is a success or a failure without an answer.
        // For example, a timeout here turns the 409 into an unknown outcome and the row stays; a
        // 404 here leaves the first 409 in place, and the row is removed below.
        if (again || !again.error().is<ClientError::Api>()) {
            answer = std::move(again);
        }
    }
    if (!answer) {
        // Without an answer from the server the invitation may exist there after all, so in that
        // case the row is kept.
        if (answer.error().is<ClientError::Api>()) {
            // Refused: the invitation does not exist anywhere, so neither may its row.
            auto cleaned = in_transaction(
                vault, [&](vault::VaultStore& store) -> std::expected<void, vault::VaultError> {
                    // Deletes by item and address, which also takes rows of earlier invitations to
                    // the same person. They are filtered and saved back in the same transaction,
                    // so only the row of this attempt disappears.
                    auto taken = vault::delete_backup_invitation(store, item_id, email);
                    if (!taken) {
                        return std::unexpected(std::move(taken.error()));
                    }
                    std::erase_if(*taken, [&](const vault::BackupInvitationRow& other) {
                        return other.id == row.id;
                    });
                    return vault::save_backup_invitation(store, *taken);
                });
            if (!cleaned) {
                // A failed cleanup is reported in place of the refusal, as the local rows are then
                // not in the state the refusal calls for.
                return std::unexpected(std::move(cleaned.error()));
            }
        }
        return std::unexpected(std::move(answer.error()));
    }
    return SentBackupInvitation{*id, item_id, std::string(email), std::move(*answer)};
}

// Second half of an invitation: clears the older rows for the same item and address, then checks
// the answer. One guard covers both, so no other thread can change the rows in between.
std::expected<VerifiedBackupInvitation, ClientError> keep_backup_invitation(
    SharedVault& vault, const SentBackupInvitation& sent) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    {
        auto transaction = guard->store().transaction();
        if (!transaction) {
            return std::unexpected(ClientError(std::move(transaction.error())));
        }
        // Passing sent.id sets the new invitation apart from the older ones; its row has to
        // survive, since the check below looks for it.
        if (auto older =
                vault::delete_backup_invitation(guard->store(), sent.item, sent.email, sent.id);
            !older) {
            return std::unexpected(ClientError(std::move(older.error())));
        }
        // Committed before the answer is checked, so the older rows are gone even when the answer
        // turns out not to verify.
        if (auto committed = transaction->commit(); !committed) {
            return std::unexpected(ClientError(std::move(committed.error())));
        }
    }
    return believe(*guard, sent.answer);
}

// For answers with no row handling of their own, such as a resend: it takes the lock and checks
// against the rows as they stand.
std::expected<VerifiedBackupInvitation, ClientError> believe_backup_invitation(
    SharedVault& vault, const BackupInvitationJson& answer) {
    auto guard = vault.lock();
    if (!guard) {
        // A copy: GCC 12 at -O2 takes the moved error for uninitialised here.
        return std::unexpected(guard.error());
    }
    return believe(*guard, answer);
}

std::expected<VerifiedBackupInvitation, ClientError> invite_backup_keeper(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, std::string_view email, BackupPurpose purpose,
    vault::ItemPermission permission, platform::RandomSource& random) {
    auto sent = send_backup_keeper_invitation(vault, client, token, item_id, email, purpose,
                                              permission, random);
    if (!sent) {
        return std::unexpected(ClientError(std::move(sent.error())));
    }
    return keep_backup_invitation(vault, *sent);
}

// Chooses between inviting and sharing. For Backup it always tries an invitation, and falls back
// to the current access view if the item is already shared. For Share it prefers a direct share
// and invites only when no account is found.
std::expected<BackupCopyOutcome, ClientError> give_backup_copy(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, std::string_view address, BackupPurpose purpose,
    vault::ItemPermission permission, platform::RandomSource& random) {
    // Normalised once here, because the address is then used for the lookup, the signature, the
    // request and the rows, which must all agree on its spelling.
    const std::string email = normalize_email(address);
    if (purpose == BackupPurpose::Backup) {
        auto found = share_by_email(vault, client, token, email);
        // A found account and a 404 both lead on to the invitation; the lookup ends the call only
        // on another error.
        if (!found && !is_api(found.error(), 404)) {
            return std::unexpected(std::move(found.error()));
        }
        auto invited =
            invite_backup_keeper(vault, client, token, item_id, email, purpose, permission, random);
        // The person already has the item, so the goal is met and the outcome is Shared, with the
        // access read afresh.
        if (!invited && is_api(invited.error(), 409, "already_shared")) {
            auto view = read_item_access(vault, client, token, item_id);
            if (!view) {
                return std::unexpected(std::move(view.error()));
            }
            return BackupCopyOutcome{BackupCopyOutcome::Shared{std::move(*view)}};
        }
        if (!invited) {
            return std::unexpected(std::move(invited.error()));
        }
        return BackupCopyOutcome{BackupCopyOutcome::Invited{std::move(*invited)}};
    }
    // Two rounds cover an account created between lookup and invitation. Round 0 gets a 404, then
    // the invitation is refused with "account_exists"; round 1 finds the account and shares
    // directly. If the second round ends the same way, the loop stops and that refusal is
    // returned.
    for (int round = 0; round < 2; ++round) {
        auto found = share_by_email(vault, client, token, email);
        if (found) {
            return share_now(vault, client, token, item_id, email, found->contact.id, permission);
        }
        if (!is_api(found.error(), 404)) {
            return std::unexpected(std::move(found.error()));
        }
        auto invited =
            invite_backup_keeper(vault, client, token, item_id, email, purpose, permission, random);
        if (invited) {
            return BackupCopyOutcome{BackupCopyOutcome::Invited{std::move(*invited)}};
        }
        if (!is_api(invited.error(), 409, "account_exists")) {
            return std::unexpected(std::move(invited.error()));
        }
    }
    return std::unexpected(ClientError::Api{409, "account_exists"});
}

// Has three outcomes: an answer still to be verified, an error, or an empty optional in a
// successful result, which means the address now has an account and the invitation can no longer
// be resent.
std::expected<std::optional<BackupInvitationJson>, ClientError> post_backup_invitation_again(
    const ApiClient& client, std::string_view token, const VerifiedBackupInvitation& invitation) {
    auto answer = send_backup_invitation(
        client, token, Method::Post,
        backup_invitation_resend_path(vault::ItemId(invitation.item), invitation.id), std::nullopt);
    if (!answer) {
        if (is_api(answer.error(), 409, "account_exists")) {
            return std::nullopt;
        }
        return std::unexpected(std::move(answer.error()));
    }
    return std::move(*answer);
}

std::expected<BackupCopyOutcome, ClientError> resend_backup_invitation(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const VerifiedBackupInvitation& invitation) {
    auto answer = post_backup_invitation_again(client, token, invitation);
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    // The outer value is present but the inner optional is empty, so the copy is given anew with
    // the address, purpose and permission of the old invitation.
    if (!*answer) {
        return give_backup_copy(
            vault, client, token, vault::ItemId(invitation.item), invitation.email,
            invitation.share ? BackupPurpose::Share : BackupPurpose::Backup, invitation.permission);
    }
    auto verified = believe_backup_invitation(vault, **answer);
    if (!verified) {
        return std::unexpected(std::move(verified.error()));
    }
    return BackupCopyOutcome{BackupCopyOutcome::Invited{std::move(*verified)}};
}

// Removes every row for the invitation's item and address, not just the one with its id, and
// returns them so that they can be restored.
std::expected<std::vector<vault::BackupInvitationRow>, ClientError> take_backup_invitation_rows(
    SharedVault& vault, const VerifiedBackupInvitation& invitation) {
    std::vector<vault::BackupInvitationRow> removed;
    if (auto taken =
            in_transaction(vault,
                           [&](vault::VaultStore& store) -> std::expected<void, vault::VaultError> {
                               auto rows = vault::delete_backup_invitation(
                                   store, vault::ItemId(invitation.item), invitation.email);
                               if (!rows) {
                                   return std::unexpected(std::move(rows.error()));
                               }
                               // Moved out through the capture because in_transaction drops the
                               // lambda's value. If the commit then fails, the error is returned
                               // and this vector is discarded.
                               removed = std::move(*rows);
                               return {};
                           });
        !taken) {
        return std::unexpected(std::move(taken.error()));
    }
    return removed;
}

std::expected<void, ClientError> delete_backup_invitation_request(
    const ApiClient& client, std::string_view token, const VerifiedBackupInvitation& invitation) {
    auto request = client.authorized_request(
        Method::Delete, invitation_path(vault::ItemId(invitation.item), invitation.id), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto sent = send_for_nothing(client, std::move(*request));
    // A 404 counts as done, since the invitation is gone either way. This makes cancelling
    // repeatable: if the first delete was carried out but its reply lost, the second attempt meets
    // a 404 and succeeds.
    if (sent || is_api(sent.error(), 404)) {
        return {};
    }
    return std::unexpected(std::move(sent.error()));
}

std::expected<void, ClientError> restore_backup_invitation_rows(
    SharedVault& vault, std::span<const vault::BackupInvitationRow> rows) {
    return in_transaction(vault, [&](vault::VaultStore& store) {
        return vault::save_backup_invitation(store, rows);
    });
}

// Takes the rows out first, then asks the server, and puts them back if that fails. The lock is
// released between the steps, so each one is its own transaction.
std::expected<void, ClientError> cancel_backup_invitation(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const VerifiedBackupInvitation& invitation) {
    auto removed = take_backup_invitation_rows(vault, invitation);
    if (!removed) {
        return std::unexpected(std::move(removed.error()));
    }
    auto sent = delete_backup_invitation_request(client, token, invitation);
    if (sent) {
        return {};
    }
    // When the rows cannot be put back, that error is returned instead of the request's; otherwise
    // the caller learns why the request failed and can cancel again.
    if (auto restored = restore_backup_invitation_rows(vault, *removed); !restored) {
        return std::unexpected(std::move(restored.error()));
    }
    return std::unexpected(std::move(sent.error()));
}

}  // namespace vorlamen::sync
