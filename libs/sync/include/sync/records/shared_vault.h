#pragma once

// The open vault shared by the session and the work it starts: one `VaultStore` behind one mutex.
// Work that talks to the server takes the lock only around its local steps, never across a
// request, and finds the vault gone (`Closed`) once the session has closed it.

#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>

#include "sync/client/client_error.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

class SharedVault {
  public:
    // Exclusive use of the store while it lives; moving it keeps the lock.
    class Guard {
      public:
        [[nodiscard]] vault::VaultStore& store() noexcept { return *store_; }
        vault::VaultStore* operator->() noexcept { return store_; }
        vault::VaultStore& operator*() noexcept { return *store_; }

      private:
        friend class SharedVault;
        Guard(std::unique_lock<std::mutex> held, vault::VaultStore& store)
            : held_(std::move(held)), store_(&store) {}

        std::unique_lock<std::mutex> held_;
        vault::VaultStore* store_;
    };

    // Takes over `store`, locked or unlocked. Held through a `std::shared_ptr` by the session and
    // by every piece of work that may outlive it; never copied or moved.
    explicit SharedVault(vault::VaultStore store) : store_(std::move(store)) {}
    SharedVault(const SharedVault&) = delete;
    SharedVault& operator=(const SharedVault&) = delete;

    // Waits for the current holder, then gives the store; `Closed` once `close` has run.
    [[nodiscard]] std::expected<Guard, ClientError> lock();
    // `lock` without waiting: none while another thread holds the store.
    [[nodiscard]] std::optional<std::expected<Guard, ClientError>> try_lock();

    // Waits for the current holder, locks the store (its keys and cached items are wiped) and
    // refuses every later `lock`. The store itself goes with the last shared reference.
    // Closing twice is harmless.
    void close() noexcept;

    // The store's change count, read without waiting for the holder of the lock (the count is
    // the store's change hook's, which every thread may read).
    [[nodiscard]] std::uint64_t change_count() const noexcept { return store_.change_count(); }

    // True while another thread waits in `lock` or `close`.
    [[nodiscard]] bool contended() const noexcept { return waiting_.load() > 0; }
    // For long work that takes the store in several holds, between two of them (holding nothing):
    // returns once the threads that were waiting have had the store, or after a bounded number of
    // yields. The mutex alone would let the releasing thread take it straight back.
    void let_waiters_in() noexcept;

    // The lock of whole sync rounds, apart from the store's: a round holds it from its first
    // request to its report, and never takes it while holding the store's lock.
    [[nodiscard]] std::unique_lock<std::mutex> hold_round() {
        return std::unique_lock(round_mutex_);
    }

  private:
    std::mutex round_mutex_;
    std::mutex mutex_;
    // Threads between asking for `mutex_` and holding it.
    std::atomic<int> waiting_{0};
    bool closed_ = false;
    vault::VaultStore store_;
};

}  // namespace vorlamen::sync
