#include "framework/app_globals.h"

#include <atomic>

namespace vorlamen::framework {

namespace detail {

std::size_t next_global_index() noexcept {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace detail

void AppGlobals::run_pending_rounds() noexcept {
    while (!pending_.empty()) {
        PendingRound round = std::move(pending_.front());
        pending_.pop_front();
        round.slot->notify(round.value.get());
    }
}

}  // namespace vorlamen::framework
