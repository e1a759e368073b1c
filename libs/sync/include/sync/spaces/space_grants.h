#pragma once

// Item grants for a circle's key pair: every listed item of a space or group handed to that
// circle, the item keys opened from the stored server copies with the key ring.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/keys/key_ring.h"
#include "sync/records/circle_records.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/space_records.h"
#include "vault/base/transcript.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// A space's current key wrapped for one member and signed by the account.
struct SpaceKeyGrant {
    std::uint64_t key_epoch = 0;
    vault::HpkeCiphertext wrapped_key;
    vault::Signature signature{};
};

// {"keyEpoch", "wrappedKey", "signature"} in that order, the bytes in base64url.
[[nodiscard]] nlohmann::ordered_json space_key_grant_value(const SpaceKeyGrant& grant);

// The grant of space `space_id`'s current key for `member_id`, from the ring the vault's cached
// circles unlock (dropped, its keys wiped, before returning), to the member's trusted keys
// (`member_identity_keys` with `own_identity_epoch`), signed over the org key grant statement.
// A space the ring lacks is Api {403, "forbidden"}; an unknown member `InvalidResponse`; a member
// whose keys changed `KeysChanged`; the ring's and the store's failures as they come. Run with
// the vault's lock held.
[[nodiscard]] std::expected<SpaceKeyGrant, ClientError> wrap_space_key_for(
    SharedVault::Guard& vault, std::uint64_t own_identity_epoch, const vault::IdBytes& space_id,
    const vault::IdBytes& member_id);
// The same under its own hold of the vault's lock.
[[nodiscard]] std::expected<SpaceKeyGrant, ClientError> spaces_locked_call(
    SharedVault& vault, std::uint64_t own_identity_epoch, const vault::IdBytes& space_id,
    const vault::IdBytes& member_id);

// Gives a member the space's current key: `fetch_space`, the member found by id (none is
// `InvalidResponse`, nothing sent), the grant built under the vault's lock, then PUT
// "v1/spaces/<id>/members/<uid>" with {"role": the member's current role, "key": the grant}; the
// answer's body is not used and no sync round follows. A space the ring lacks is Api {403,
// "forbidden"} before the PUT. Any step's error is returned; safe to repeat whole after a 401.
[[nodiscard]] std::expected<void, ClientError> grant_member_space_key(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& space_id, const vault::IdBytes& member_id);

// Adds `user_id` to group `group_id` with `role` (Manager or Member) or changes its role: the
// group's current key from the ring the cached circles unlock, wrapped for the person's trusted
// keys and signed over the team key grant statement, sent with PUT
// "v1/groups/<id>/members/<uid>" as {"role", "key": {"keyEpoch", "wrappedKey", "signature"}};
// the answer's body is not used. A group the ring lacks is Api {403, "forbidden"} and a role of
// None `InvalidResponse`, both without a request; an unknown person is `InvalidResponse`, one
// whose keys changed `KeysChanged`; a request's error as it comes.
[[nodiscard]] std::expected<void, ClientError> set_group_member(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& group_id, const vault::IdBytes& user_id, GroupRole role);

// One item's key wrapped for a circle and signed by the account.
struct CircleItemGrant {
    vault::ItemId item_id;
    std::uint64_t item_key_epoch = 0;
    vault::HpkeCiphertext wrapped_key;
    vault::Signature signature{};
};

// {"itemId", "itemKeyEpoch", "wrappedKey", "signature"} in that order, the id as 36 lower-case
// characters, the bytes in base64url.
[[nodiscard]] nlohmann::ordered_json circle_item_grant_value(const CircleItemGrant& grant);

// GET `path` ("v1/spaces/<id>/items" or "v1/groups/<id>/items") with the session token, read as
// `ListedItemsJson`: 204 or another body is `InvalidResponse`, another status `Api`, no answer
// `Network`.
[[nodiscard]] std::expected<ListedItemsJson, ClientError> list_circle_items(
    const ApiClient& client, std::string_view token, std::string_view path,
    std::stop_token cancel = {});

// The grants of every listed item, in order, for `grantee` (a group or a space) at
// `grantee_key_epoch` with `grantee_public_key`, signed by the ring's account. Each item key is
// opened from the stored server copy with `ring`; the permission is `replacement` when given,
// else the listed one ("view" and "fill" read as view). Errors, the first ending the walk with no
// grant handed back: no stored copy, a key the ring cannot open, or an unknown permission is
// `InvalidResponse`; an item key at another epoch than listed is Api {409, "stale_key"}; a
// database failure `Vault`; a failed wrap `Vault`. Run with the vault's lock held.
[[nodiscard]] std::expected<std::vector<CircleItemGrant>, ClientError> regrant_circle_items(
    vault::VaultStore& store, const KeyRing& ring, std::span<const ListedItemJson> items,
    const vault::OwnerRef& grantee, std::uint64_t grantee_key_epoch,
    vault::PublicKeyView grantee_public_key,
    std::optional<vault::ItemPermission> replacement = std::nullopt);

}  // namespace vorlamen::sync
