#include "command/bulk_actions.h"

#include <optional>

#include "command/one_commit.h"
#include "vault/store/items.h"

namespace vorlamen::command {

namespace {

constexpr std::string_view save_failed = "could not save the item";

// Reads the live item `id`, lets `change` alter it (false: nothing to change) and saves it.
template <class Change>
std::expected<bool, vault::VaultError> change_item(vault::VaultStore& store,
                                                   const vault::ItemId& id, Change&& change) {
    auto item = vault::read_item_if_present(store, id);
    if (!item) {
        return std::unexpected(item.error());
    }
    if (!change(*item)) {
        return false;
    }
    if (auto saved = vault::save_item(store, *item); !saved) {
        return std::unexpected(saved.error());
    }
    return true;
}

}  // namespace

std::size_t set_favorite_many(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                              bool favorite) {
    return change_in_one_commit(store, ids, save_failed, [&](const vault::ItemId& id) {
        return change_item(store, id, [&](vault::Item& item) {
            if (item.favorite == favorite) {
                return false;
            }
            item.favorite = favorite;
            return true;
        });
    });
}

std::size_t set_archived_many(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                              bool archive, std::int64_t now_ms) {
    return change_in_one_commit(store, ids, save_failed, [&](const vault::ItemId& id) {
        return change_item(store, id, [&](vault::Item& item) {
            item.archived_at = archive ? std::optional<std::int64_t>(now_ms) : std::nullopt;
            return true;
        });
    });
}

}  // namespace vorlamen::command
