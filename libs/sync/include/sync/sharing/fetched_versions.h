#pragma once

// An item's fetched earlier versions checked and opened against what the vault holds, with no
// request: the trusted signing keys, the item's server copy and its key through the key ring.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/records/item_versions.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/item/item.h"

namespace vorlamen::sync {

// One opened version. The item holds its secrets and wipes them when dropped.
struct ItemVersion {
    vault::Item item;
    std::uint64_t version = 0;
    // "createdAt" in Unix milliseconds (`vault::parse_timestamp`), or the item's updated_at when
    // it does not read.
    std::int64_t created_at = 0;
    bool conflict = false;  // a kept edit that lost against a newer version
};

// Under the vault's lock: the trusted signing keys (`load_signer_keys`), the item's server copy
// (none is `InvalidResponse`) and its key through the key ring. Each version, in the given order,
// is left out silently unless: its key epoch is the item key's; its signature is 64 bytes by a
// trusted signer ("signedBy", else the author) and verifies over the item id, its owner (its own,
// else the server copy's; "user" or "space"), version, key epoch, author and body; its kind is
// "version" or "conflict" (opened with the matching construction); and its body reads as an item
// with this id. A locked vault or a database failure is `Vault`.
[[nodiscard]] std::expected<std::vector<ItemVersion>, ClientError> open_fetched_versions(
    SharedVault& vault, const vault::ItemId& item_id, std::span<const VersionJson> versions);

}  // namespace vorlamen::sync
