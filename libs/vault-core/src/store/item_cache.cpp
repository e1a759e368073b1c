#include "item_cache.h"

#include <utility>

namespace vorlamen::vault::store {
namespace {

constexpr std::size_t first_slot_count = 64;

}  // namespace

std::size_t ItemCache::slot_of(std::uint64_t hash, const ItemId& id) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    // Ends at a free slot: at most half of the slots are used.
    while (slots_[at].item && (slots_[at].hash != hash || slots_[at].id != id)) {
        at = (at + 1) & mask;
    }
    return at;
}

const SharedItem* ItemCache::find(const ItemId& id, const Nonce& nonce) const noexcept {
    if (size_ == 0) {
        return nullptr;
    }
    const Slot& slot = slots_[slot_of(hash_(id), id)];
    if (!slot.item || slot.nonce != nonce) {
        return nullptr;
    }
    return &*slot.item;
}

void ItemCache::insert_or_replace(const ItemId& id, const Nonce& nonce, SharedItem item) {
    if ((size_ + 1) * 2 > slots_.size()) {
        grow();
    }
    const std::uint64_t hash = hash_(id);
    Slot& slot = slots_[slot_of(hash, id)];
    if (!slot.item) {
        slot.hash = hash;
        slot.id = id;
        ++size_;
    }
    slot.nonce = nonce;
    // A replaced item is dropped here; it is wiped once no listing holds it either.
    slot.item = std::move(item);
}

void ItemCache::grow() {
    std::vector<Slot> old = std::exchange(
        slots_, std::vector<Slot>(slots_.empty() ? first_slot_count : slots_.size() * 2));
    for (Slot& slot : old) {
        if (slot.item) {
            slots_[slot_of(slot.hash, slot.id)] = std::move(slot);
        }
    }
}

}  // namespace vorlamen::vault::store
