/*
 * Changes who belongs to a space or a group, and in which role, and renews the keys that a leaving
 * or demoted member held. set_member_role and remove_member first fetch the space, then have
 * member_role_body or remove_member_body build the JSON, and send it in one request, so the change
 * and its new keys reach the server together. remove_from_group does the same for a single group.
 * Nothing is sent to change the membership until every grant and rotation has been built, and a
 * failure on the way ends the call.
 */
#include "sync/spaces/member_changes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sync/account/account_changes.h"
#include "sync/keys/key_ring.h"
#include "sync/records/identities.h"
#include "sync/spaces/space_grants.h"
#include "sync/spaces/space_rotation.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::sync {
namespace {

// Every role but Member holds the space's key. The functions below compare this before and after a
// change to decide between granting the key, renewing it and leaving it alone.
bool holds_space_key(vault::SpaceRole role) {
    return role != vault::SpaceRole::Member;
}

// The result points into space.members, so it is valid only as long as that space lives and its
// list is unchanged. It is null if the user is not a member.
const SpaceMember* member_in(const SpaceDetail& space, const vault::IdBytes& user_id) {
    const auto found = std::find_if(space.members.begin(), space.members.end(),
                                    [&](const SpaceMember& m) { return m.user_id == user_id; });
    return found == space.members.end() ? nullptr : &*found;
}

bool in_group(const GroupDetail& group, const vault::IdBytes& user_id) {
    return std::any_of(group.members.begin(), group.members.end(),
                       [&](const GroupMember& m) { return m.user_id == user_id; });
}

// Keeps the group's order. A user who is not in the group changes nothing, and a group of that
// user alone gives an empty list.
std::vector<vault::IdBytes> members_but(const GroupDetail& group, const vault::IdBytes& user_id) {
    std::vector<vault::IdBytes> kept;
    for (const GroupMember& member : group.members) {
        if (member.user_id != user_id) {
            kept.push_back(member.user_id);
        }
    }
    return kept;
}

// The admins and owners but `user_id`, in member order: who holds the space's next key.
std::vector<vault::IdBytes> other_key_holders(const SpaceDetail& space,
                                              const vault::IdBytes& user_id) {
    const vault::IdBytes leave_out[] = {user_id};
    std::vector<vault::IdBytes> holders;
    for (const SpaceMember& member : other_flagged_members(space.members, leave_out)) {
        holders.push_back(member.user_id);
    }
    return holders;
}

// Reduces an answer to success or error, for requests whose JSON answer is of no use.
std::expected<void, ClientError> sent(std::expected<nlohmann::ordered_json, ClientError> answer) {
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return {};
}

std::string member_path(const vault::IdBytes& space_id, const vault::IdBytes& user_id) {
    return space_path(space_id) + "/members/" + uuid_text(user_id);
}

}  // namespace

// Builds the body for a role change by comparing the old role with the new one. Raising a Member
// to a role with the key adds a grant under "key"; lowering such a role to Member adds a
// "rotation", as that person knows the present key. A change between two roles that both hold the
// key, or no change at all, sends the role alone.
std::expected<nlohmann::ordered_json, ClientError> member_role_body(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, const vault::IdBytes& member_id, vault::SpaceRole role,
    platform::RandomSource& random) {
    const SpaceMember* member = member_in(space, member_id);
    if (member == nullptr) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    nlohmann::ordered_json body = {{"role", std::string(vault::space_role_name(role))}};
    if (holds_space_key(role) && !holds_space_key(member->role)) {
        auto grant = spaces_locked_call(vault, session.identity_epoch, space.space.id, member_id);
        if (!grant) {
            return std::unexpected(std::move(grant.error()));
        }
        body["key"] = space_key_grant_value(*grant);
    } else if (!holds_space_key(role) && holds_space_key(member->role)) {
        // The demoted member is left out of the holders here, since the space passed in still
        // lists the old role.
        const std::vector<vault::IdBytes> holders = other_key_holders(space, member_id);
        auto rotation = prepare_space_rotation(client, session, vault, space, holders, {}, random);
        if (!rotation) {
            return std::unexpected(std::move(rotation.error()));
        }
        body["rotation"] = std::move(rotation->body);
    }
    return body;
}

std::expected<void, ClientError> set_member_role(const ApiClient& client,
                                                 const ServerSession& session, SharedVault& vault,
                                                 const vault::IdBytes& space_id,
                                                 const vault::IdBytes& member_id,
                                                 vault::SpaceRole role, const PasswordProof* proof,
                                                 platform::RandomSource& random) {
    // A null proof skips this step. If there is one, it must be accepted before the space is
    // fetched or any key is prepared.
    if (proof != nullptr) {
        if (auto proved =
                reauthenticate(client, session.token.view(), proof->account, proof->login_key);
            !proved) {
            return proved;
        }
    }
    // Fetched anew, so that the choice between grant and rotation rests on the member's role as
    // the server has it now.
    auto space = fetch_space(client, session.token.view(), vault, space_id);
    if (!space) {
        return std::unexpected(std::move(space.error()));
    }
    auto body = member_role_body(client, session, vault, *space, member_id, role, random);
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    return sent(send_json(client, Method::Put, member_path(space_id, member_id),
                          session.token.view(), *body));
}

// Gives the groups whose key must be renewed when the user leaves. Ordinary groups are included
// whenever the user is in them. The everyone group is added only if this device can really rotate
// it: it needs the present group key and the identity keys of all who stay. If it cannot, that
// group is left out without an error, so that the removal itself can still go ahead.
std::vector<GroupDetail> groups_to_rotate(SharedVault::Guard& vault,
                                          std::uint64_t own_identity_epoch,
                                          const SpaceDetail& space, const vault::IdBytes& user_id) {
    std::vector<GroupDetail> affected;
    for (const GroupDetail& group : space.groups) {
        if (in_group(group, user_id)) {
            affected.push_back(group);
        }
    }
    if (!space.everyone || !in_group(*space.everyone, user_id)) {
        return affected;
    }
    auto ring = unlock_circle_keys(vault);
    if (!ring) {
        return affected;
    }
    // Only the presence of the key matters here, so the ring is dropped at once, before the
    // members are checked.
    bool rotatable = ring->group_key(space.everyone->id) != nullptr;
    ring->drop();
    for (const GroupMember& member : space.everyone->members) {
        if (!rotatable) {
            break;
        }
        // The leaving user gets no new key, so missing identity keys for that user do not count.
        // With A leaving and B and C staying, one missing key for C is enough to leave the
        // everyone group out.
        if (member.user_id != user_id) {
            rotatable =
                member_identity_keys(vault.store(), own_identity_epoch, member.user_id).has_value();
        }
    }
    if (rotatable) {
        affected.push_back(*space.everyone);
    }
    return affected;
}

// Builds the body for a removal in a fixed order: find the affected groups, rotate the space key
// if the member holds it, then rotate each group. The space comes before the groups because each
// group's new key is granted to the space key that will be in force afterwards.
std::expected<nlohmann::ordered_json, ClientError> remove_member_body(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, const vault::IdBytes& user_id, platform::RandomSource& random) {
    const SpaceMember* member = member_in(space, user_id);
    if (member == nullptr) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    std::vector<GroupDetail> affected;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        // The guard lives only in this block; the rotations below are given the shared vault
        // itself, not the guard.
        affected = groups_to_rotate(*guard, session.identity_epoch, space, user_id);
    }
    // The groups that get a rotation of their own in this request, passed on to the space
    // rotation.
    std::set<vault::IdBytes> excluded;
    for (const GroupDetail& group : affected) {
        excluded.insert(group.id);
    }

    // The key each group rotation grants its new key to: the space's present one, or its next
    // one when that is rotated in the same request.
    PreparedGroup prepared;
    prepared.space_id = space.space.id;
    prepared.space_key_epoch = space.space.key_epoch;
    prepared.space_public_key = space.space.public_key;
    std::optional<SpaceRotation> space_rotation;
    // A plain Member never held the space key, so it stays: at epoch 4, the group rotations are
    // prepared for epoch 4. When a key holder leaves, the epoch and public key of the prepared
    // rotation take its place.
    if (holds_space_key(member->role)) {
        const std::vector<vault::IdBytes> holders = other_key_holders(space, user_id);
        auto rotation =
            prepare_space_rotation(client, session, vault, space, holders, excluded, random);
        if (!rotation) {
            return std::unexpected(std::move(rotation.error()));
        }
        prepared.space_key_epoch = rotation->key_epoch;
        // The rotation carries the secret, so its public half is worked out here. This has to
        // happen before the rotation is moved into space_rotation.
        prepared.space_public_key =
            vault::x25519_public_key(vault::KeyView(rotation->secret.data(), vault::key_bytes));
        space_rotation.emplace(std::move(*rotation));
    }

    // An explicit array, so a member who was in no group gives [] and not null.
    nlohmann::ordered_json group_rotations = nlohmann::ordered_json::array();
    for (const GroupDetail& group : affected) {
        // Only the group changes from one round to the next; space id, epoch and public key were
        // settled above and are shared by all.
        prepared.group = group;
        const std::vector<vault::IdBytes> kept = members_but(group, user_id);
        auto rotation = build_group_rotation(client, session, vault, prepared, kept, random);
        if (!rotation) {
            return std::unexpected(std::move(rotation.error()));
        }
        group_rotations.push_back(group_rotation_value(*rotation));
    }
    nlohmann::ordered_json body = {{"groupRotations", std::move(group_rotations)}};
    // The key is present only when the space is rotated; a plain Member's removal carries
    // groupRotations alone.
    if (space_rotation) {
        body["spaceRotation"] = std::move(space_rotation->body);
    }
    // `space_rotation` wipes the new space secret when it goes out of scope here.
    return body;
}

std::expected<void, ClientError> remove_member(const ApiClient& client,
                                               const ServerSession& session, SharedVault& vault,
                                               const vault::IdBytes& space_id,
                                               const vault::IdBytes& user_id,
                                               platform::RandomSource& random) {
    auto space = fetch_space(client, session.token.view(), vault, space_id);
    if (!space) {
        return std::unexpected(std::move(space.error()));
    }
    auto body = remove_member_body(client, session, vault, *space, user_id, random);
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    return sent(send_json(client, Method::Delete, member_path(space_id, user_id),
                          session.token.view(), *body));
}

// Takes a user out of one group and leaves the space and its key as they are. The rotation is the
// whole body of the request, not wrapped in a list as in remove_member_body.
std::expected<void, ClientError> remove_from_group(const ApiClient& client,
                                                   const ServerSession& session, SharedVault& vault,
                                                   const vault::IdBytes& group_id,
                                                   const vault::IdBytes& user_id,
                                                   platform::RandomSource& random) {
    auto prepared = prepare_group_rotation(client, session, vault, group_id);
    if (!prepared) {
        return std::unexpected(std::move(prepared.error()));
    }
    // Checked against the group as just prepared, before any new key is made. Without this, a user
    // who is not in the group would cause a rotation that removes nobody.
    if (!in_group(prepared->group, user_id)) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    const std::vector<vault::IdBytes> kept = members_but(prepared->group, user_id);
    auto rotation = build_group_rotation(client, session, vault, *prepared, kept, random);
    if (!rotation) {
        return std::unexpected(std::move(rotation.error()));
    }
    return sent(send_json(client, Method::Delete,
                          "v1/groups/" + uuid_text(group_id) + "/members/" + uuid_text(user_id),
                          session.token.view(), group_rotation_value(*rotation)));
}

}  // namespace vorlamen::sync
