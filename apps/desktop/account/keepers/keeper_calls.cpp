/*
 * Runs the keeper actions on backup copies: reading access, granting, inviting, resending,
 * cancelling, and confirming who a keeper is. The `_call` functions first check that a vault is
 * present, then use the account's session. Sharing with an invitee takes the stored invitation
 * rows out under the vault's lock, shares at the level they ask for, and puts them back if sharing
 * fails. For the account's own recovery code it also waits until the keeper's identity is
 * confirmed, which `keeper_safety_code` and `confirm_keeper_identity` serve.
 */
#include "account/keepers/keeper_calls.h"

#include <algorithm>
#include <array>
#include <utility>

#include "account/keepers/account_code_items.h"
#include "account/keepers/keepers_steps.h"
#include "sync/records/identities.h"
#include "sync/records/invitations.h"
#include "sync/records/people.h"
#include "sync/sharing/share_calls.h"
#include "sync/spaces/space_calls.h"
#include "vault/crypto/safety_code.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::account::keepers {
namespace {

sync::SpaceCallContext sharing_context(const KeepersContext& context) {
    return sync::SpaceCallContext{context.service, context.vault, nullptr};
}

// Each `_call` function runs this first, since several of them dereference `context.vault`
// straight afterwards. An absent vault becomes `Internal` with no request sent.
std::expected<void, sync::AccountErrorKind> need_vault(const KeepersContext& context) {
    if (!context.vault) {
        return std::unexpected(sync::AccountErrorKind::Internal{});
    }
    return {};
}

// Gives a refusal decided on this device the same shape as a 409 answer from the server, so
// callers handle both through one error type.
sync::ClientError refused(std::string_view code) {
    return sync::ClientError::Api{409, std::string(code)};
}

// True when the item is the account's own recovery-code item, whose keepers must be confirmed.
std::expected<bool, vault::VaultError> needs_confirmed_keeper(vault::VaultStore& store,
                                                              const vault::ItemId& item_id) {
    auto item = vault::read_item(store, item_id);
    if (!item) {
        // An item that is gone has no recovery code to protect, so it asks for no confirmation
        // instead of failing the call.
        if (item.error().kind() == vault::VaultErrorKind::ItemNotFound) {
            return false;
        }
        return std::unexpected(std::move(item.error()));
    }
    auto entry = classify_account_item(store, *item);
    if (!entry) {
        return std::unexpected(std::move(entry.error()));
    }
    return entry->has_value() && (*entry)->own && (*entry)->kind == CodeKind::RecoveryCode;
}

// The invitation rows of the item and address taken out, unless the invitee must first be
// confirmed and is not; all under one hold of the vault's lock.
std::expected<std::optional<std::vector<vault::BackupInvitationRow>>, sync::ClientError>
take_rows_of_confirmed(sync::SharedVault& vault, const sync::VerifiedBackupInvitation& invitation) {
    // The guard is local, so the hold ends when this function returns. `share_with_invited` can
    // then pass the vault itself to the network step without holding the lock across it.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    auto status = sync::remember_person_identity(store, *invitation.person);
    if (!status) {
        return std::unexpected(sync::ClientError(std::move(status.error())));
    }
    // Stops before the rows are touched: an identity whose keys changed must not receive a share,
    // and the invitation stays stored.
    if (*status == sync::IdentityStatus::Changed) {
        return std::unexpected(sync::ClientError::KeysChanged{invitation.person->id});
    }
    auto needs = needs_confirmed_keeper(store, vault::ItemId(invitation.item));
    if (!needs) {
        return std::unexpected(sync::ClientError(std::move(needs.error())));
    }
    if (*needs) {
        auto confirmed = keeper_identity_confirmed(store, invitation);
        if (!confirmed) {
            return std::unexpected(sync::ClientError(std::move(confirmed.error())));
        }
        // Nothing here means "wait for confirmation" and leaves the rows in place. It differs from
        // an empty list, which means that no invitation was stored for this item and address.
        if (!*confirmed) {
            return std::nullopt;
        }
    }
    // Opened only after the identity checks, so the ways out above change no invitation row.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(sync::ClientError(std::move(transaction.error())));
    }
    auto rows =
        vault::delete_backup_invitation(store, vault::ItemId(invitation.item), invitation.email);
    if (!rows) {
        return std::unexpected(sync::ClientError(std::move(rows.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(sync::ClientError(std::move(committed.error())));
    }
    return std::optional(std::move(*rows));
}

}  // namespace

sync::AccountErrorKind not_invited_error() {
    return sync::AccountErrorKind::Server{std::string(not_invited)};
}

std::expected<sync::ItemAccess, sync::AccountErrorKind> keepers_call(const KeepersContext& context,
                                                                     const vault::ItemId& item_id) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    return sync::read_item_access(sharing_context(context), item_id);
}

// The item is pushed first through `ensure_server_row`, and a failure there ends the call before
// `give_backup_copy` is asked to share it. Without a `level` the copy is granted with `View`.
std::expected<sync::BackupCopyOutcome, sync::AccountErrorKind> keepers_grant_call(
    const KeepersContext& context, const vault::ItemId& item_id, std::string email,
    std::optional<vault::ItemPermission> level) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    auto pushed = sync::authorized(
        context.service, [&](sync::ApiClient client, const sync::ServerSession& session) {
            return ensure_server_row(client, session, *context.vault, item_id);
        });
    if (!pushed) {
        return std::unexpected(std::move(pushed.error()));
    }
    return sync::give_backup_copy(sharing_context(context), item_id, email,
                                  sync::BackupPurpose::Share,
                                  level.value_or(vault::ItemPermission::View));
}

// The result has three outcomes: a share, nothing while the keeper's identity still awaits
// confirmation, or an error. Rows are removed before the share and restored after a failed one, so
// a failed attempt can be tried again from the same invitation.
std::expected<std::optional<sync::BackupCopyOutcome>, sync::ClientError> share_with_invited(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const sync::VerifiedBackupInvitation& invitation) {
    if (!invitation.person) {
        return std::unexpected(refused(not_joined));
    }
    // Either flag is enough to go on; the refusal needs both to be false.
    if (!invitation.agreed && !invitation.share) {
        return std::unexpected(refused(not_agreed));
    }
    auto taken = take_rows_of_confirmed(vault, invitation);
    if (!taken) {
        return std::unexpected(std::move(taken.error()));
    }
    if (!*taken) {
        return std::nullopt;
    }
    const std::vector<vault::BackupInvitationRow>& rows = **taken;
    if (rows.empty()) {
        return std::unexpected(refused(not_invited));
    }
    // Several rows can match one item and address, and a single share must cover them all. This
    // relies on `ItemPermission` values growing with the rights they give: rows of `View` and a
    // higher level yield the higher one, and rows of `View` alone yield `View`.
    vault::ItemPermission level = vault::ItemPermission::View;
    for (const vault::BackupInvitationRow& row : rows) {
        level = std::max(level, row.permission);
    }
    auto shared =
        sync::share_with_person(vault, client, session.token.view(), vault::ItemId(invitation.item),
                                invitation.person->id, level);
    if (!shared) {
        // Without this the invitation would be lost along with the failed share. If restoring
        // fails too, that error is returned in place of the sharing error, as it is the one that
        // leaves the invitation missing.
        if (auto restored = sync::restore_backup_invitation_rows(vault, rows); !restored) {
            return std::unexpected(std::move(restored.error()));
        }
        return std::unexpected(std::move(shared.error()));
    }
    return std::optional(
        sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{std::move(*shared)}});
}

std::expected<std::optional<sync::BackupCopyOutcome>, sync::AccountErrorKind> invite_keepers_call(
    const KeepersContext& context, sync::VerifiedBackupInvitation invitation) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // The callback borrows `invitation` by reference; the parameter is taken by value, so it lives
    // in this frame for as long as `authorized` runs.
    return sync::authorized(
        context.service, [&](sync::ApiClient client, const sync::ServerSession& session) {
            return share_with_invited(client, session, *context.vault, invitation);
        });
}

// Picks out server codes for which trying again is treated as pointless. An error that carries no
// server code gives a null pointer and is never permanent here.
bool ends_sharing(const sync::AccountErrorKind& error) noexcept {
    static constexpr std::array<std::string_view, 7> permanent{
        "not_found",    "forbidden",    "not_joined",     "not_invited",
        "item_trashed", "keys_changed", "invalid_grantee"};
    const std::string* code = error.server_code();
    return code != nullptr &&
           std::find(permanent.begin(), permanent.end(), *code) != permanent.end();
}

// Updates the caller's counter and says whether to try again. Being offline says nothing about the
// share, so it leaves the counter alone. With `share_failures_allowed` at N, failures 1 to N are
// `Counted` and number N + 1 is `GivenUp`; a permanent code gives up on the first one, though it
// is counted too.
ShareFailure count_share_failure(std::uint8_t& failures,
                                 const sync::AccountErrorKind& error) noexcept {
    if (error.is<sync::AccountErrorKind::Offline>()) {
        return ShareFailure::NotCounted;
    }
    // Holds the counter at 255. One more increment would wrap it to 0 and make a long-failing
    // share look new.
    if (failures < 255) {
        ++failures;
    }
    if (ends_sharing(error) || failures > share_failures_allowed) {
        return ShareFailure::GivenUp;
    }
    return ShareFailure::Counted;
}

// Confirmation belongs to a pair of keys, not to a person's id. The `verified` flag counts only
// while the contact is not marked changed and both stored public keys equal those in the
// invitation, so a check made against other keys does not carry over. A person with no contact row
// is unconfirmed.
std::expected<bool, vault::VaultError> keeper_identity_confirmed(
    vault::VaultStore& store, const sync::VerifiedBackupInvitation& invitation) {
    if (!invitation.person) {
        return false;
    }
    auto contact = vault::read_contact(store, invitation.person->id);
    if (!contact) {
        return std::unexpected(std::move(contact.error()));
    }
    const std::optional<vault::ContactRow>& row = *contact;
    return row && row->verified && !row->changed &&
           row->encryption_public_key == invitation.person->encryption_public_key &&
           row->signing_public_key == invitation.person->signing_public_key;
}

// Nothing is returned both when nobody has joined yet and when the identity is already confirmed:
// in neither case is there a code to compare. Otherwise the code is built from the ids and both
// public keys of the two accounts, using the keys from the invitation.
std::expected<std::optional<std::string>, vault::VaultError> keeper_safety_code(
    vault::VaultStore& store, const sync::VerifiedBackupInvitation& invitation) {
    if (!invitation.person) {
        return std::nullopt;
    }
    auto confirmed = keeper_identity_confirmed(store, invitation);
    if (!confirmed) {
        return std::unexpected(std::move(confirmed.error()));
    }
    if (*confirmed) {
        return std::nullopt;
    }
    const vault::AccountRow& own = store.account();
    const sync::VerifiedPerson& person = *invitation.person;
    return std::optional(vault::safety_code(
        vault::SafetyCodeParty{own.id, own.encryption_public_key, own.signing_public_key},
        vault::SafetyCodeParty{person.id, person.encryption_public_key,
                               person.signing_public_key}));
}

std::expected<void, sync::AccountErrorKind> confirm_keeper_identity(
    vault::VaultStore& store, const sync::VerifiedBackupInvitation& invitation) {
    if (!invitation.person) {
        return std::unexpected(sync::AccountErrorKind::Server{std::string(not_joined)});
    }
    // Comes before the contact is read, so that the row marked verified below is one already
    // checked against the invitation's identity.
    auto status = sync::remember_person_identity(store, *invitation.person);
    if (!status) {
        return std::unexpected(sync::vault_error_kind(status.error()));
    }
    // Confirming must not double as accepting new keys, so a changed identity is refused with the
    // stored `verified` flag untouched.
    if (*status == sync::IdentityStatus::Changed) {
        return std::unexpected(sync::AccountErrorKind::Server{"keys_changed"});
    }
    auto contact = vault::read_contact(store, invitation.person->id);
    if (!contact) {
        return std::unexpected(sync::vault_error_kind(contact.error()));
    }
    if (!*contact) {
        // The account itself, which nobody keeps a copy for.
        return std::unexpected(sync::AccountErrorKind::Server{"invalid_grantee"});
    }
    vault::ContactRow row = std::move(**contact);
    // Confirming twice is harmless: the second call succeeds without writing the row or queueing
    // another change.
    if (row.verified) {
        return {};
    }
    row.verified = true;
    // The flag and its queued change share one transaction. Committed apart, a failure between
    // them could leave a confirmation on this device that is never queued for sending.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(sync::vault_error_kind(transaction.error()));
    }
    if (auto written = vault::upsert_contact(store, row); !written) {
        return std::unexpected(sync::vault_error_kind(written.error()));
    }
    // Queued for the "contacts" record as a whole; the change does not name the person who was
    // confirmed.
    if (auto queued =
            vault::queue_pending_change(store.conn(), vault::PendingChange::for_record("contacts"));
        !queued) {
        return std::unexpected(sync::vault_error_kind(queued.error()));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(sync::vault_error_kind(committed.error()));
    }
    return {};
}

std::expected<sync::BackupCopyOutcome, sync::AccountErrorKind> resend_invitation_call(
    const KeepersContext& context, sync::VerifiedBackupInvitation invitation) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    return sync::resend_backup_invitation(sharing_context(context), invitation);
}

std::expected<void, sync::AccountErrorKind> cancel_invitation_call(
    const KeepersContext& context, sync::VerifiedBackupInvitation invitation) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    return sync::cancel_backup_invitation(sharing_context(context), invitation);
}

// Goes through `authorized` itself because `list_invitations` takes a client and session, whereas
// the resend and cancel steps above are handed a sharing context.
std::expected<std::vector<sync::SpaceInvitation>, sync::AccountErrorKind> list_invitations_call(
    const KeepersContext& context) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    return sync::authorized(context.service,
                            [&](sync::ApiClient client, const sync::ServerSession& session) {
                                return sync::list_invitations(client, session, *context.vault);
                            });
}

}  // namespace vorlamen::account::keepers
