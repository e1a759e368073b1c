#pragma once

// A vault file of the sync account stocked with the mixed items (sync_bench_items.h), saved in one
// transaction so that building it stays short, and kept once for all programs that only read it;
// each save leaves its pending row, as a local edit does. Stops the benchmark program on failure.

#include <cstddef>
#include <filesystem>

#include "bench_check.h"
#include "shared_fixture.h"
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

// A copy at `path` of the vault of `count` mixed items that the programs share (filled once by
// `stocked_vault`, shared_fixture.h), unlocked. Its keyset is that of the account that filled it,
// not `account`'s: only the unlock key, the same for every SyncAccount, opens it.
inline vault::VaultStore stocked_copy(const SyncAccount& account, const std::filesystem::path& path,
                                      std::size_t count) {
    const std::filesystem::path fixture =
        shared_fixture("mixed-items", count, 1, [count](const std::filesystem::path& filling) {
            (void)stocked_vault(SyncAccount(), filling, count);
        });
    return copied_vault(fixture, path, account.key());
}

// The vault at `path` opened and unlocked with `account`'s unlock key.
inline vault::VaultStore reopened_vault(const SyncAccount& account,
                                        const std::filesystem::path& path) {
    vault::VaultStore store = must(vault::VaultStore::open(path), "VaultStore::open");
    check(vault::unlock_account(store, account.key()), "unlock_account");
    return store;
}

}  // namespace vorlamen::bench
