#pragma once

// The decrypted items of an unlocked store by id, each with the nonce of the row it was opened
// from. An open-addressing table (linear probing, a power-of-two number of slots, at most half of
// them used) keyed by the 16-byte id, hashed once per call with the cache's own SipHash key
// (RandomlyKeyedHash), so ids written into a file cannot be chosen to collide. Each slot keeps its
// hash code, so growing never hashes again. Entries are replaced, never removed: a row rewritten
// under a new nonce replaces its entry when it is next opened.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/store/shared_item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault::store {

class ItemCache {
  public:
    ItemCache() = default;
    ItemCache(const ItemCache&) = delete;
    ItemCache& operator=(const ItemCache&) = delete;

    // The entry's item when the id has one and its nonce is `nonce`.
    [[nodiscard]] const SharedItem* find(const ItemId& id, const Nonce& nonce) const noexcept;
    // Stores the entry, replacing the id's older one (whose item is dropped by the cache).
    void insert_or_replace(const ItemId& id, const Nonce& nonce, SharedItem item);
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        ItemId id;
        Nonce nonce{};
        std::optional<SharedItem> item;  // empty: a free slot
    };

    [[nodiscard]] std::size_t slot_of(std::uint64_t hash, const ItemId& id) const noexcept;
    void grow();

    RandomlyKeyedHash hash_;
    std::vector<Slot> slots_;  // empty or a power of two
    std::size_t size_ = 0;
};

}  // namespace vorlamen::vault::store
