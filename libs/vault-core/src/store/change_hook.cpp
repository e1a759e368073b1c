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

std::optional<std::vector<std::int64_t>> ChangeHook::take_changed_item_rows() {
    std::vector<std::int64_t> rows;
    bool overflowed = false;
    {
        std::lock_guard lock(items_mutex_);
        rows.swap(changed_items_);
        overflowed = std::exchange(items_overflowed_, false);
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
        if (!items_overflowed_ && changed_items_.capacity() < max_tracked_item_rows) {
            // Room for the whole bound at once: the push below never allocates.
            try {
                changed_items_.reserve(max_tracked_item_rows);
            } catch (...) {
                items_overflowed_ = true;  // the next listing reads every row
            }
        }
        if (items_overflowed_ || changed_items_.size() == max_tracked_item_rows) {
            items_overflowed_ = true;
            changed_items_.clear();
        } else {
            changed_items_.push_back(rowid);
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
