#include "vault/store/change_hook.h"

#include <algorithm>
#include <utility>

namespace vorlamen::vault {

void ChangeHook::set_listener(std::function<void()> listener) {
    std::function<void()> previous;
    {
        std::lock_guard lock(listener_mutex_);
        previous = std::exchange(listener_, std::move(listener));
    }
    // `previous` is dropped outside the lock, so its destructor may take other locks.
}

std::optional<std::vector<std::int64_t>> ChangeHook::take_changed_item_rows(ItemRowReader reader) {
    std::vector<std::int64_t> rows;
    bool overflowed = false;
    {
        std::lock_guard lock(items_mutex_);
        ChangedRows& changed = changed_items_.at(static_cast<std::size_t>(reader));
        rows.swap(changed.rowids);
        overflowed = std::exchange(changed.overflowed, false);
    }
    if (overflowed) {
        return std::nullopt;
    }
    std::ranges::sort(rows);
    const auto repeated = std::ranges::unique(rows);
    rows.erase(repeated.begin(), repeated.end());
    return rows;
}

void ChangeHook::record_change(std::string_view table, std::int64_t rowid) noexcept {
    change_count_.fetch_add(1, std::memory_order_acq_rel);
    if (table == "server_items") {
        server_item_changes_.fetch_add(1, std::memory_order_acq_rel);
    }
    if (table == "items") {
        std::lock_guard lock(items_mutex_);
        for (ChangedRows& changed : changed_items_) {
            if (!changed.overflowed && changed.rowids.capacity() < max_tracked_item_rows) {
                // Room for the whole bound at once: the push below never allocates.
                try {
                    changed.rowids.reserve(max_tracked_item_rows);
                } catch (...) {
                    changed.overflowed = true;  // the reader's next take reads every row
                }
            }
            if (changed.overflowed || changed.rowids.size() == max_tracked_item_rows) {
                changed.overflowed = true;
                changed.rowids.clear();
            } else {
                changed.rowids.push_back(rowid);
            }
        }
    }
    std::lock_guard lock(listener_mutex_);
    if (listener_) {
        try {
            listener_();
        } catch (...) {
            // A listener must not throw; nothing may unwind through SQLite.
        }
    }
}

}  // namespace vorlamen::vault
