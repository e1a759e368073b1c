#pragma once

// One vault per process for the targets that hand the store's readers their values: created in
// the temporary folder on first use with a fixed account and keyset, removed at exit. Each input
// runs in a `ScratchSession`: the store unlocked afresh (no item or icon cached by an earlier
// input) inside a transaction that is rolled back, so no input sees another's rows.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "fuzz_check.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vorlamen::fuzz {

inline constexpr vault::IdBytes scratch_account_id{0xac, 0xc0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                                   0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e};

// The keyset plaintext: format 1, then the three 32-byte secrets.
inline vault::Keyset scratch_keyset() {
    std::array<std::uint8_t, vault::keyset_plaintext_bytes> plaintext{};
    plaintext[0] = vault::keyset_format_version;
    for (std::size_t i = 1; i < plaintext.size(); ++i) {
        plaintext[i] = static_cast<std::uint8_t>(0x10 + (i - 1) / 32);
    }
    auto keyset = vault::parse_keyset(plaintext);
    require(keyset.has_value());
    return std::move(*keyset);
}

// A new vault at `path` (replacing any file there) for the fixed account, unlocked.
inline vault::VaultStore create_scratch_store(const std::filesystem::path& path,
                                              vault::KeyView unlock_key) {
    const vault::Keyset keyset = scratch_keyset();
    vault::AccountRow row;
    row.id = scratch_account_id;
    row.email = "fuzz@example.com";
    row.device_id.fill(0xde);
    row.kdf = vault::KdfParams{{}, 65536, 3, 4};
    row.keyset_version = 1;
    auto sealed = vault::seal_keyset(keyset, unlock_key, row.id, row.keyset_version);
    require(sealed.has_value());
    row.keyset = std::move(*sealed);
    row.encryption_public_key =
        vault::x25519_public_key(vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
    row.signing_public_key = keyset.signing_key.public_key();

    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    require(vault::create_vault_file(path).has_value());
    auto store = vault::finish_create(vault::VaultStore::create(path, row, scratch_keyset()), path);
    require(store.has_value());
    return std::move(*store);
}

class ScratchVault {
  public:
    // The process's vault, made on the first call.
    static ScratchVault& get() {
        static ScratchVault vault;
        return vault;
    }

    ScratchVault(const ScratchVault&) = delete;
    ScratchVault& operator=(const ScratchVault&) = delete;
    ~ScratchVault() {
        store_.reset();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    [[nodiscard]] vault::VaultStore& store() noexcept { return *store_; }
    [[nodiscard]] vault::KeyView unlock_key() const noexcept { return unlock_key_; }

  private:
    ScratchVault()
        : path_(std::filesystem::temp_directory_path() /
                ("vorlamen_fuzz_vault_" + std::to_string(::getpid()) + ".sqlite")) {
        unlock_key_.fill(0x42);
        store_.emplace(create_scratch_store(path_, unlock_key_));
    }

    std::filesystem::path path_;
    std::array<std::uint8_t, vault::key_bytes> unlock_key_{};
    std::optional<vault::VaultStore> store_;
};

// One input's view of the scratch vault; rolls back whatever the input wrote when it goes.
class ScratchSession {
  public:
    ScratchSession() : store_(ScratchVault::get().store()) {
        store_.lock();
        require(vault::unlock_account(store_, ScratchVault::get().unlock_key()).has_value());
        auto transaction = store_.transaction();
        require(transaction.has_value());
        transaction_.emplace(std::move(*transaction));
    }

    [[nodiscard]] vault::VaultStore& store() noexcept { return store_; }

  private:
    vault::VaultStore& store_;
    std::optional<vault::Transaction> transaction_;
};

}  // namespace vorlamen::fuzz
