#pragma once

// A fresh vault for the store benchmarks, made the way account set-up makes one.

#include <filesystem>
#include <system_error>

#include "bench_check.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/account_row.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

// Replaces any file at `path` with a new vault whose keyset is sealed under `unlock_key`, and
// returns its store, unlocked. Stops the benchmark program on failure.
inline vault::VaultStore fresh_vault(const std::filesystem::path& path, vault::KeyView unlock_key) {
    using namespace vorlamen::vault;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        fail("create_directories", error.message());
    }
    std::filesystem::remove(path, error);
    if (error) {
        fail("remove", error.message());
    }
    Keyset keyset = must(new_keyset(), "new_keyset");
    AccountRow account;
    account.id = IdBytes{1};
    account.email = "bench@example.com";
    account.kdf = KdfParams{{}, 65536, 3, 4};
    account.keyset_version = 1;
    account.keyset = must(seal_keyset(keyset, unlock_key, account.id, 1), "seal_keyset");
    account.encryption_public_key =
        x25519_public_key(KeyView(keyset.encryption_secret.data(), key_bytes));
    account.signing_public_key = keyset.signing_key.public_key();
    check(create_vault_file(path), "create_vault_file");
    return must(finish_create(VaultStore::create(path, account, std::move(keyset)), path),
                "VaultStore::create");
}

}  // namespace vorlamen::bench
