#pragma once

// An item held at once by the store's cache and by any number of listings, without a copy. While
// another holder shares it, it is read-only: `edit` first gives this holder a deep copy of its own
// (copy on write), so a change never reaches the cache or another holder. The item is wiped
// (`Item::zeroize`) and freed when its last holder drops it.
//
// Holders may live on different threads: the count of holders is atomic, and an item is changed
// only by its sole holder. WARNING: a reference taken from `*shared` or `->` before `edit` still
// refers to the shared item afterwards, not to the holder's own copy.
//
// Beside the item, in the same block as the count of holders that every copy of a listing touches,
// lies a hash of its icon's site: a look-up by icon site passes over most items without reading
// them.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "vault/item/item.h"

namespace vorlamen::vault {

class SharedItem {
  public:
    // Takes `item` over, as its only holder.
    explicit SharedItem(Item item) : item_(std::make_shared<Held>(std::move(item))) {}

    // Another holder of the same item. A moved-from holder may only be assigned or destroyed.
    SharedItem(const SharedItem&) noexcept = default;
    SharedItem(SharedItem&&) noexcept = default;
    SharedItem& operator=(const SharedItem&) noexcept = default;
    SharedItem& operator=(SharedItem&&) noexcept = default;
    ~SharedItem() = default;

    [[nodiscard]] const Item& operator*() const noexcept { return item_->item; }
    [[nodiscard]] const Item* operator->() const noexcept { return &item_->item; }

    // The item to change in place. While another holder shares it, this holder first takes a deep
    // copy (the others keep the item as it was); throws std::bad_alloc like any item copy.
    [[nodiscard]] Item& edit();

    // The item as a plain value: moved out when this is its only holder (which is then moved-from),
    // else a deep copy.
    [[nodiscard]] Item take() &&;

    // True while another holder (such as the store's cache) shares the item.
    [[nodiscard]] bool is_shared() const noexcept { return item_.use_count() > 1; }

    // The hash `may_have_icon_site` compares for a site text.
    [[nodiscard]] static std::uint64_t icon_site_hash(std::string_view site) noexcept;

    // False only when the item surely has no icon whose site hashes to `site_hash`: it has no icon,
    // or the icon's site hashes otherwise. True tells nothing (the item is to be read), as after an
    // `edit`, which forgets what the hash was. Reads nothing of the item itself.
    [[nodiscard]] bool may_have_icon_site(std::uint64_t site_hash) const noexcept {
        return item_->icon_site == IconSite::Unknown ||
               (item_->icon_site == IconSite::Hashed && item_->site_hash == site_hash);
    }

    friend bool operator==(const SharedItem& a, const SharedItem& b) { return *a == *b; }
    friend bool operator==(const SharedItem& a, const Item& b) { return *a == b; }

  private:
    enum class IconSite : std::uint8_t { Unknown, None, Hashed };

    struct Held {
        explicit Held(Item taken);

        // First, so that they share a cache line with the count of holders.
        std::uint64_t site_hash = 0;
        IconSite icon_site = IconSite::Unknown;
        Item item;
    };

    std::shared_ptr<Held> item_;
};

}  // namespace vorlamen::vault
