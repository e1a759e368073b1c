#pragma once

// Changing many items with one commit: a confirmation over thousands of items costs one write to
// disk, not one per item, and an item that fails rolls back alone.

#include <cstddef>
#include <expected>
#include <string_view>

#include "platform/log.h"
#include "vault/base/vault_error.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

// Runs `step(element)` for each element of `elements` inside one transaction of `store`. Each
// store operation a step makes runs as a savepoint of it, so a step that fails leaves nothing of
// itself; its error is logged as "vorlamen: <what_failed>: <error>" and the loop goes on. A step
// answers true when it changed its item, false when there was nothing to change. Returns how many
// steps changed their item; 0, after one log line, when the transaction does not begin or does
// not commit (then nothing changed). The caller holds the vault lock.
template <class Elements, class Step>
[[nodiscard]] std::size_t change_in_one_commit(vault::VaultStore& store, const Elements& elements,
                                               std::string_view what_failed, Step&& step) {
    auto transaction = store.transaction();
    if (!transaction) {
        platform::log_failure(what_failed, transaction.error().message());
        return 0;
    }
    std::size_t changed = 0;
    for (const auto& element : elements) {
        const std::expected<bool, vault::VaultError> done = step(element);
        if (!done) {
            platform::log_failure(what_failed, done.error().message());
        } else if (*done) {
            ++changed;
        }
    }
    if (changed == 0) {
        return 0;  // nothing to keep; the transaction rolls back
    }
    if (auto committed = transaction->commit(); !committed) {
        platform::log_failure(what_failed, committed.error().message());
        return 0;
    }
    return changed;
}

}  // namespace vorlamen::command
