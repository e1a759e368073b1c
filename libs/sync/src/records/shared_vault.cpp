#include "sync/records/shared_vault.h"

#include <thread>

namespace vorlamen::sync {
namespace {

// About a tenth of a second of yields: enough for a woken waiter to run, short enough that a
// steady stream of new waiters cannot hold the caller up for good.
constexpr int max_yields = 100000;

// Counts the calling thread as waiting until it holds the mutex.
std::unique_lock<std::mutex> take(std::mutex& mutex, std::atomic<int>& waiting) {
    waiting.fetch_add(1);
    std::unique_lock held(mutex);
    waiting.fetch_sub(1);
    return held;
}

}  // namespace

std::expected<SharedVault::Guard, ClientError> SharedVault::lock() {
    std::unique_lock held = take(mutex_, waiting_);
    if (closed_) {
        return std::unexpected(ClientError::Closed{});
    }
    return Guard(std::move(held), store_);
}

std::optional<std::expected<SharedVault::Guard, ClientError>> SharedVault::try_lock() {
    std::unique_lock held(mutex_, std::try_to_lock);
    if (!held.owns_lock()) {
        return std::nullopt;
    }
    if (closed_) {
        return std::unexpected(ClientError::Closed{});
    }
    return Guard(std::move(held), store_);
}

void SharedVault::let_waiters_in() noexcept {
    for (int yields = 0; waiting_.load() > 0 && yields < max_yields; ++yields) {
        std::this_thread::yield();
    }
}

void SharedVault::close() noexcept {
    const std::unique_lock held = take(mutex_, waiting_);
    closed_ = true;
    store_.lock();
}

}  // namespace vorlamen::sync
