#pragma once

// Saving the previewed items: batch by batch, each in one transaction of its own, so a failure
// keeps the batches before it and none of its own. Qt-free; a batch runs on a background thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "vault/base/transcript.h"
#include "vault/item/item.h"

namespace vorlamen::transfer {

// Items per batch: short holds of the store while the window shows progress.
inline constexpr std::size_t import_batch_size = 25;

// The end of the batch that starts at `start`: at most import_batch_size items on, never past
// `total`.
[[nodiscard]] constexpr std::size_t import_batch_end(std::size_t start,
                                                     std::size_t total) noexcept {
    return total - start < import_batch_size ? total : start + import_batch_size;
}

// `items` moved, in order, into batches of import_batch_size (the last one holds the rest), so
// that each batch is handed to the store as it stands, never copied.
[[nodiscard]] std::vector<std::vector<vault::Item>> split_into_batches(
    std::vector<vault::Item> items);

// Saves `batch` in one transaction under one hold of the store, into `space` when one is given.
// With a space, every item is first looked up among the server's rows and one the server already
// knows fails the batch with Api{409, "move_required"} before anything is saved. Fails with
// Closed when the vault was closed, Vault{Locked} when it is locked, or the store's error; a
// failure leaves nothing of the batch.
[[nodiscard]] std::expected<void, sync::ClientError> save_import_batch(
    sync::SharedVault& vault, const std::vector<vault::Item>& batch,
    const std::optional<vault::IdBytes>& space);

// True for the ends of a run that stay quiet (no log line, no message): the vault was locked or
// closed while it ran.
[[nodiscard]] bool is_quiet_end(const sync::ClientError& error) noexcept;

}  // namespace vorlamen::transfer
