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

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/fetched_versions.h"
#include "vault/base/item_id.h"
#include "vault/item/item.h"

namespace vorlamen::sync {

// Fetches the versions (`fetch_item_versions`) and learns their unknown signers
// (`fetch_unknown_people`); then opens them in the server's order with `open_fetched_versions`.
[[nodiscard]] std::expected<std::vector<ItemVersion>, ClientError> open_item_versions(
    const ApiClient& client, std::string_view token, SharedVault& vault,
    const vault::ItemId& item_id, std::stop_token cancel = {});

// `open_item_versions` under `authorized`.
[[nodiscard]] std::expected<std::vector<ItemVersion>, AccountErrorKind> item_versions(
    AccountService& service, std::shared_ptr<SharedVault> vault, const vault::ItemId& item_id);

}  // namespace vorlamen::sync
