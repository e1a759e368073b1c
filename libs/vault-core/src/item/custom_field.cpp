#include "vault/item/custom_field.h"

#include <vector>

namespace vorlamen::vault {

void CustomField::zeroize() noexcept {
    label.clear();
    value.clear();
    kind = FieldKind::Text;
}

void drop_custom_fields(std::vector<CustomField>&& fields) noexcept {
    // Each element's buffers wipe themselves on destruction; swapping into a local releases the
    // list's own storage too, which clear() would keep.
    std::vector<CustomField> released;
    released.swap(fields);
}

}  // namespace vorlamen::vault
