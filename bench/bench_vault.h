#pragma once

// Helpers of the store benchmarks: a fresh vault made the way account set-up makes one and the
// process's resident memory (and, through paired_timing.h, timing in turns beside a baseline).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench_check.h"
#include "paired_timing.h"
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

// The resident set of this process in bytes (/proc/self/statm), after handing free heap pages
// back to the system, so a difference of two readings counts what the code in between keeps.
inline double resident_bytes() {
    malloc_trim(0);
    unsigned long size = 0;
    unsigned long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"); statm != nullptr) {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace vorlamen::bench
