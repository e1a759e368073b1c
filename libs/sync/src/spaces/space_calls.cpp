/*
 * Carries out the space, group and member operations for a caller that holds a `SpaceCallContext`,
 * by running the lower-level calls of the same names under `authorized`, which supplies the client
 * and session. Most changes go through `change_then_sync`, which makes the change on the server
 * and then runs a sync round; if that round fails, the change still counts as made and the result
 * says a sync is pending. Calls that need current data first run a round through `round_first` and
 * stop if it fails. Steps that use the vault dereference `context.vault`, so each path to them has
 * to pass `need_vault` beforehand.
 */
#include "sync/spaces/space_calls.h"

#include <utility>
#include <variant>

#include "platform/log.h"
#include "sync/engine/sync_round.h"
#include "sync/spaces/member_changes.h"
#include "sync/spaces/space_changes.h"
#include "sync/spaces/space_grants.h"

namespace vorlamen::sync {
namespace {

using Done = std::monostate;

// Gives a call that returns nothing a value type. `change_then_sync` puts the request's value in a
// pair and passes it on by reference, and neither works with void, so the void calls are wrapped
// in this on their way into `change`.
std::expected<Done, ClientError> done(std::expected<void, ClientError> result) {
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    return Done{};
}

// A call without an open vault fails as a locked one, before anything is sent (no session is
// asked for either); past this check, every request step may use `*context.vault`.
std::expected<void, AccountErrorKind> need_vault(const SpaceCallContext& context) {
    if (!context.vault) {
        // The locked state is built as a `ClientError` and then mapped by `client_error_code`,
        // since the functions here report `AccountErrorKind` and not the client's own error type.
        return std::unexpected(
            client_error_code(ClientError(vault::VaultError(vault::VaultErrorKind::Locked))));
    }
    return {};
}

// `authorized` over a request step that needs the open vault.
template <class Request>
auto vault_call(const SpaceCallContext& context, Request&& request)
    -> decltype(authorized(context.service, request)) {
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // The request is passed as an lvalue, the same form the return type above is worked out from.
    // Whatever `authorized` returns for it comes back unchanged.
    return authorized(context.service, request);
}

// Success means only that `engine_sync` returned a report; its contents are dropped here. An error
// is passed up, and the caller decides its weight: it ends the call in `round_first`, but not in
// `change_then_sync`.
std::expected<Done, ClientError> round(SharedVault& vault, const ApiClient& client,
                                       const ServerSession& session) {
    auto report = engine_sync(vault, client, session);
    if (!report) {
        return std::unexpected(std::move(report.error()));
    }
    return Done{};
}

// A round on its own under `authorized`, for the calls whose request needs current circles and
// contacts: its failure ends the call before anything is sent.
std::expected<void, AccountErrorKind> round_first(const SpaceCallContext& context) {
    // `vault_call` checks the vault before the lambda can run, so a caller that got a success from
    // here may use `*context.vault` without a check of its own.
    auto synced = vault_call(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return round(*context.vault, client, session);
        });
    if (!synced) {
        return std::unexpected(std::move(synced.error()));
    }
    return {};
}

// Runs `request` (the step that ends where the server made the change), then `before_round`
// and a sync round as the trailing step. The trailing step's failure leaves the change made.
template <class Request, class BeforeRound>
auto change_then_sync(const SpaceCallContext& context, Request&& request,
                      BeforeRound&& before_round) {
    using T = typename std::invoke_result_t<Request&, ApiClient, const ServerSession&>::value_type;
    using Result = std::expected<std::pair<T, bool>, AccountErrorKind>;
    if (auto open = need_vault(context); !open) {
        return Result(std::unexpected(std::move(open.error())));
    }
    // Two results come back: `request` tells whether the change was made, `trailing` how the round
    // went. They have to stay apart, because reporting a failed round as a failed change would
    // invite the user to repeat something already done.
    auto outcome = authorized(context.service, request,
                              [&](ApiClient client, const ServerSession& session,
                                  const T& value) -> std::expected<Done, ClientError> {
                                  // This runs ahead of the round and its outcome isn't looked at,
                                  // so a caller's extra step can't turn a finished change into an
                                  // error.
                                  before_round(client, session, value);
                                  return round(*context.vault, client, session);
                              });
    if (!outcome.request) {
        return Result(std::unexpected(std::move(outcome.request.error())));
    }
    bool pending = false;
    // The first test asks whether there is a trailing result, the second whether it is an error.
    // No trailing result, or a good one, leaves `pending` false.
    if (outcome.trailing && !*outcome.trailing) {
        platform::log_failure("the change was made, but the sync after it failed",
                              outcome.trailing->error().debug());
        pending = true;
        if (context.hooks) {
            // Another sync is asked for through the hooks, when there are any. The closure holds
            // its own copy of `hooks` and no reference to `context`, so it doesn't depend on the
            // context outliving this call.
            context.service.hooks().execute([hooks = context.hooks] { hooks->sync_now(); });
        }
    }
    return Result(std::pair<T, bool>(std::move(*outcome.request), pending));
}

// `change_then_sync` for requests with no value to return and nothing to do between change and
// round. The `Done` half of the pair is dropped, and the pending flag becomes the whole of
// `SpaceChange`.
template <class Request>
std::expected<SpaceChange, AccountErrorKind> change(const SpaceCallContext& context,
                                                    Request&& request) {
    auto result = change_then_sync(context, request,
                                   [](const ApiClient&, const ServerSession&, const Done&) {});
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    return SpaceChange{result->second};
}

}  // namespace

// The call inside the lambda takes a client first and so picks the lower-level overload, not this
// function again. The same pairing of names recurs in the functions below.
std::expected<CreatedCircle, AccountErrorKind> create_space(const SpaceCallContext& context,
                                                            std::string_view name, bool family) {
    auto result = change_then_sync(
        context,
        [&](ApiClient client,
            const ServerSession& session) -> std::expected<vault::IdBytes, ClientError> {
            return create_space(client, session, *context.vault, name, family);
        },
        [&](const ApiClient& client, const ServerSession& session, const vault::IdBytes& id) {
            // Set-up needs the new id, so it can't start before the request has succeeded. It
            // belongs to the trailing step and runs before the round; the id is returned to the
            // caller however the round ends.
            set_up_created_space(client, session, *context.vault, id);
        });
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    return CreatedCircle{result->first, result->second};
}

// Unlike a new space, a new group has no set-up step, so the round follows the request directly.
// The id of the group is returned even when that round fails, with the pending flag set.
std::expected<CreatedCircle, AccountErrorKind> create_group(const SpaceCallContext& context,
                                                            const vault::IdBytes& space_id,
                                                            std::string_view name) {
    auto result = change_then_sync(
        context,
        [&](ApiClient client,
            const ServerSession& session) -> std::expected<vault::IdBytes, ClientError> {
            return create_group(client, session, *context.vault, space_id, name);
        },
        [](const ApiClient&, const ServerSession&, const vault::IdBytes&) {});
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    return CreatedCircle{result->first, result->second};
}

// The rename itself needs just the token and the ids, but the call still fails as locked without
// an open vault, because the round that follows works on it.
std::expected<SpaceChange, AccountErrorKind> rename_space(const SpaceCallContext& context,
                                                          const vault::IdBytes& space_id,
                                                          std::string_view name) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(rename_space(client, session.token.view(), space_id, name));
        });
}

std::expected<SpaceChange, AccountErrorKind> update_space_rules(const SpaceCallContext& context,
                                                                const vault::IdBytes& space_id,
                                                                const PoliciesJson& rules) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(set_space_policies(client, session.token.view(), space_id, rules));
        });
}

std::expected<SpaceChange, AccountErrorKind> delete_space(const SpaceCallContext& context,
                                                          const vault::IdBytes& space_id,
                                                          const SharedProof& proof) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            // The proof is dereferenced here, so it must not be null. `set_member_role` differs:
            // it hands over the bare pointer, null or not.
            return done(delete_space(client, session.token.view(), *proof, space_id));
        });
}

std::expected<SpaceChange, AccountErrorKind> leave_space(const SpaceCallContext& context,
                                                         const vault::IdBytes& space_id) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            // Leaving works on the vault as well as the server, and the round comes after it. If
            // just the round fails, the person has still left, and the result says a sync is
            // pending.
            return done(leave_space(client, session.token.view(), *context.vault, space_id));
        });
}

// Needs the open vault but runs no round, before or after. There is thus no pending flag to
// report, and an error from `invite_people` is the error of the whole call.
std::expected<void, AccountErrorKind> send_invitations(const SpaceCallContext& context,
                                                       const vault::IdBytes& space_id,
                                                       std::string_view email,
                                                       vault::SpaceRole role) {
    return vault_call(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            return invite_people(client, session, *context.vault, space_id, email, role);
        });
}

std::expected<void, AccountErrorKind> answer_invitation(const SpaceCallContext& context,
                                                        const vault::IdBytes& invitation_id,
                                                        bool accept) {
    // Checked for both answers, so declining also needs an open vault although its request doesn't
    // use it.
    if (auto open = need_vault(context); !open) {
        return std::unexpected(std::move(open.error()));
    }
    // Shared by both branches, which differ in what follows the request: declining ends with it,
    // while accepting goes on to a sync round.
    const auto answer = [&](ApiClient client,
                            const ServerSession& session) -> std::expected<Done, ClientError> {
        return done(post_invitation_answer(client, session.token.view(), invitation_id,
                                           accept ? "accept" : "decline"));
    };
    if (!accept) {
        auto declined = authorized(context.service, answer);
        if (!declined) {
            return std::unexpected(std::move(declined.error()));
        }
        return {};
    }
    auto outcome = authorized(context.service, answer,
                              [&](ApiClient client, const ServerSession& session, const Done&) {
                                  return round(*context.vault, client, session);
                              });
    if (!outcome.request) {
        return std::unexpected(std::move(outcome.request.error()));
    }
    // By now the acceptance has gone through, so a failed round is logged and the call still
    // succeeds. The return type has no place for a pending flag, so the caller can't tell this
    // case from a complete one.
    if (outcome.trailing && !*outcome.trailing) {
        platform::log_failure("joined the space, but the sync after it failed",
                              outcome.trailing->error().debug());
    }
    return {};
}

std::expected<SpaceChange, AccountErrorKind> cancel_invitation(
    const SpaceCallContext& context, const vault::IdBytes& space_id,
    const vault::IdBytes& invitation_id) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(cancel_invitation(client, session.token.view(), space_id, invitation_id));
        });
}

// Uses the vault as it stands, with no round beforehand. A caller that needs newer member data has
// to sync before calling this.
std::expected<void, AccountErrorKind> give_member_access(const SpaceCallContext& context,
                                                         const vault::IdBytes& space_id,
                                                         const vault::IdBytes& member_id) {
    return vault_call(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            return grant_member_space_key(client, session, *context.vault, space_id, member_id);
        });
}

std::expected<void, AccountErrorKind> put_group_member(const SpaceCallContext& context,
                                                       const vault::IdBytes& group_id,
                                                       const vault::IdBytes& user_id) {
    // Must come before the request, which reads the vault for the group and the user. A failed
    // round returns its own error and the membership request is never sent.
    if (auto synced = round_first(context); !synced) {
        return synced;
    }
    // Plain `authorized` is enough, since `round_first` has already refused a missing vault. This
    // is a second authorized call, separate from the round, and nothing is synced after it.
    return authorized(
        context.service,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            // The role is fixed: whoever is put in a group through this path becomes a plain
            // `Member`.
            return set_group_member(client, session, *context.vault, group_id, user_id,
                                    GroupRole::Member);
        });
}

// Only the vault check and the request happen here, with no sync round on either side, so the
// result speaks for the confirmation alone.
std::expected<void, AccountErrorKind> confirm_member(const SpaceCallContext& context,
                                                     const vault::IdBytes& space_id,
                                                     const vault::IdBytes& member_id) {
    return vault_call(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            return confirm_member(client, session.token.view(), *context.vault, space_id,
                                  member_id);
        });
}

std::expected<SpaceChange, AccountErrorKind> remove_outside_person(const SpaceCallContext& context,
                                                                   const vault::IdBytes& space_id,
                                                                   const vault::IdBytes& user_id) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(remove_outside_person(client, session.token.view(), space_id, user_id));
        });
}

std::expected<SpaceChange, AccountErrorKind> rename_group(const SpaceCallContext& context,
                                                          const vault::IdBytes& group_id,
                                                          std::string_view name) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(rename_group(client, session.token.view(), group_id, name));
        });
}

std::expected<SpaceChange, AccountErrorKind> delete_group(const SpaceCallContext& context,
                                                          const vault::IdBytes& group_id) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(delete_group(client, session.token.view(), group_id));
        });
}

std::expected<SpaceChange, AccountErrorKind> set_member_role(const SpaceCallContext& context,
                                                             const vault::IdBytes& space_id,
                                                             const vault::IdBytes& member_id,
                                                             vault::SpaceRole role,
                                                             const SharedProof& proof) {
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            // `proof.get()` passes a null pointer on when there is no proof, so this wrapper
            // accepts a role change without one and leaves the decision to the lower-level call.
            return done(set_member_role(client, session, *context.vault, space_id, member_id, role,
                                        proof.get()));
        });
}

std::expected<SpaceChange, AccountErrorKind> remove_member(const SpaceCallContext& context,
                                                           const vault::IdBytes& space_id,
                                                           const vault::IdBytes& user_id) {
    // This call has a round on each side, and their failures mean different things. If this first
    // one fails, nobody has been removed and an error is returned; if the one inside `change`
    // fails, the removal stands and `sync_pending` is true.
    if (auto synced = round_first(context); !synced) {
        return std::unexpected(std::move(synced.error()));
    }
    return change(
        context,
        [&](ApiClient client, const ServerSession& session) -> std::expected<Done, ClientError> {
            return done(remove_member(client, session, *context.vault, space_id, user_id));
        });
}

std::expected<RemovedPerson, AccountErrorKind> remove_person(const SpaceCallContext& context,
                                                             const vault::IdBytes& space_id,
                                                             const vault::IdBytes& user_id,
                                                             bool skip_items) {
    // With `skip_items` set, or when the item request fails, both item fields keep the values the
    // struct starts with. Callers should read `item_count` only when `items_known` is true.
    RemovedPerson removed;
    if (!skip_items) {
        // The count only informs the user afterwards; without it the removal still goes on.
        if (auto items = member_items(context, space_id, user_id)) {
            removed.items_known = true;
            // The count is taken after `load_member_items` has dropped items with an unknown
            // permission, and it ignores each item's `current` flag: five items sent, one of them
            // unreadable, give 4.
            removed.item_count = items->size();
        }
    }
    // The items are asked for first, while the person is still a member. From here on a failure is
    // a real one and discards the count along with it.
    auto outcome = remove_member(context, space_id, user_id);
    if (!outcome) {
        return std::unexpected(std::move(outcome.error()));
    }
    removed.sync_pending = outcome->sync_pending;
    return removed;
}

// Without a person this is just `create_group`. With one, an error can come from either step, so
// it doesn't prove that no group was made: when adding fails, the group already exists on the
// server.
std::expected<CreatedCircle, AccountErrorKind> new_group(
    const SpaceCallContext& context, const vault::IdBytes& space_id, std::string_view name,
    const std::optional<vault::IdBytes>& person) {
    auto made = create_group(context, space_id, name);
    if (!made || !person) {
        return made;
    }
    if (auto added = add_to_group(context, made->id, *person); !added) {
        return std::unexpected(std::move(added.error()));
    }
    // `made` is returned as `create_group` filled it, so its pending flag speaks of the round
    // right after the creation and not of the later one that `add_to_group` runs.
    return made;
}

std::expected<void, AccountErrorKind> add_to_group(const SpaceCallContext& context,
                                                   const vault::IdBytes& group_id,
                                                   const vault::IdBytes& user_id) {
    return put_group_member(context, group_id, user_id);
}

std::expected<void, AccountErrorKind> remove_from_group(const SpaceCallContext& context,
                                                        const vault::IdBytes& group_id,
                                                        const vault::IdBytes& user_id) {
    // The same order as in `put_group_member`: a round brings the vault up to date and also proves
    // it is open, then the request is sent. No round follows the removal.
    if (auto synced = round_first(context); !synced) {
        return synced;
    }
    return authorized(
        context.service,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            return remove_from_group(client, session, *context.vault, group_id, user_id);
        });
}

std::expected<SpaceDetail, AccountErrorKind> fetch_space_call(const SpaceCallContext& context,
                                                              const vault::IdBytes& space_id) {
    // A read that still needs the open vault, since `fetch_space` takes it along with the token.
    // It changes nothing on the server, so no round is tied to it.
    return vault_call(context,
                      [&](ApiClient client,
                          const ServerSession& session) -> std::expected<SpaceDetail, ClientError> {
                          return fetch_space(client, session.token.view(), *context.vault,
                                             space_id);
                      });
}

std::expected<std::vector<OutsidePerson>, AccountErrorKind> fetch_outside_people(
    const SpaceCallContext& context, const vault::IdBytes& space_id) {
    return vault_call(context,
                      [&](ApiClient client, const ServerSession& session)
                          -> std::expected<std::vector<OutsidePerson>, ClientError> {
                          return fetch_outside_people(client, session.token.view(), *context.vault,
                                                      space_id);
                      });
}

std::expected<AuditListJson, AccountErrorKind> fetch_audit_events(const SpaceCallContext& context,
                                                                  const vault::IdBytes& space_id,
                                                                  const AuditQuery& query) {
    // The request needs only the session's token, so this goes straight to `authorized` and works
    // without an open vault. The lambda names no stop token and so leaves `cancel` to its declared
    // default.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return fetch_audit_events(client, session.token.view(), space_id, query);
    });
}

std::expected<std::vector<MemberItem>, AccountErrorKind> member_items(
    const SpaceCallContext& context, const vault::IdBytes& space_id,
    const vault::IdBytes& user_id) {
    // No vault is needed here either. `remove_person` relies on this call for its count and treats
    // its failure as an unknown count, while a direct caller gets the error.
    return authorized(context.service, [&](ApiClient client, const ServerSession& session) {
        return member_items(client, session.token.view(), space_id, user_id);
    });
}

}  // namespace vorlamen::sync
