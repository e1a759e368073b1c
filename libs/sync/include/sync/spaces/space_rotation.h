#pragma once

// New key pairs for spaces and groups. A rotation draws a fresh secret, grants it to the people
// who keep it, re-wraps every key that hangs under the old pair (a space's group keys, a circle's
// item keys) to the new public key and signs that key, all in one body; nothing is stored
// locally, and each device learns its grant of the new key from its next round.
//
// Before re-wrapping, the items a circle lists are caught up: an item whose stored server copy is
// missing or at another key epoch is fetched, checked and stored.

#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/circle_records.h"
#include "sync/records/item_json.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/space_grants.h"
#include "sync/spaces/space_records.h"
#include "sync/spaces/spaces.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::sync {

// Stores a server item fetched outside a round: its author and granter fetched when the vault
// does not know them, then under the vault's lock the item checked (`check_server_item_version`,
// InvalidResponse with nothing stored) and, unless a content change of it is pending (then
// nothing is stored, the local edit goes first), its server copy stored not applied, so that the
// next round opens and merges it. A newer copy already stored is no error; other store failures
// are `Vault`, a locked vault `Closed` or `Vault` (Locked).
[[nodiscard]] std::expected<void, ClientError> store_fetched_item(SharedVault& vault,
                                                                  const ApiClient& client,
                                                                  std::string_view token,
                                                                  const ItemJson& item,
                                                                  std::stop_token cancel = {});

// Fetches and stores (`store_fetched_item`), in order, every listed item whose stored server copy
// is missing or at another key epoch than listed; an answer carrying another item than the one
// asked for is `InvalidResponse`. The first failure ends the walk and is
// returned, the items before it staying stored; the lock is never held across a request.
[[nodiscard]] std::expected<void, ClientError> catch_up_listed_items(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    std::span<const ListedItemJson> items, std::stop_token cancel = {});

// A prepared space rotation: the body to send, and the new secret with its epoch, which the
// caller wipes (it does on destruction) once the request is done.
struct SpaceRotation {
    nlohmann::ordered_json body;
    vault::SecretBytes secret;
    std::uint64_t key_epoch = 0;
};

// The rotation of `space` (as just fetched) to a new key pair at its key epoch + 1: the space's
// items listed and caught up; then, under one hold of the vault's lock, a new secret from
// `random` granted to each of `recipients` in order (the account itself at the session's identity
// epoch), every group of the space not in `excluded` re-granted at its own key epoch and the
// everyone group last (left out when the ring lacks it), every listed item granted to the space
// at manage, and the new public key signed. The body is {"keyEpoch", "publicKey",
// "publicKeySignature", "admins": [{"userId", "wrappedKey", "signature"}…], "groups":
// [{"groupId", "keyEpoch", "wrappedKey", "signature"}…], "items": [{"itemId", "itemKeyEpoch",
// "wrappedKey", "signature"}…]}, bytes in base64url. Errors, with no body: the listing's and the
// catch-up's as they come; a locked vault Vault(Locked); a failing source Vault(Random); a
// recipient the vault does not know InvalidResponse, one whose keys changed KeysChanged (no
// recipient is skipped); an ordinary group the ring lacks InvalidResponse; the item re-grant's
// (`regrant_circle_items`). Sends nothing but the listing and the item fetches.
[[nodiscard]] std::expected<SpaceRotation, ClientError> prepare_space_rotation(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, std::span<const vault::IdBytes> recipients,
    const std::set<vault::IdBytes>& excluded = {},
    platform::RandomSource& random = platform::system_random());

// A group as its space's fresh detail shows it, with that space's key.
struct PreparedGroup {
    GroupDetail group;
    vault::IdBytes space_id{};
    std::uint64_t space_key_epoch = 0;
    vault::PublicKey space_public_key{};
};

// The group `group_id` of a space the account holds: its space found in the vault's circle cache
// (a group not cached is Api {403, "forbidden"}), the space fetched afresh (its error returned)
// and the group looked for among its groups, then as its everyone group (absent:
// InvalidResponse).
[[nodiscard]] std::expected<PreparedGroup, ClientError> prepare_group_rotation(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& group_id);

// One grant of a new group key to a member.
struct GroupMemberGrant {
    vault::IdBytes user_id{};
    vault::HpkeCiphertext wrapped_key;
    vault::Signature signature{};
};

// A built group rotation, ready to be written with `group_rotation_value`.
struct GroupRotation {
    vault::IdBytes group_id{};
    std::uint64_t key_epoch = 0;
    vault::PublicKey public_key{};
    vault::Signature public_key_signature{};
    vault::HpkeCiphertext space_wrapped_key;
    vault::Signature space_signature{};
    std::vector<GroupMemberGrant> members;
    std::vector<CircleItemGrant> items;
};

// {"groupId", "keyEpoch", "publicKey", "publicKeySignature", "spaceKey": {"wrappedKey",
// "signature"}, "members": [{"userId", "wrappedKey", "signature"}…], "items": [{"itemId",
// "itemKeyEpoch", "wrappedKey", "signature"}…]}, ids as 36 lower-case characters, bytes in
// base64url.
[[nodiscard]] nlohmann::ordered_json group_rotation_value(const GroupRotation& rotation);

// The rotation of the prepared group to a new key at its key epoch + 1: its items listed
// ("v1/groups/<id>/items") and caught up; then under one hold of the vault's lock a new secret
// from `random`, granted to each of `members` in order (the account itself at the session's
// identity epoch) and to the space at its key epoch, every listed item re-granted with its listed
// permission, the public key signed; the secret is wiped before returning. Errors, with nothing
// built: the listing's and catch-up's; a locked vault Vault(Locked); a failing source
// Vault(Random); a member the vault does not know InvalidResponse, one whose keys changed
// KeysChanged; the item re-grant's.
[[nodiscard]] std::expected<GroupRotation, ClientError> build_group_rotation(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const PreparedGroup& prepared, std::span<const vault::IdBytes> members,
    platform::RandomSource& random = platform::system_random());

// Rotates group `group_id`: `prepare_group_rotation`, every member of the fresh group whatever
// their role, `build_group_rotation`, then POST "v1/groups/<id>/rotate" with the value (its answer
// not used). Any step's error is returned; nothing is sent before the body is whole.
[[nodiscard]] std::expected<void, ClientError> rotate_group_keys(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& group_id, platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::sync
