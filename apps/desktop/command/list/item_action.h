#pragma once

// The actions one item offers in the list, and the entry the item menu and the action shortcuts
// act on.

#include <cstdint>
#include <optional>

#include "command/details/model/details_model.h"
#include "vault/base/item_id.h"
#include "vault/web/url.h"

namespace vorlamen::command {

// The actions on one item, in menu order. Menus and shortcuts pass these values; never renumber.
// 1 to 10 are also the details view's action codes.
enum class ItemAction : std::uint8_t {
    SaveSiteAndFill = 0,
    Edit = 1,
    Fill = 2,
    ToggleFavorite = 3,
    Share = 4,
    Move = 5,
    History = 6,
    ToggleArchive = 7,
    Trash = 8,
    Restore = 9,
    DeleteForGood = 10,
};

// The entry the item menu and the action shortcuts act on: the page its login may save and
// fill, its action flags and its id.
struct ItemMenuSubject {
    std::optional<vault::Url> site_to_save;
    details::ItemActionFlags flags;
    vault::ItemId item_id;
    friend bool operator==(const ItemMenuSubject&, const ItemMenuSubject&) = default;
};

}  // namespace vorlamen::command
