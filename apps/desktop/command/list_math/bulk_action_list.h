#pragma once

// What the bulk menu offers for a selection of several items.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vault/base/item_id.h"

namespace vorlamen::command {

// The bulk menu's actions, in menu order. Never renumber.
enum class BulkAction : std::uint8_t {
    BulkEdit = 0,
    BulkFavorite = 1,
    BulkMove = 2,
    BulkArchive = 3,
    BulkTrash = 4,
};

// Whether the selection's items are archived: over its live items (the account's key only when
// archived).
enum class ArchiveState : std::uint8_t {
    SomeNot = 0,  // one at least is not archived
    All = 1,
    None = 2,  // no such item
};

// A selection of several items as the bulk actions see it; ids keep the selection's order.
struct SelectionSummary {
    std::vector<std::size_t> entry_indexes;
    // Items the user may edit.
    std::vector<vault::ItemId> edit_ids;
    // Items whose own actions offer the favourite mark, view-only ones included: the mark is the
    // account's own.
    std::vector<vault::ItemId> favorite_ids;
    // `favorite_ids` is not empty and every one of them is a favourite.
    bool all_favorite = false;
    // Items the user may move.
    std::vector<vault::ItemId> move_ids;
    // Some item offers Move (perhaps only to whoever manages it).
    bool any_move = false;
    // Some live item other than the account's key is managed by the user.
    bool any_managed = false;
    ArchiveState all_archived = ArchiveState::None;
};

// In menu order: edit with `edit_ids`, favourite with `favorite_ids`, move when `any_move`, archive
// unless there is nothing to archive, trash when `any_managed`.
[[nodiscard]] std::vector<BulkAction> bulk_action_list(const SelectionSummary& summary);

}  // namespace vorlamen::command
