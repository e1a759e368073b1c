#pragma once

// A vault file of the sync account stocked with the mixed items (sync_bench_items.h), saved in one
// transaction so that building it stays short; each save leaves its pending row, as a local edit
// does. Stops the benchmark program on failure.

#include <cstddef>
#include <filesystem>

#include "bench_check.h"
#include "sync_bench_items.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

// A new vault of `account` at `path` holding `count` items, unlocked.
inline vault::VaultStore stocked_vault(const SyncAccount& account,
                                       const std::filesystem::path& path, std::size_t count) {
    vault::VaultStore store = account.fresh_vault(path);
    auto transaction = must(store.transaction(), "transaction");
    for (std::size_t i = 0; i < count; ++i) {
        check(vault::save_item(store, mixed_item(i)), "save_item");
    }
    check(transaction.commit(), "commit");
    return store;
}

// The vault at `path` opened and unlocked with `account`'s unlock key.
inline vault::VaultStore reopened_vault(const SyncAccount& account,
                                        const std::filesystem::path& path) {
    vault::VaultStore store = must(vault::VaultStore::open(path), "VaultStore::open");
    check(vault::unlock_account(store, account.key()), "unlock_account");
    return store;
}

}  // namespace vorlamen::bench
