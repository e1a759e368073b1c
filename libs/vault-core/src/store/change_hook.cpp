#include "vault/store/change_hook.h"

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

void ChangeHook::record_change() noexcept {
    change_count_.fetch_add(1, std::memory_order_acq_rel);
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
