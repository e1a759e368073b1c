#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vorlamen::vault {

// Counts every row that a statement on the store's connection inserts, updates or deletes, and
// calls the listener once per row. Shared by the store and the connection's update hook.
class ChangeHook {
  public:
    // The number of rows changed since the connection was opened; never reset.
    [[nodiscard]] std::uint64_t change_count() const noexcept {
        return change_count_.load(std::memory_order_acquire);
    }

    // Replaces the listener (an empty function removes it). The listener runs on the thread
    // running the statement, while the statement runs: it may only signal (post a message), never
    // call back into the store, and must not throw.
    void set_listener(std::function<void()> listener);

    // Called by the update hook for one changed row.
    void record_change() noexcept;

  private:
    std::atomic<std::uint64_t> change_count_{0};
    std::mutex listener_mutex_;
    std::function<void()> listener_;
};

}  // namespace vorlamen::vault
