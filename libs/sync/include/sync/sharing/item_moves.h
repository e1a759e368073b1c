#pragma once

// Moving an item the server holds between the account's personal vault and a space. A move is
// prepared and signed on this device and sent as one request, which the server takes or refuses
// whole; nothing about the item is written locally before it is taken.
//
// Into a space (POST v1/items/<id>/move): the item keeps its key; its content is sealed again as
// the next version owned by the space, the key is wrapped for the space at manage and for the
// space's everyone group at view, and personal manage grants of people outside the space come
// down to edit over the key they already hold.
//
// Out of a space (POST v1/items/<id>/move-out), to the personal vault or into another space: the
// item gets a new key, so that people who saw it only through the old space lose it; every body
// the server keeps is sealed again under that key, and only the people and circles of the new
// owner are granted it.
//
// Every call runs on the caller's thread, takes the vault's lock only around its local steps and
// never across a request.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/keys/circle_entries.h"
#include "sync/keys/key_ring.h"
#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "sync/records/item_versions.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/spaces.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::sync {

// "v1/items/<id>/move" and "v1/items/<id>/move-out", the id as 36 lower-case characters.
[[nodiscard]] std::string move_path(const vault::ItemId& item_id);
[[nodiscard]] std::string move_out_path(const vault::ItemId& item_id);

// The view grant of `item_key` for a space's everyone group: {"granteeKeyEpoch": the group's key
// epoch, "wrappedKey": the key wrapped for the group's public key, "signature": the item-access
// statement signed by `account_id` with `signing_key`}, bytes in base64url. A wrapping failure
// (a failing random source included) is its `Vault` error.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> everyone_access_grant(
    const ItemKey& item_key, const vault::ItemId& item_id, const GroupEntry& group,
    const vault::IdBytes& account_id, const vault::SigningKey& signing_key,
    platform::RandomSource& random = platform::system_random());

// The body of a move of `item_id` into `space` (as `fetch_space` gave it), built under the
// vault's lock from `access` (the item's access list): "baseVersion", "version" (base + 1),
// "keyEpoch", "ciphertext", "signature" (the version statement with the space as owner),
// "spaceId", "spaceAccess", "downgrades" (one edit statement per manage grant of a user outside
// the space's members, in list order) and, only when the ring holds an everyone group of the
// space, "everyoneAccess". With `check_circles`, an everyone group that the details and the
// cached circles do not agree on is Api {409, "stale_circles"}. No server copy is
// `InvalidResponse`; a copy the account does not own as its personal item Api {403,
// "forbidden"}; a downgrade whose wrapped key is shorter than 33 bytes `InvalidResponse`; the
// key ring's, the store's and the sealing's failures pass through. Writes nothing; item keys and
// the opened item are wiped on every path.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> move_into_space_body(
    SharedVault::Guard& vault, const vault::ItemId& item_id, const SpaceDetail& space,
    const AccessListJson& access, bool check_circles,
    platform::RandomSource& random = platform::system_random());

// The body of a move of `item_id` out of its space, built under the vault's lock: the local item
// sealed at the server copy's version + 1, then re-keyed (`rekey_item`) for the new owner, which
// is `destination` (its members the only users that keep manage) or, with none, the account
// itself; written as an item push body with "spaceId" appended for a destination. `access` and
// `versions` are the item's access list and history. A copy that is not owned by a space, is
// owned by the destination already, or that the account holds below manage is Api {403,
// "forbidden"}; no server copy `InvalidResponse`; with `check_circles` a destination whose
// everyone group the cached circles do not agree on Api {409, "stale_circles"}; `rekey_item`'s
// failures as it gives them. `account_key_epoch` is the epoch of the account's encryption key.
// Writes nothing.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> move_out_body(
    SharedVault::Guard& vault, const vault::ItemId& item_id,
    const std::optional<SpaceDetail>& destination, const AccessListJson& access,
    const std::vector<VersionJson>& versions, std::uint64_t account_key_epoch, bool check_circles);

// One attempt of a move into a space: the space and the item's access list fetched, the body
// built (`move_into_space_body`), then the POST. Gives the item as the server now holds it,
// checked by no one yet and not stored. A refusal because the item changed is Api {409,
// "version_conflict"}; other errors as they come (the request's, the body's). Nothing is sent
// when the body cannot be built.
[[nodiscard]] std::expected<ItemJson, ClientError> move_item_into_space(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, const vault::IdBytes& space_id, bool check_circles);

// One attempt of a move out: the destination (when given), the item's access list and its
// history fetched; the listed people whose identity verifies remembered (trust on first use) and
// the signers of the history the vault does not know fetched; the body built (`move_out_body`);
// then the POST. Results as `move_item_into_space`.
[[nodiscard]] std::expected<ItemJson, ClientError> move_item_out_of_space(
    SharedVault& vault, const ApiClient& client, const ServerSession& session,
    const vault::ItemId& item_id, const std::optional<vault::IdBytes>& destination,
    bool check_circles);

// A move into a space with its sync rule: when the item has changes the server has not taken, no
// server copy or a pending re-key (`item_needs_sync_before_move`), one sync round first and one
// attempt without the circles check; otherwise an attempt with the check, and after any 409 one
// sync round and one more attempt without it, whose result is final. A failed round ends the
// move with its error.
[[nodiscard]] std::expected<ItemJson, ClientError> move_items_to_space(
    SharedVault& vault, const ApiClient& client, const ServerSession& session,
    const vault::ItemId& item_id, const vault::IdBytes& space_id);

// A move out with the same sync rule.
[[nodiscard]] std::expected<ItemJson, ClientError> move_items_out(
    SharedVault& vault, const ApiClient& client, const ServerSession& session,
    const vault::ItemId& item_id, const std::optional<vault::IdBytes>& destination);

}  // namespace vorlamen::sync
