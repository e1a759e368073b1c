#include "command/entries/id_index.h"

#include <bit>

namespace vorlamen::command {

void IdIndex::build(std::span<const ListEntry> entries) {
    // At most four entries in five slots, and never a full table: a miss ends at an empty slot.
    const std::size_t count = entries.size();
    slots_.assign(std::bit_ceil(count + count / 4 + 1), empty_slot);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const vault::ItemId& id = entries[i].id;
        std::size_t slot = hash_(id) & mask;
        while (slots_[slot] != empty_slot && entries[slots_[slot]].id != id) {
            slot = (slot + 1) & mask;
        }
        slots_[slot] = static_cast<std::uint32_t>(i);
    }
}

std::optional<std::size_t> IdIndex::find(const vault::ItemId& id,
                                         std::span<const ListEntry> entries) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash_(id) & mask; slots_[slot] != empty_slot;
         slot = (slot + 1) & mask) {
        if (entries[slots_[slot]].id == id) {
            return slots_[slot];
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::command
