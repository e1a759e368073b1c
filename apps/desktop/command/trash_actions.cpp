#include "command/trash_actions.h"

#include "command/one_commit.h"
#include "vault/store/items.h"

namespace vorlamen::command {

std::size_t trash_items(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                        std::int64_t trashed_at) {
    return change_in_one_commit(
        store, ids, "could not move the item to the trash",
        [&](const vault::ItemId& id) -> std::expected<bool, vault::VaultError> {
            if (auto trashed = vault::trash_item(store, id, trashed_at); !trashed) {
                return std::unexpected(trashed.error());
            }
            return true;
        });
}

}  // namespace vorlamen::command
