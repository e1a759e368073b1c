// The account service's round: the sync round, then the key upkeep its circle records ask for.

#include "sync/spaces/sync_task.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "delivered_task.h"
#include "platform/log.h"
#include "sync/account/password_change.h"
#include "sync/engine/sync_round.h"
#include "sync/keys/key_ring.h"
#include "sync/spaces/everyone_group.h"
#include "sync/spaces/space_grants.h"
#include "sync/spaces/space_rotation.h"
#include "sync/spaces/spaces.h"

namespace vorlamen::sync {
namespace {

// The circle entries the upkeep walks, read under the vault's lock.
std::expected<CircleEntries, ClientError> upkeep_entries(SharedVault& vault) {
    // The guard lives until the entries are loaded and is released on return, before the upkeep
    // sends any request.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    if (!guard->store().is_unlocked()) {
        return std::unexpected(ClientError::Closed{});
    }
    return load_circle_entries(guard->store());
}

// Adds the space's members its everyone group lacks; nothing for a group due for rotation.
void fill_everyone_group(const ApiClient& client, const ServerSession& session, SharedVault& vault,
                         const vault::IdBytes& own_id, const SpaceDetail& space) {
    if (!space.everyone || space.everyone->rotation_pending) {
        return;
    }
    // Only current members are collected, so someone listed in the group without being current is
    // sent again below.
    std::set<vault::IdBytes> current;
    for (const GroupMember& member : space.everyone->members) {
        if (member.current) {
            current.insert(member.user_id);
        }
    }
    for (const SpaceMember& member : space.members) {
        if (current.contains(member.user_id)) {
            continue;
        }
        // The account's own entry skips the identity and confirmation checks. Example: in a space
        // that confirms members, with an empty group, own A (unconfirmed), B (unconfirmed) and C
        // (confirmed, identity unchanged) lead to calls for A and C, while B waits. A failed call
        // is ignored and the next member is tried.
        const bool own = member.user_id == own_id;
        if (!own &&
            (member.identity_changed || (space.space.confirm_members && !member.confirmed))) {
            continue;
        }
        (void)set_group_member(client, session, vault, space.everyone->id, member.user_id,
                               GroupRole::Member);
    }
}

// Failures here never change the round's outcome: the first that stops the upkeep is logged.
void key_upkeep(const ApiClient& client, const ServerSession& session, SharedVault& vault) {
    auto entries = upkeep_entries(vault);
    if (!entries) {
        platform::log_failure("rotating keys", entries.error().message());
        return;
    }
    auto kept = run_key_upkeep(client, session, vault, *entries);
    if (!kept) {
        platform::log_failure("rotating keys", kept.error().message());
    }
}

// Sends the rotation of a space due for one, to the admins and owners who keep its key.
std::expected<void, ClientError> rotate_space(const ApiClient& client, const ServerSession& session,
                                              SharedVault& vault, const vault::IdBytes& space_id) {
    // The entry that asked for the rotation gives only the id; the member list comes from this
    // fetch.
    auto space = fetch_space(client, session.token.view(), vault, space_id);
    if (!space) {
        return std::unexpected(std::move(space.error()));
    }
    std::vector<vault::IdBytes> keepers;
    for (const SpaceMember& member : other_flagged_members(space->members, {})) {
        keepers.push_back(member.user_id);
    }
    // The request body is complete before anything is posted to the rotate path, so a failed
    // preparation ends here without that request.
    auto rotation = prepare_space_rotation(client, session, vault, *space, keepers);
    if (!rotation) {
        return std::unexpected(std::move(rotation.error()));
    }
    auto sent = send_json(client, Method::Post, space_path(space_id) + "/rotate",
                          session.token.view(), rotation->body);
    if (!sent) {
        return std::unexpected(std::move(sent.error()));
    }
    return {};
}

// Both the flag and the role are needed: an owner whose flag is off gets false. The pass over
// spaces in run_key_upkeep tests the flag alone.
bool manages_keys(const SpaceEntry& space) {
    return space.can_manage_keys &&
           (space.role == vault::SpaceRole::Admin || space.role == vault::SpaceRole::Owner);
}

}  // namespace

// Three passes over one snapshot of entries: space keys, group keys, then everyone groups. An
// error in the first two ends the whole upkeep, except for a system group in a space whose keys
// this account manages. The third pass ignores failures. The entries are not reloaded between
// passes, so what an earlier pass changed shows only in what is fetched later.
std::expected<void, ClientError> run_key_upkeep(const ApiClient& client,
                                                const ServerSession& session, SharedVault& vault,
                                                const CircleEntries& entries) {
    // The id is copied out in its own block so that the lock is released before the calls below,
    // which are handed the vault themselves.
    vault::IdBytes own_id{};
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        own_id = guard->store().account().id;
    }
    for (const SpaceEntry& entry : entries.spaces) {
        if (!entry.rotation_pending || !entry.can_manage_keys) {
            continue;
        }
        auto rotated = rotate_space(client, session, vault, entry.id);
        if (!rotated) {
            return rotated;
        }
    }
    for (const GroupEntry& group : entries.groups) {
        if (!group.rotation_pending) {
            continue;
        }
        // A group whose space is not among the entries falls to the second branch. Example: a
        // plain group with the Manager role is rotated there whether its space is missing or
        // listed with a Member role; a system group in the same position is left alone.
        const auto space =
            std::find_if(entries.spaces.begin(), entries.spaces.end(),
                         [&](const SpaceEntry& s) { return s.id == group.space_id; });
        if (space != entries.spaces.end() && manages_keys(*space)) {
            auto rotated = rotate_group_keys(client, session, vault, group.id);
            // An everyone group that cannot be rotated now is tried again after a later round.
            if (!rotated && !group.system) {
                return rotated;
            }
        } else if (!group.system && group.role == GroupRole::Manager) {
            auto rotated = rotate_group_keys(client, session, vault, group.id);
            if (!rotated) {
                return rotated;
            }
        }
    }
    for (const SpaceEntry& entry : entries.spaces) {
        if (!entry.everyone_pending) {
            continue;
        }
        // Fetched after the rotations above, so the everyone group and its members are judged by
        // the server's present answer and not by the snapshot. A space that cannot be fetched is
        // passed over, and the others still get their turn.
        auto space = fetch_space(client, session.token.view(), vault, entry.id);
        if (!space) {
            continue;
        }
        if (!space->everyone) {
            (void)create_everyone_group(client, session, vault, *space);
        } else {
            fill_everyone_group(client, session, vault, own_id, *space);
        }
    }
    return {};
}

std::expected<SyncReport, ClientError> sync_task(const ApiClient& client,
                                                 const ServerSession& session, SharedVault& vault,
                                                 AccountService& service) {
    // The round ends at its next step once the service is asked to stop.
    const std::stop_token stopping = service.runtime().stop_token();
    auto report = engine_sync(vault, client, session, stopping);
    if (!report) {
        return std::unexpected(std::move(report.error()));
    }
    // A stop that arrives after the round skips the upkeep and the password step, yet the finished
    // report is still returned as a success.
    if (stopping.stop_requested()) {
        return report;
    }
    key_upkeep(client, session, vault);
    // A master-password change whose answer was lost is settled once a round has gone through;
    // like the upkeep, it never changes the round's result.
    if (auto settled = settle_pending_keyset(client, session.token.view(), vault); !settled) {
        platform::log_failure("settling the password change", settled.error().message());
    }
    return report;
}

// The first closure does the work and the second applies its result. Both own what they use, so
// the caller may drop its copies at once. The hooks must not be null, as the second closure
// dereferences them unchecked.
void handle_sync_result(const Accounts& accounts, std::shared_ptr<SharedVault> vault,
                        SyncRoundStart start, std::shared_ptr<SyncHooks> hooks, SyncClocks clocks) {
    const Accounts service = accounts;
    detail::start_delivered(
        service,
        [service, vault]() -> std::expected<SyncReport, AccountErrorKind> {
            // The missing vault travels the same path as any failure: apply_failure finds no
            // pending count and returns early, and apply_sync_result then still ends the round.
            if (!vault) {
                return std::unexpected(AccountErrorKind::Internal{});
            }
            return authorized(*service, [&](ApiClient client, const ServerSession& session) {
                return sync_task(client, session, *vault, *service);
            });
        },
        [vault, start, hooks, clocks](std::expected<SyncReport, AccountErrorKind> result) {
            apply_sync_result(result, vault, start, *hooks, clocks);
        });
}

}  // namespace vorlamen::sync
