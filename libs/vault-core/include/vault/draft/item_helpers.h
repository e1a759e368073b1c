#pragma once

// Small operations on whole items: marking one changed, and counting flagged items.

#include <cstddef>
#include <span>

#include "platform/clock.h"
#include "vault/base/item_id.h"
#include "vault/item/item.h"

namespace vorlamen::vault {

// Marks `item` as changed: updated_at becomes the larger of the time of `clock` and updated_at
// + 1 (saturating), so it always moves forward.
void touch_item(Item& item, const platform::Clock& clock = platform::system_clock()) noexcept;

// One security finding as the review count sees it; the caller fills `dismissed` from the
// security state.
struct FindingEntry {
    ItemId item_id;
    bool dismissed = false;
};
// The number of distinct items among the findings that are not dismissed.
[[nodiscard]] std::size_t count_flagged_items(std::span<const FindingEntry> findings);

}  // namespace vorlamen::vault
