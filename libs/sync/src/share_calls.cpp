/*
 * Offers the sharing operations to callers that hold a SpaceCallContext rather than a client and
 * token. Each call first makes sure the context has a vault, then passes a lambda to authorized(),
 * which supplies the client and session and turns the result into an AccountErrorKind. The lambda
 * calls the function that does the work, often an overload of the same name taking the vault,
 * client and token. Granting and revoking go through request_then instead, because they have a
 * second step that builds the new access view from the server's answer.
 */
#include "sync/share_calls.h"

#include <optional>
#include <utility>

namespace vorlamen::sync {
namespace {

// Tests only that the context carries a vault, and reports a missing one as Locked. A vault that
// is present but closed passes here and shows up later, when SharedVault::lock() answers Closed.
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
    // Must come before authorized(), as the lambdas given by the callers dereference
    // context.vault. Without a vault no request is sent.
    if (auto open = need_vault(context); !open) {
        return Result(std::unexpected(std::move(open.error())));
    }
    // Passed as two steps rather than one lambda, so the outcome keeps the result of the change
    // apart from the result of what follows it.
    auto outcome = authorized(context.service, request, trailing);
    // The trailing result may be read only once the request is known to have succeeded, so this
    // check has to stay above the dereference below.
    if (!outcome.request) {
        return Result(std::unexpected(std::move(outcome.request.error())));
    }
    // Already a Result, success or error. An error here does not mean that nothing changed: after
    // a grant is stored, a failure to build the view still comes back as an error.
    return std::move(*outcome.trailing);
}

}  // namespace

std::expected<ItemAccess, AccountErrorKind> read_item_access(const SpaceCallContext& context,
                                                             const vault::ItemId& item_id) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        // Picks the overload that takes a vault, client and token, so this is no recursion. The
        // lambda captures by reference, which holds because authorized() returns its result before
        // the arguments go out of scope.
        return read_item_access(*context.vault, client, session.token.view(), item_id);
    });
}

std::expected<ItemAccess, AccountErrorKind> grant_item_access(const SpaceCallContext& context,
                                                              const vault::ItemId& item_id,
                                                              GranteeType type,
                                                              const vault::IdBytes& grantee_id,
                                                              vault::ItemPermission level) {
    // The first step stores the grant and yields the access list; the second turns that list into
    // the view the caller gets, without asking for the list separately.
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
    // The person case of a grant, with the grantee type fixed to User, so vault check and error
    // handling are those of grant_item_access.
    return grant_item_access(context, item_id, GranteeType::User, person_id, level);
}

std::expected<FoundContact, AccountErrorKind> share_by_email(const SpaceCallContext& context,
                                                             std::string_view address) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return share_by_email(*context.vault, client, session.token.view(), address);
    });
}

std::expected<ItemAccess, AccountErrorKind> revoke_item_share(const SpaceCallContext& context,
                                                              const vault::ItemId& item_id,
                                                              GranteeType type,
                                                              const vault::IdBytes& grantee_id) {
    // The delete may answer with an access list or with none. The optional is handed on as it is,
    // and finish_item_revoke gets the item and grantee again so that it can deal with both cases.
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

std::expected<BackupCopyOutcome, AccountErrorKind> give_backup_copy(
    const SpaceCallContext& context, const vault::ItemId& item_id, std::string_view address,
    BackupPurpose purpose, vault::ItemPermission permission) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // Lookup, invitation and any direct share all run inside this one lambda, so they use the same
    // client and session token.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return give_backup_copy(*context.vault, client, session.token.view(), item_id, address,
                                purpose, permission);
    });
}

std::expected<BackupCopyOutcome, AccountErrorKind> resend_backup_invitation(
    const SpaceCallContext& context, const VerifiedBackupInvitation& invitation) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // The result may be Shared instead of Invited, when the address has gained an account since
    // the invitation was sent.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return resend_backup_invitation(*context.vault, client, session.token.view(), invitation);
    });
}

std::expected<void, AccountErrorKind> cancel_backup_invitation(
    const SpaceCallContext& context, const VerifiedBackupInvitation& invitation) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // Local rows and server request are handled together in the called overload, which puts the
    // rows back if the request fails.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return cancel_backup_invitation(*context.vault, client, session.token.view(), invitation);
    });
}

}  // namespace vorlamen::sync
