#pragma once

// The scratch vault of fuzz_store.h behind the sync layer's lock, for targets whose code takes a
// `sync::SharedVault` or its guard: one vault per process, created on first use (with the
// target's own lasting rows, when it gives a `prepare`), removed at exit. Each input runs in a
// `SharedScratchSession`: the guard held, the store unlocked afresh and a transaction open that
// is rolled back, so no input sees another's rows or cached items.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "fuzz_check.h"
#include "fuzz_store.h"
#include "sync/records/shared_vault.h"
#include "vault/store/unlock.h"

namespace vorlamen::fuzz {

// The key that unlocks the shared scratch vault.
inline constexpr std::array<std::uint8_t, vault::key_bytes> shared_scratch_unlock_key = [] {
    std::array<std::uint8_t, vault::key_bytes> key{};
    key.fill(0x42);
    return key;
}();

class SharedScratchVault {
  public:
    using Prepare = void (*)(vault::VaultStore&);

    // The process's vault; `prepare` runs once, on the call that creates it, outside any input's
    // transaction (later calls ignore theirs).
    static SharedScratchVault& get(Prepare prepare = nullptr) {
        static SharedScratchVault made(prepare);
        return made;
    }

    SharedScratchVault(const SharedScratchVault&) = delete;
    SharedScratchVault& operator=(const SharedScratchVault&) = delete;
    ~SharedScratchVault() {
        vault_.close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    [[nodiscard]] sync::SharedVault& vault() noexcept { return vault_; }

  private:
    explicit SharedScratchVault(Prepare prepare)
        : path_(std::filesystem::temp_directory_path() /
                ("vorlamen_fuzz_shared_" + std::to_string(::getpid()) + ".sqlite")),
          vault_(create_scratch_store(path_, shared_scratch_unlock_key)) {
        if (prepare != nullptr) {
            auto guard = vault_.lock();
            require(guard.has_value());
            prepare(guard->store());
        }
    }

    std::filesystem::path path_;
    sync::SharedVault vault_;
};

// One input's hold of the shared scratch vault; rolls back whatever the input wrote, then lets
// the vault go.
class SharedScratchSession {
  public:
    explicit SharedScratchSession(SharedScratchVault::Prepare prepare = nullptr) {
        auto guard = SharedScratchVault::get(prepare).vault().lock();
        require(guard.has_value());
        guard_.emplace(std::move(*guard));
        vault::VaultStore& opened = guard_->store();
        opened.lock();
        require(vault::unlock_account(opened, shared_scratch_unlock_key).has_value());
        auto transaction = opened.transaction();
        require(transaction.has_value());
        transaction_.emplace(std::move(*transaction));
    }

    [[nodiscard]] sync::SharedVault::Guard& guard() noexcept { return *guard_; }
    [[nodiscard]] vault::VaultStore& store() noexcept { return guard_->store(); }

  private:
    // Declared first, so the transaction rolls back while the guard is still held.
    std::optional<sync::SharedVault::Guard> guard_;
    std::optional<vault::Transaction> transaction_;
};

}  // namespace vorlamen::fuzz
