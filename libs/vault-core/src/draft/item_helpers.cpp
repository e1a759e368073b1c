/*
 * Small helpers that advance an item's update time and count items with open findings.
 */
#include "vault/draft/item_helpers.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vorlamen::vault {

void touch_item(Item& item, const platform::Clock& clock) noexcept {
    const std::int64_t now = platform::now_millis(clock);
    // The new time is later than the old one even if the clock is behind, except at the maximum,
    // where adding one would overflow.
    const std::int64_t next = item.updated_at == std::numeric_limits<std::int64_t>::max()
                                  ? item.updated_at
                                  : item.updated_at + 1;
    item.updated_at = std::max(now, next);
}

std::size_t count_flagged_items(std::span<const FindingEntry> findings) {
    std::vector<ItemId> ids;
    ids.reserve(findings.size());
    for (const FindingEntry& finding : findings) {
        if (!finding.dismissed) {
            ids.push_back(finding.item_id);
        }
    }
    // Sorting puts equal ids side by side, which std::unique needs; an item with three open
    // findings counts once.
    std::sort(ids.begin(), ids.end());
    return static_cast<std::size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
}

}  // namespace vorlamen::vault
