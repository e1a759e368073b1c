/*
 * Carries out one change to an item's access list on the server and turns the answer into the
 * item's view. `give_keepers_access_call` picks a step by the change's kind. The steps that grant
 * go through `ensure_server_row` first, since a grant needs the item's server copy, while the
 * steps that remove go straight to their request. The functions here pass the shared vault on
 * unlocked, and the one lock taken directly is in `has_server_row`.
 */
#include "account/keepers/keepers_steps.h"

#include <utility>

#include "sync/engine/sync_round.h"
#include "sync/sharing/share_calls.h"
#include "vault/store/server_rows.h"

namespace vorlamen::account::keepers {
namespace {

// Whether the item has a server copy, under one short hold of the vault's lock.
std::expected<bool, sync::ClientError> has_server_row(sync::SharedVault& vault,
                                                      const vault::ItemId& item_id) {
    // The guard ends with this function, so the lock is free again before the caller starts a sync
    // round. The round is handed the vault itself, not this guard.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto row = vault::read_server_item(guard->store(), item_id);
    if (!row) {
        return std::unexpected(sync::ClientError(std::move(row.error())));
    }
    // An empty row is a normal answer (false), kept apart from a failed read, which is an error.
    // Only the former leads to a sync round.
    return row->has_value();
}

}  // namespace

std::expected<void, sync::ClientError> ensure_server_row(const sync::ApiClient& client,
                                                         const sync::ServerSession& session,
                                                         sync::SharedVault& vault,
                                                         const vault::ItemId& item_id) {
    auto present = has_server_row(vault, item_id);
    if (!present) {
        return std::unexpected(std::move(present.error()));
    }
    if (*present) {
        return {};
    }
    // Success means that the round ended without an error, not that the item now has a server
    // copy: the row is not read again here.
    if (auto round = sync::engine_sync(vault, client, session); !round) {
        return std::unexpected(std::move(round.error()));
    }
    return {};
}

std::expected<sync::AccessListJson, sync::ClientError> add_keeper_by_email(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, std::string_view email, vault::ItemPermission level) {
    // This comes before the look-up, so when the round fails the person has not been looked up or
    // remembered either.
    if (auto pushed = ensure_server_row(client, session, vault, item_id); !pushed) {
        return std::unexpected(std::move(pushed.error()));
    }
    auto found = sync::share_by_email(vault, client, session.token.view(), email);
    if (!found) {
        return std::unexpected(std::move(found.error()));
    }
    // The grant names the person by the contact id the look-up gave, not by the typed address, so
    // it cannot be built before `share_by_email` has succeeded.
    return sync::put_item_grant(vault, client, session.token.view(), item_id,
                                sync::GranteeType::User, found->contact.id, level);
}

std::expected<sync::AccessListJson, sync::ClientError> share_with_circle(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, sync::GranteeType type, const vault::IdBytes& circle_id,
    vault::ItemPermission level) {
    if (auto pushed = ensure_server_row(client, session, vault, item_id); !pushed) {
        return std::unexpected(std::move(pushed.error()));
    }
    // The grant reads the server copy again under the lock: still none is 409 "not_synced",
    // with nothing sent.
    return sync::put_item_grant(vault, client, session.token.view(), item_id, type, circle_id,
                                level);
}

std::expected<sync::AccessListJson, sync::ClientError> revoke_circle_access(
    const sync::ApiClient& client, const sync::ServerSession& session, const vault::ItemId& item_id,
    sync::GranteeType type, const vault::IdBytes& circle_id) {
    auto answer = sync::revoke_item_access(client, session.token.view(), item_id, type, circle_id);
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    // The answer has two layers: the outer one fails when the request did, the inner one is empty
    // when the request succeeded but brought no list. The caller's trailing step needs a list for
    // this kind of change, so an empty one becomes an error here.
    if (!*answer) {
        return std::unexpected(sync::ClientError::InvalidResponse{});
    }
    return std::move(**answer);
}

std::expected<std::optional<sync::AccessListJson>, sync::ClientError> remove_keeper(
    const sync::ApiClient& client, const sync::ServerSession& session, const vault::ItemId& item_id,
    sync::GranteeType type, const vault::IdBytes& grantee_id) {
    // Unlike in `revoke_circle_access`, an empty answer is passed on as a success, because
    // `finish_item_revoke` accepts an answer without a list.
    return sync::delete_item_grant(client, session.token.view(), item_id, type, grantee_id);
}

std::expected<sync::ItemAccess, sync::AccountErrorKind> give_keepers_access_call(
    const KeepersContext& context, KeepersChange change) {
    // Checked before `authorized`, so a missing vault ends the call before any step runs.
    if (!context.vault) {
        return std::unexpected(sync::AccountErrorKind::Internal{});
    }
    sync::SharedVault& vault = *context.vault;
    // Decides how the trailing step reads the answer. `RevokeCircle` is not counted here although
    // it removes a grant: its step gives a list or fails, so its view is built like that of a
    // grant.
    const bool removal =
        change.kind == KeepersChangeKind::RemovePerson || change.kind == KeepersChangeKind::Leave;
    // Both lambdas hold `change` and `vault` by reference, which works because the call blocks
    // until they are done. A step can run twice after a 401, so nothing may be moved out of
    // `change` inside them.
    auto outcome = sync::authorized(
        context.service,
        [&](sync::ApiClient client, const sync::ServerSession& session)
            -> std::expected<std::optional<sync::AccessListJson>, sync::ClientError> {
            switch (change.kind) {
                case KeepersChangeKind::AddByEmail:
                    return add_keeper_by_email(client, session, vault, change.item, change.email,
                                               change.level);
                case KeepersChangeKind::ShareCircle:
                    return share_with_circle(client, session, vault, change.item,
                                             change.grantee_type, change.grantee_id, change.level);
                case KeepersChangeKind::RevokeCircle:
                    return revoke_circle_access(client, session, change.item, change.grantee_type,
                                                change.grantee_id);
                // Both kinds delete a single grant named by type and id, so they leave the switch
                // for the shared call below it.
                case KeepersChangeKind::RemovePerson:
                case KeepersChangeKind::Leave:
                    break;
            }
            return remove_keeper(client, session, change.item, change.grantee_type,
                                 change.grantee_id);
        },
        [&](sync::ApiClient client, const sync::ServerSession& session,
            const std::optional<sync::AccessListJson>& answer)
            -> std::expected<sync::ItemAccess, sync::ClientError> {
            // The optional goes on as it is for a removal, while the other branch dereferences it.
            // A new kind whose step can succeed without a list must therefore be counted in
            // `removal`.
            if (removal) {
                return sync::finish_item_revoke(vault, client, session.token.view(), change.item,
                                                change.grantee_type, change.grantee_id, answer);
            }
            // Every other step gives a list or fails.
            return sync::build_item_access(vault, client, session.token.view(), *answer);
        });
    // `request` is the result of the step and `trailing` that of building the view. The trailing
    // result is read only once the step is known to have succeeded, and may itself hold an error,
    // which is returned unchanged.
    if (!outcome.request) {
        return std::unexpected(std::move(outcome.request.error()));
    }
    return std::move(*outcome.trailing);
}

}  // namespace vorlamen::account::keepers
