/*
 * Cuts the accepted items into batches and writes one batch at a time to the vault. The import
 * window splits once, then calls the save from a pool thread for one batch after another. The
 * calls share nothing but the vault, whose lock is held for the length of a single call.
 */
#include "transfer/core/import_run.h"

#include <utility>
#include <vector>

#include "transfer/core/import_checks.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::transfer {

std::vector<std::vector<vault::Item>> split_into_batches(std::vector<vault::Item> items) {
    std::vector<std::vector<vault::Item>> batches;
    // Rounds up, so the outer vector never reallocates: 51 items give (51 + 24) / 25 = 3 batches,
    // and 0 items give 24 / 25 = 0.
    batches.reserve((items.size() + import_batch_size - 1) / import_batch_size);
    for (std::size_t start = 0; start < items.size(); start += import_batch_size) {
        const std::size_t end = import_batch_end(start, items.size());
        auto& batch = batches.emplace_back();
        batch.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) {
            batch.push_back(std::move(items[i]));
        }
    }
    return batches;
}

std::expected<void, sync::ClientError> save_import_batch(
    sync::SharedVault& vault, const std::vector<vault::Item>& batch,
    const std::optional<vault::IdBytes>& space) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(guard.error());
    }
    // The lookups and the save run under the same guard, so no other holder of the lock can change
    // the rows in between. The personal vault needs no lookup.
    if (space && !batch.empty()) {
        for (const auto& item : batch) {
            auto row = vault::read_server_item(guard->store(), item.id);
            if (!row) {
                return std::unexpected(row.error());
            }
            if (*row) {
                return std::unexpected(sync::ClientError::Api{409, "move_required"});
            }
        }
    }
    if (auto saved = vault::save_new_item_to_space(guard->store(), batch, space); !saved) {
        return std::unexpected(saved.error());
    }
    return {};
}

bool is_quiet_end(const sync::ClientError& error) noexcept {
    return is_no_open_vault(error);
}

}  // namespace vorlamen::transfer
