/*
 * Duplicates a stored item by loading it, changing its id, archive mark and change time in memory,
 * and saving the result as a separate entry.
 */
#include "command/details/item_changes.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "vault/base/try_new_item_id.h"
#include "vault/store/items.h"

namespace vorlamen::command::details {

std::expected<vault::ItemId, vault::VaultError> copy_item(vault::VaultStore& store,
                                                          const vault::ItemId& id,
                                                          std::int64_t now_ms,
                                                          platform::RandomSource& random) {
    auto item = vault::read_item(store, id);
    if (!item) {
        return std::unexpected(item.error());
    }
    auto new_id = vault::try_new_item_id(random);
    if (!new_id) {
        return std::unexpected(new_id.error());
    }
    vault::Item& copy = *item;
    copy.id = *new_id;
    copy.archived_at = std::nullopt;
    // Adding one to the largest value would overflow a signed integer, which is undefined, so that
    // value is kept. A source time of 500 gives 501 here: with `now_ms` 400 the copy gets 501,
    // with 900 it gets 900.
    const std::int64_t after_source = copy.updated_at == std::numeric_limits<std::int64_t>::max()
                                          ? copy.updated_at
                                          : copy.updated_at + 1;
    copy.updated_at = std::max(now_ms, after_source);
    if (auto saved = vault::save_item(store, copy, random); !saved) {
        return std::unexpected(saved.error());
    }
    return *new_id;
}

}  // namespace vorlamen::command::details
