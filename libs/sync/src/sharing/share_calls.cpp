/*
 * Reads, grants and revokes access to one item, and gives a copy of it to an email address, either
 * as a direct share or as an invitation. Changes that need work after the server's answer go
 * through request_then, which keeps the two steps apart, and a null vault ends each public call as
 * locked before anything is sent. give_backup_copy chooses between share and invitation, and
 * resend_backup_invitation falls back to it when the server has nothing to resend.
 * cancel_backup_invitation runs in the opposite order: local rows first, then the request, with
 * the rows put back if it fails.
 */
#include "sync/sharing/share_calls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sync/records/people.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

// Has to pass before context.vault is dereferenced, since the lambdas below use it without a check
// of their own.
std::expected<void, AccountErrorKind> need_vault(const SpaceCallContext& context) {
    if (!context.vault) {
        return std::unexpected(
            client_error_code(ClientError(vault::VaultError(vault::VaultErrorKind::Locked))));
    }
    return {};
}

// The request step, then the trailing step on its value; the trailing step's error is the
// call's, as the caller asked for what follows the change.
template <class Request, class Trailing>
auto request_then(const SpaceCallContext& context, Request&& request, Trailing&& trailing) {
    using T = typename std::invoke_result_t<Request&, ApiClient, const ServerSession&>::value_type;
    using U = typename std::invoke_result_t<Trailing&, ApiClient, const ServerSession&,
                                            const T&>::value_type;
    using Result = std::expected<U, AccountErrorKind>;
    // Done here so that the lambdas passed in may dereference the vault. The errors are wrapped in
    // Result explicitly because the return type is deduced and has to be the same at each return.
    if (auto open = need_vault(context); !open) {
        return Result(std::unexpected(std::move(open.error())));
    }
    auto outcome = authorized(context.service, request, trailing);
    if (!outcome.request) {
        return Result(std::unexpected(std::move(outcome.request.error())));
    }
    // Reached only after a successful request, and relies on authorized having filled in the
    // trailing result in that case.
    return std::move(*outcome.trailing);
}

// An empty code matches on the status alone. So a 404 with any code passes is_api(error, 404),
// while a 409 "account_exists" does not pass is_api(error, 409, "already_shared"). Errors that are
// not API answers never match.
bool is_api(const ClientError& error, std::uint16_t status, std::string_view code = {}) {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && api->status == status && (code.empty() || api->code == code);
}

// The item's rows for `email`, gone once the item is shared with that address's account.
std::expected<void, ClientError> drop_rows(SharedVault& vault, const vault::ItemId& item_id,
                                           const std::string& email) {
    // The guard is held until the function returns, so the delete and its commit happen under one
    // lock. The commit is reached only if the delete succeeded.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto transaction = guard->store().transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    if (auto removed = vault::delete_backup_invitation(guard->store(), item_id, email); !removed) {
        return std::unexpected(ClientError(std::move(removed.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return {};
}

}  // namespace

std::expected<ItemAccess, AccountErrorKind> read_item_access(const SpaceCallContext& context,
                                                             const vault::ItemId& item_id) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // The arguments select the overload that takes a vault and a client, so this is not recursion.
    // A read has no trailing step: its error is simply the call's error.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return read_item_access(*context.vault, client, session.token.view(), item_id);
    });
}

std::expected<ItemAccess, AccountErrorKind> grant_item_access(const SpaceCallContext& context,
                                                              const vault::ItemId& item_id,
                                                              GranteeType type,
                                                              const vault::IdBytes& grantee_id,
                                                              vault::ItemPermission level) {
    // The PUT answers with the item's access list, and the trailing step builds the returned view
    // from that list. If building fails, the caller gets an error although the grant is already
    // made on the server.
    return request_then(
        context,
        [&](ApiClient client, const ServerSession& session) {
            return put_item_grant(*context.vault, client, session.token.view(), item_id, type,
                                  grantee_id, level);
        },
        [&](ApiClient client, const ServerSession& session, const AccessListJson& list) {
            return build_item_access(*context.vault, client, session.token.view(), list);
        });
}

std::expected<ItemAccess, AccountErrorKind> share_with_person(const SpaceCallContext& context,
                                                              const vault::ItemId& item_id,
                                                              const vault::IdBytes& person_id,
                                                              vault::ItemPermission level) {
    return grant_item_access(context, item_id, GranteeType::User, person_id, level);
}

std::expected<FoundContact, AccountErrorKind> share_by_email(const SpaceCallContext& context,
                                                             std::string_view address) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // The address is passed on as the caller wrote it; give_backup_copy, which uses the same lower
    // overload, normalizes its address first.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return share_by_email(*context.vault, client, session.token.view(), address);
    });
}

std::expected<ItemAccess, AccountErrorKind> revoke_item_share(const SpaceCallContext& context,
                                                              const vault::ItemId& item_id,
                                                              GranteeType type,
                                                              const vault::IdBytes& grantee_id) {
    // The delete can succeed without an access list in its answer, so the trailing step gets the
    // item and the grantee along with the optional list. An error from that step does not mean the
    // grant is still there.
    return request_then(
        context,
        [&](ApiClient client, const ServerSession& session) {
            return delete_item_grant(client, session.token.view(), item_id, type, grantee_id);
        },
        [&](ApiClient client, const ServerSession& session,
            const std::optional<AccessListJson>& answer) {
            return finish_item_revoke(*context.vault, client, session.token.view(), item_id, type,
                                      grantee_id, answer);
        });
}

std::expected<ItemAccess, AccountErrorKind> leave_kept_item(const SpaceCallContext& context,
                                                            const vault::ItemId& item_id,
                                                            GranteeType type,
                                                            const vault::IdBytes& grantee_id) {
    return revoke_item_share(context, item_id, type, grantee_id);
}

// For Backup an invitation is sent whether or not the address has an account. For Share an
// existing account gets a direct grant, and only an address without one is invited. The result is
// Invited or Shared accordingly, and Shared carries the item's access view.
std::expected<BackupCopyOutcome, AccountErrorKind> give_backup_copy(
    const SpaceCallContext& context, const vault::ItemId& item_id, std::string_view address,
    BackupPurpose purpose, vault::ItemPermission permission) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // Binding the reference is valid only after the check above; the lambdas below all work
    // through it.
    SharedVault& vault = *context.vault;
    // The look-up, the invitation and the removal of rows all use this one normalized form, so
    // they agree on the address.
    const std::string email = normalize_email(address);
    // The look-up, with an address without an account as nothing found.
    const auto lookup = [&](ApiClient client, const ServerSession& session)
        -> std::expected<std::optional<FoundContact>, ClientError> {
        auto found = share_by_email(vault, client, session.token.view(), email);
        if (found) {
            return std::optional<FoundContact>(std::move(*found));
        }
        if (is_api(found.error(), 404)) {
            return std::nullopt;
        }
        return std::unexpected(std::move(found.error()));
    };
    // The invitation POST, with the one 409 the caller goes on after as nothing sent; then its
    // rows settled.
    const auto invite = [&](std::string_view refusal) {
        // The result has three states: an error, an empty optional when the server refused with
        // the given code, and a verified invitation. Callers must test both layers before they use
        // the value.
        return request_then(
            context,
            [&, refusal](ApiClient client, const ServerSession& session)
                -> std::expected<std::optional<SentBackupInvitation>, ClientError> {
                auto sent = send_backup_keeper_invitation(vault, client, session.token.view(),
                                                          item_id, email, purpose, permission);
                if (sent) {
                    return std::optional<SentBackupInvitation>(std::move(*sent));
                }
                // Only the expected refusal becomes an empty value. If Backup waits for
                // "already_shared" and the server answers 409 "account_exists", that still ends
                // the call as an error.
                if (is_api(sent.error(), 409, refusal)) {
                    return std::nullopt;
                }
                return std::unexpected(std::move(sent.error()));
            },
            [&](ApiClient, const ServerSession&, const std::optional<SentBackupInvitation>& sent)
                -> std::expected<std::optional<VerifiedBackupInvitation>, ClientError> {
                // Nothing was sent, so there is nothing to store, and the empty value goes through
                // to the caller of invite.
                if (!sent) {
                    return std::nullopt;
                }
                // The invitation has been sent by now, so an error here means that keeping it
                // locally failed, not that the address was left uninvited.
                auto kept = keep_backup_invitation(vault, *sent);
                if (!kept) {
                    return std::unexpected(std::move(kept.error()));
                }
                return std::optional<VerifiedBackupInvitation>(std::move(*kept));
            });
    };
    using Outcome = std::expected<BackupCopyOutcome, AccountErrorKind>;
    const auto invited = [](VerifiedBackupInvitation invitation) {
        return Outcome(BackupCopyOutcome{BackupCopyOutcome::Invited{std::move(invitation)}});
    };

    // An address without an account does not stop this branch, since lookup turns the 404 into an
    // empty value. Other look-up errors return before an invitation goes out.
    if (purpose == BackupPurpose::Backup) {
        // The person is looked up only to be remembered.
        if (auto found = authorized(context.service, lookup); !found) {
            return std::unexpected(std::move(found.error()));
        }
        auto sent = invite("already_shared");
        if (!sent) {
            return std::unexpected(std::move(sent.error()));
        }
        if (*sent) {
            return invited(std::move(**sent));
        }
        // The server refused because the item is already shared, so the answer is the current
        // access, and no new grant is made.
        auto view = read_item_access(context, item_id);
        if (!view) {
            return std::unexpected(std::move(view.error()));
        }
        return BackupCopyOutcome{BackupCopyOutcome::Shared{std::move(*view)}};
    }
    // The second round is for an account that appears between look-up and invitation: round 0
    // finds nobody, the invitation is refused with "account_exists", and round 1 finds the person
    // and makes the grant. Every other outcome returns within its round.
    for (int round = 0; round < 2; ++round) {
        auto found = authorized(context.service, lookup);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        if (*found) {
            // The grant is the request; dropping the item's rows for the address and the view
            // follow it, so that a 401 there never sends the grant again.
            const vault::IdBytes person_id = (*found)->contact.id;
            auto view = request_then(
                context,
                [&](ApiClient client, const ServerSession& session) {
                    return put_item_grant(vault, client, session.token.view(), item_id,
                                          GranteeType::User, person_id, permission);
                },
                [&](ApiClient client, const ServerSession& session,
                    const AccessListJson& list) -> std::expected<ItemAccess, ClientError> {
                    // Dropped before the view is built, so the rows are gone even if building the
                    // view then fails.
                    if (auto dropped = drop_rows(vault, item_id, email); !dropped) {
                        return std::unexpected(std::move(dropped.error()));
                    }
                    return build_item_access(vault, client, session.token.view(), list);
                });
            if (!view) {
                return std::unexpected(std::move(view.error()));
            }
            return BackupCopyOutcome{BackupCopyOutcome::Shared{std::move(*view)}};
        }
        auto sent = invite("account_exists");
        if (!sent) {
            return std::unexpected(std::move(sent.error()));
        }
        if (*sent) {
            return invited(std::move(**sent));
        }
        // The person made an account meanwhile: looked up again, once.
    }
    // Reached when both rounds found no account and both invitations were refused because one
    // exists. The conflict is returned instead of trying a third time.
    return std::unexpected(client_error_code(ClientError::Api{409, "account_exists"}));
}

std::expected<BackupCopyOutcome, AccountErrorKind> resend_backup_invitation(
    const SpaceCallContext& context, const VerifiedBackupInvitation& invitation) {
    // An empty answer is a success with nothing resent, and it is what leads to the fallback
    // below. An invitation that does come back is verified against the vault before it is
    // returned.
    auto resent = request_then(
        context,
        [&](ApiClient client, const ServerSession& session) {
            return post_backup_invitation_again(client, session.token.view(), invitation);
        },
        [&](ApiClient, const ServerSession&, const std::optional<BackupInvitationJson>& answer)
            -> std::expected<std::optional<VerifiedBackupInvitation>, ClientError> {
            if (!answer) {
                return std::nullopt;
            }
            auto verified = believe_backup_invitation(*context.vault, *answer);
            if (!verified) {
                return std::unexpected(std::move(verified.error()));
            }
            return std::optional<VerifiedBackupInvitation>(std::move(*verified));
        });
    if (!resent) {
        return std::unexpected(std::move(resent.error()));
    }
    if (*resent) {
        return BackupCopyOutcome{BackupCopyOutcome::Invited{std::move(**resent)}};
    }
    // A share whose address has an account now: the copy is given again, as a share.
    return give_backup_copy(context, vault::ItemId(invitation.item), invitation.email,
                            invitation.share ? BackupPurpose::Share : BackupPurpose::Backup,
                            invitation.permission);
}

std::expected<void, AccountErrorKind> cancel_backup_invitation(
    const SpaceCallContext& context, const VerifiedBackupInvitation& invitation) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // The removed rows are kept in this value, since they are needed to undo the removal if the
    // request fails.
    auto removed = take_backup_invitation_rows(*context.vault, invitation);
    if (!removed) {
        return std::unexpected(client_error_code(removed.error()));
    }
    auto sent = authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return delete_backup_invitation_request(client, session.token.view(), invitation);
    });
    if (sent) {
        return {};
    }
    // The request's error is returned only once the rows are back. If restoring fails too, that
    // error is returned in its place, and it tells the caller that the local rows are still
    // missing.
    if (auto restored = restore_backup_invitation_rows(*context.vault, *removed); !restored) {
        return std::unexpected(client_error_code(restored.error()));
    }
    return std::unexpected(std::move(sent.error()));
}

}  // namespace vorlamen::sync
