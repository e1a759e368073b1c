#pragma once

#include "vault/base/item_id.h"

namespace vorlamen::command {

// One entry of the command window's list. The list's reload fills the rest of it; the window
// itself needs the item and whether its row shows a time-based one-time code.
struct ListEntry {
    vault::ItemId id;
    bool time_based_code = false;
};

}  // namespace vorlamen::command
