#pragma once

// The local cache of the account's spaces and groups: the table `server_circles` of the vault,
// one row per circle (kind "space" or "group", the 16-byte id, the record's stored form). It holds
// exactly the circles of the last answer stored, so that the key ring can check and open them
// without the network. Nothing in it needs the vault unlocked: public keys and wrapped keys only.
//
// Both calls run on the caller's thread with the vault lock held for the whole call.

#include <expected>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/records/circle_records.h"
#include "vault/base/transcript.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

struct StoredCircles {
    std::vector<SpaceJson> spaces;
    std::vector<GroupJson> groups;
};

// The cached records, in row order (kind, then id bytes). A row whose kind is neither "space" nor
// "group", or whose json does not read as its kind's record, is skipped without a word; the id
// column is not consulted (a record's id is its JSON "id"). A database failure is `Vault`.
[[nodiscard]] std::expected<StoredCircles, ClientError> load_stored_circles(
    vault::VaultStore& store);

// The ids of every space with its own grant and every group with its own grant or its space's,
// sorted and without repeats. Spaces and groups share the one set.
[[nodiscard]] std::vector<vault::IdBytes> granted_circle_ids(const std::vector<SpaceJson>& spaces,
                                                             const std::vector<GroupJson>& groups);

// Replaces the cache with `spaces` and `groups`; true when the granted ids changed. Rows equal
// to the cached ones (same kinds, ids and stored forms) write nothing. Otherwise, in one
// transaction, every cached row is deleted by its stored kind and id bytes (unreadable rows and
// ids of another length included), then the new rows are inserted, spaces first, each list in
// the given order. Two records of one kind with one id, or any database failure, fail with
// `Vault` and leave the cache as it was.
[[nodiscard]] std::expected<bool, ClientError> store_circles(vault::VaultStore& store,
                                                             const std::vector<SpaceJson>& spaces,
                                                             const std::vector<GroupJson>& groups);

}  // namespace vorlamen::sync
