#pragma once

// An item held at once by the store's cache and by any number of listings, without a copy. While
// another holder shares it, it is read-only: `edit` first gives this holder a deep copy of its own
// (copy on write), so a change never reaches the cache or another holder. The item is wiped
// (`Item::zeroize`) and freed when its last holder drops it.
//
// Holders may live on different threads: the count of holders is atomic, and an item is changed
// only by its sole holder. WARNING: a reference taken from `*shared` or `->` before `edit` still
// refers to the shared item afterwards, not to the holder's own copy.

#include <memory>
#include <utility>

#include "vault/item/item.h"

namespace vorlamen::vault {

class SharedItem {
  public:
    // Takes `item` over, as its only holder.
    explicit SharedItem(Item item) : item_(std::make_shared<Item>(std::move(item))) {}

    // Another holder of the same item. A moved-from holder may only be assigned or destroyed.
    SharedItem(const SharedItem&) noexcept = default;
    SharedItem(SharedItem&&) noexcept = default;
    SharedItem& operator=(const SharedItem&) noexcept = default;
    SharedItem& operator=(SharedItem&&) noexcept = default;
    ~SharedItem() = default;

    [[nodiscard]] const Item& operator*() const noexcept { return *item_; }
    [[nodiscard]] const Item* operator->() const noexcept { return item_.get(); }

    // The item to change in place. While another holder shares it, this holder first takes a deep
    // copy (the others keep the item as it was); throws std::bad_alloc like any item copy.
    [[nodiscard]] Item& edit();

    // The item as a plain value: moved out when this is its only holder (which is then moved-from),
    // else a deep copy.
    [[nodiscard]] Item take() &&;

    // True while another holder (such as the store's cache) shares the item.
    [[nodiscard]] bool is_shared() const noexcept { return item_.use_count() > 1; }

    friend bool operator==(const SharedItem& a, const SharedItem& b) { return *a == *b; }
    friend bool operator==(const SharedItem& a, const Item& b) { return *a == b; }

  private:
    std::shared_ptr<Item> item_;
};

}  // namespace vorlamen::vault
