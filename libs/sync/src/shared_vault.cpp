/*
 * Gives out the store only together with its held mutex; after close() has locked the store,
 * lock() answers Closed instead.
 */
#include "sync/shared_vault.h"

namespace vorlamen::sync {

std::expected<SharedVault::Guard, ClientError> SharedVault::lock() {
    std::unique_lock held(mutex_);
    if (closed_) {
        return std::unexpected(ClientError::Closed{});
    }
    return Guard(std::move(held), store_);
}

void SharedVault::close() noexcept {
    std::lock_guard held(mutex_);
    closed_ = true;
    store_.lock();
}

}  // namespace vorlamen::sync
