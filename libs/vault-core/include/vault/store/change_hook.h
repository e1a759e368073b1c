#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace vorlamen::vault {

// Who takes the changed "items" rows: each reader has its own span of changes.
enum class ItemRowReader : std::size_t {
    Listing,  // the kept live listing
    RowRefs,  // the kept (id, nonce, trash time) rows
};

// Counts every row that a statement on the store's connection inserts, updates or deletes, and
// calls the listener once per row. Shared by the store and the connection's update hook.
class ChangeHook {
  public:
    // The most rows of "items" kept between two takes; past it the take gives nothing.
    static constexpr std::size_t max_tracked_item_rows = 256;

    // The number of rows changed since the connection was opened; never reset.
    [[nodiscard]] std::uint64_t change_count() const noexcept {
        return change_count_.load(std::memory_order_acquire);
    }
    // The number of those rows that were rows of "server_items" (also by statements later rolled
    // back); never reset.
    [[nodiscard]] std::uint64_t server_item_change_count() const noexcept {
        return server_item_changes_.load(std::memory_order_acquire);
    }

    // Replaces the listener (an empty function removes it). The listener runs on the thread
    // running the statement, while the statement runs: it may only signal (post a message), never
    // call back into the store, and must not throw.
    void set_listener(std::function<void()> listener);

    // The rowids of the "items" rows changed on the connection since `reader`'s last take (also
    // by statements later rolled back), ascending, each once; nothing when more than
    // max_tracked_item_rows changed, or a row could not be noted. Starts `reader`'s next span of
    // changes; the other reader's span is its own.
    [[nodiscard]] std::optional<std::vector<std::int64_t>> take_changed_item_rows(
        ItemRowReader reader = ItemRowReader::Listing);

    // Called by the update hook for one changed row of `table` in the main database.
    void record_change(std::string_view table, std::int64_t rowid) noexcept;

  private:
    std::atomic<std::uint64_t> change_count_{0};
    std::atomic<std::uint64_t> server_item_changes_{0};
    std::mutex listener_mutex_;
    std::function<void()> listener_;
    struct ChangedRows {
        std::vector<std::int64_t> rowids;
        bool overflowed = false;
    };
    static constexpr std::size_t item_row_readers = 2;
    std::mutex items_mutex_;
    std::array<ChangedRows, item_row_readers> changed_items_;
};

}  // namespace vorlamen::vault
