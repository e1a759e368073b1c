#pragma once

// A fresh vault for the store benchmarks, made the way account set-up makes one.

#include <filesystem>

#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/account_row.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

// Replaces any file at `path` with a new vault whose keyset is sealed under `unlock_key`, and
// returns its store, unlocked. Aborts the benchmark program on failure.
inline vault::VaultStore fresh_vault(const std::filesystem::path& path, vault::KeyView unlock_key) {
    using namespace vorlamen::vault;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    Keyset keyset = *new_keyset();
    AccountRow account;
    account.id = IdBytes{1};
    account.email = "bench@example.com";
    account.kdf = KdfParams{{}, 65536, 3, 4};
    account.keyset_version = 1;
    account.keyset = *seal_keyset(keyset, unlock_key, account.id, 1);
    account.encryption_public_key =
        x25519_public_key(KeyView(keyset.encryption_secret.data(), key_bytes));
    account.signing_public_key = keyset.signing_key.public_key();
    (void)create_vault_file(path);
    return std::move(*finish_create(VaultStore::create(path, account, std::move(keyset)), path));
}

}  // namespace vorlamen::bench
