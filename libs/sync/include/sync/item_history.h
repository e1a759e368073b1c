#pragma once

// An item's earlier versions, checked and opened for the history: each kept only when it is
// sealed under the item's current key, signed by a person this vault trusts and opens as this
// item. Nothing is stored but the people `fetch_unknown_people` learns.

#include <cstdint>
#include <expected>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

#include "sync/account_error.h"
#include "sync/account_service.h"
#include "sync/api_client.h"
#include "sync/client_error.h"
#include "sync/shared_vault.h"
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

// Fetches the versions (`fetch_item_versions`) and learns their unknown signers
// (`fetch_unknown_people`); then, under the vault's lock and with no request, the trusted signing
// keys, the item's server copy (none is `InvalidResponse`) and its key through the key ring.
// Each version, in the server's order, is left out silently unless: its key epoch is the item
// key's; its signature is 64 bytes by a trusted signer ("signedBy", else the author) and verifies
// over the item id, its owner (its own, else the server copy's; "user" or "space"), version, key
// epoch, author and body; its kind is "version" or "conflict" (opened with the matching
// construction); and its body reads as an item with this id.
[[nodiscard]] std::expected<std::vector<ItemVersion>, ClientError> open_item_versions(
    const ApiClient& client, std::string_view token, SharedVault& vault,
    const vault::ItemId& item_id, std::stop_token cancel = {});

// `open_item_versions` under `authorized`.
[[nodiscard]] std::expected<std::vector<ItemVersion>, AccountErrorKind> item_versions(
    AccountService& service, std::shared_ptr<SharedVault> vault, const vault::ItemId& item_id);

}  // namespace vorlamen::sync
