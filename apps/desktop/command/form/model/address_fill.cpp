/*
 * Compares a picked place with the form's current address texts and returns the writes to make,
 * changing nothing itself.
 */
#include "command/form/model/address_fill.h"

#include "vault/base/unicode.h"

namespace vorlamen::command::form {

std::vector<AddressWrite> address_fill_plan(
    const std::array<std::optional<std::string_view>, 6>& current,
    const std::map<vault::FieldId, vault::SecretString>& last_fill,
    const sync::PlaceAddress& address) {
    const std::array<std::string_view, 6> values{address.line1,       address.district,
                                                 address.city,        address.region,
                                                 address.postal_code, address.country};
    std::vector<AddressWrite> writes;
    for (std::size_t i = 0; i < address_fields.size(); ++i) {
        const auto field = address_fields[i];
        if (!current[i] || values[i].empty()) {
            continue;
        }
        if (field == vault::FieldId::AddressLine2 && !vault::is_blank(*current[i])) {
            const auto last = last_fill.find(field);
            if (last == last_fill.end() || last->second.view() != *current[i]) {
                continue;
            }
        }
        // The view points into address, which must outlive the returned writes.
        writes.push_back({field, values[i]});
    }
    return writes;
}

}  // namespace vorlamen::command::form
