/*
 * Wipes an item in place, going through each tag and custom field before its list is emptied.
 */
#include "vault/item/item.h"

namespace vorlamen::vault {

void Item::zeroize() noexcept {
    title.clear();
    content.zeroize();
    notes.clear();
    for (auto& tag : tags) {
        tag.clear();
    }
    tags.clear();
    favorite = false;
    for (auto& field : fields) {
        field.zeroize();
    }
    fields.clear();
}

}  // namespace vorlamen::vault
