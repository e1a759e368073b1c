#pragma once

// Server copies of items and their way into the working copy: a pulled item is admitted to
// `server_items` only once its version and access signatures are proved against known people,
// and every server copy the working copy has not caught up with is opened and written to it,
// leaving alone what this device changed and has not pushed yet.

#include <cstddef>
#include <expected>
#include <set>
#include <stop_token>
#include <string_view>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/sync_report.h"
#include "sync/records/circle_records.h"
#include "sync/records/identities.h"
#include "sync/records/item_json.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "vault/base/transcript.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// The people whose signatures the items carry: each item's "authorId" and its access
// "grantedBy", ascending by bytes, without repeats.
[[nodiscard]] std::set<vault::IdBytes> sorted_item_ids(const std::vector<ItemJson>& items);

// The people whose signatures the circles carry: each space's "signedBy" and the "wrappedBy" of
// its key grant, each group's "signedBy" and the "wrappedBy" of its "key" and "spaceKey".
[[nodiscard]] std::set<vault::IdBytes> circle_people_ids(const std::vector<SpaceJson>& spaces,
                                                         const std::vector<GroupJson>& groups);

// Keeps one pulled item as its server copy, unapplied, with `store` held. `signers` is the
// account's and its contacts' signing keys (`load_signer_keys`). An item that fails its checks,
// or whose version is below the highest the store has seen, adds 1 to `report.failed` and is
// skipped (success). Nothing is stored while a content change of the item is pending, nor when
// the stored copy equals it in every field. Errors: the store's failure.
[[nodiscard]] std::expected<void, ClientError> store_server_item(vault::VaultStore& store,
                                                                 const SignerKeys& signers,
                                                                 const ItemJson& item,
                                                                 SyncReport& report);

// Fetches the people the circles name and the vault does not know, then replaces the circle
// cache with `spaces` and `groups` under one hold of the vault's lock, never held across a
// request. True when the set of circles whose keys the account holds changed. Errors: those of
// `fetch_unknown_people` and `store_circles`, `Closed`.
[[nodiscard]] std::expected<bool, ClientError> store_circles_and_people(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const std::vector<SpaceJson>& spaces, const std::vector<GroupJson>& groups,
    std::stop_token cancel = {});

// Brings the working copy up to every unapplied server copy, in table order and in batches of at
// most `batch_rows` rows (0 reads as 1): each batch is one hold of the vault's lock and one
// transaction, with a key ring of the cached circles built under it. A row whose item has a
// pending content change is skipped; one that does not open adds 1 to `report.failed`; both stay
// unapplied. Otherwise the server's item is written with the working copy's favourite and
// archived state, takes the server's trash state unless a trash or restore is pending, and is
// marked applied, adding 1 to `report.applied`. Then the named records are applied under one
// more hold (see `apply_server_records`). A store found locked ends the pass with success, the
// rest staying unapplied. Errors: `Closed`, the key ring's or the store's failure (the batch is
// rolled back; earlier batches stay applied), and `Network` when `cancel` was asked to stop
// before a batch (the batches before it stay applied).
[[nodiscard]] std::expected<void, ClientError> apply_server_changes(SharedVault& vault,
                                                                    SyncReport& report,
                                                                    std::size_t batch_rows,
                                                                    std::stop_token cancel = {});

// With `store` held: true when it is unlocked and neither a server copy nor a named record waits
// to be applied, so that `apply_server_changes` would change nothing. The store's failure.
[[nodiscard]] std::expected<bool, ClientError> nothing_to_apply(vault::VaultStore& store);

}  // namespace vorlamen::sync
