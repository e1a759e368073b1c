#include "vault/store/shared_item.h"

namespace vorlamen::vault {

Item& SharedItem::edit() {
    // A count of 1 cannot grow meanwhile: only a holder makes another one, and this is the only.
    if (item_.use_count() != 1) {
        item_ = std::make_shared<Item>(*item_);
    }
    return *item_;
}

Item SharedItem::take() && {
    if (item_.use_count() != 1) {
        return *item_;
    }
    Item item = std::move(*item_);
    item_.reset();  // the emptied item is wiped by its destructor
    return item;
}

}  // namespace vorlamen::vault
