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

#include "sync/api_client.h"
#include "sync/client_error.h"
#include "sync/key_ring.h"
#include "sync/space_records.h"
#include "vault/base/transcript.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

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
