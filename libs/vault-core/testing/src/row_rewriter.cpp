/*
 * Rewrites the same items in a vault file over and over from a thread with its own open store. A
 * round is one transaction that deletes, saves and perhaps trashes the items. run publishes the
 * round count or the first error under mutex_, and wait_for_round sleeps on changed_ until one of
 * them moves.
 */
#include "vault/testing/row_rewriter.h"

#include <utility>

#include "vault/store/items.h"

namespace vorlamen::vault::testing {
namespace {

// Any error returns before commit, so a round succeeds as a whole or ends the thread.
std::expected<void, VaultError> rewrite(VaultStore& store, const std::vector<Item>& items,
                                        bool trashed) {
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(transaction.error());
    }
    for (const Item& item : items) {
        if (auto deleted = delete_item_everywhere(store, item.id); !deleted) {
            return deleted;
        }
        if (auto saved = save_item(store, item); !saved) {
            return saved;
        }
        if (trashed) {
            if (auto moved = trash_item(store, item.id, 1'700'000'000'000); !moved) {
                return moved;
            }
        }
    }
    return transaction->commit();
}

}  // namespace

RowRewriter::RowRewriter(const std::filesystem::path& path, const TestAccount& account,
                         std::vector<Item> items, bool trashed)
    : items_(std::move(items)), trashed_(trashed) {
    // Started in the body, after items_ and trashed_ are set. account is held by reference and
    // must live until run has opened the store.
    thread_ = std::thread([this, path, &account] { run(path, account); });
}

RowRewriter::~RowRewriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void RowRewriter::run(const std::filesystem::path& path, const TestAccount& account) {
    VaultStore store = open_unlocked(path, account);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                return;
            }
        }
        // Runs unlocked, so waiters and the destructor are not held up by database work.
        auto round = rewrite(store, items_, trashed_);
        std::lock_guard lock(mutex_);
        if (!round) {
            failure_ = round.error().debug();
            changed_.notify_all();
            return;
        }
        ++rounds_;
        changed_.notify_all();
    }
}

bool RowRewriter::wait_for_round() {
    std::unique_lock lock(mutex_);
    // With seen_ 2 and rounds_ 5 this returns at once, and the next call waits for round 6.
    changed_.wait(lock, [this] { return rounds_ > seen_ || failure_.has_value(); });
    if (failure_) {
        return false;
    }
    seen_ = rounds_;
    return true;
}

std::optional<std::string> RowRewriter::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace vorlamen::vault::testing
