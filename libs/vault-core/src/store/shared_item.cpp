#include "vault/store/shared_item.h"

#include <functional>

namespace vorlamen::vault {

SharedItem::Held::Held(Item taken) : item(std::move(taken)) {
    if (item.site_icon) {
        site_hash = SharedItem::icon_site_hash(item.site_icon->site);
        icon_site = IconSite::Hashed;
    } else {
        icon_site = IconSite::None;
    }
}

std::uint64_t SharedItem::icon_site_hash(std::string_view site) noexcept {
    return std::hash<std::string_view>{}(site);
}

Item& SharedItem::edit() {
    // A count of 1 cannot grow meanwhile: only a holder makes another one, and this is the only.
    if (item_.use_count() != 1) {
        item_ = std::make_shared<Held>(Item(item_->item));
    }
    item_->icon_site = IconSite::Unknown;  // the caller may change the icon
    return item_->item;
}

Item SharedItem::take() && {
    if (item_.use_count() != 1) {
        return item_->item;
    }
    Item item = std::move(item_->item);
    item_.reset();  // the emptied item is wiped by its destructor
    return item;
}

}  // namespace vorlamen::vault
