#pragma once

// Requests that change who holds a space's keys: a member's role, a member's removal from the
// space and a person's removal from a group. The space key is held by admins and owners only, so
// a role change across that line carries the key (to a new holder) or the space's next key (for
// everyone but the one who loses it); a removal carries the next key of every circle the person
// could open. Each function is one request step that ends where the server made the change; the
// sync rounds around it are the caller's.

#include <expected>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/random_bytes.h"
#include "sync/account/account_operations.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/spaces.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// The body of the role request for `member_id` of `space` (as just fetched) to `role`: {"role"}
// first; then "key", the member's grant of the current space key (`wrap_space_key_for`), when a
// plain member becomes admin or owner; or "rotation", the space's next key for the other admins
// and owners in member order (`prepare_space_rotation`), when an admin or owner becomes a plain
// member; "role" alone otherwise. A member not in `space` is InvalidResponse; the grant's and
// the rotation's errors as they come. Sends nothing but the rotation's item listing and fetches.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> member_role_body(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, const vault::IdBytes& member_id, vault::SpaceRole role,
    platform::RandomSource& random = platform::system_random());

// Sets the role of `member_id` in space `space_id`: re-authenticates with `proof` when one is
// given (a change that makes an admin or owner, or changes an owner's role, needs it), reads the
// space (`fetch_space`), builds `member_role_body` and sends PUT "v1/spaces/<id>/members/<uid>";
// the answer's body is ignored. Any step's error ends the call, with nothing sent after it.
[[nodiscard]] std::expected<void, ClientError> set_member_role(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& space_id, const vault::IdBytes& member_id, vault::SpaceRole role,
    const PasswordProof* proof, platform::RandomSource& random = platform::system_random());

// The groups whose keys a removal of `user_id` from `space` replaces, in order: each ordinary
// group the person is in, then the everyone group when the person is in it, the ring opens its
// key and every other member of it has trusted, unchanged keys (otherwise it is left out, to be
// rotated later; the server then marks it pending). Run with the vault's lock held; failures only
// leave the everyone group out.
[[nodiscard]] std::vector<GroupDetail> groups_to_rotate(SharedVault::Guard& vault,
                                                        std::uint64_t own_identity_epoch,
                                                        const SpaceDetail& space,
                                                        const vault::IdBytes& user_id);

// The body of the removal of `user_id` from `space` (as just fetched): {"groupRotations": [one
// `group_rotation_value` per group of `groups_to_rotate`, for its members but the person]} and,
// when the person is an admin or owner, "spaceRotation": the space's next key for the other
// admins and owners, leaving the rotated groups out of its group grants; each rotated group's key
// is then granted to the space at that next key. The new space secret is wiped once the body is
// built. A person not in `space` is InvalidResponse; the rotations' errors as they come.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> remove_member_body(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, const vault::IdBytes& user_id,
    platform::RandomSource& random = platform::system_random());

// Removes `user_id` from space `space_id`: `fetch_space`, `remove_member_body`, then DELETE
// "v1/spaces/<id>/members/<uid>" with the body (answer ignored). A failure before the DELETE
// sends nothing and the person stays.
[[nodiscard]] std::expected<void, ClientError> remove_member(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& space_id, const vault::IdBytes& user_id,
    platform::RandomSource& random = platform::system_random());

// Takes `user_id` out of group `group_id`: the group read afresh (`prepare_group_rotation`), its
// next key built for its members but the person (`build_group_rotation`), then DELETE
// "v1/groups/<id>/members/<uid>" with the `group_rotation_value` (answer ignored). A person not
// in the group is InvalidResponse with nothing sent; any step's error ends the call.
[[nodiscard]] std::expected<void, ClientError> remove_from_group(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& group_id, const vault::IdBytes& user_id,
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::sync
