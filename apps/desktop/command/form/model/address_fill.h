#pragma once

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "sync/spaces/account_calls.h"
#include "vault/base/secret.h"
#include "vault/draft/draft.h"

namespace vorlamen::command::form {

// The address fields a picked suggestion fills, in the order they are written.
inline constexpr std::array<vault::FieldId, 6> address_fields{
    vault::FieldId::AddressLine1, vault::FieldId::AddressLine2, vault::FieldId::City,
    vault::FieldId::Region,       vault::FieldId::PostalCode,   vault::FieldId::Country};

// One write of a fill: the field and its new text (a view into the fetched address).
struct AddressWrite {
    vault::FieldId field;
    std::string_view value;
    friend bool operator==(const AddressWrite&, const AddressWrite&) = default;
};

// The writes that filling the address rows from `address` makes, in field order. `current`
// holds, for each of `address_fields`, the input's text, or nothing when the form has no input
// for it (the field is skipped). `last_fill` is what earlier picks wrote per field. An empty
// value is never written, so it never clears a field; line 2 is written only when it is blank
// or still holds exactly what the last pick wrote there, so a line 2 the user typed stays. The
// country code is never used. The caller writes the values and records them as the last fill.
[[nodiscard]] std::vector<AddressWrite> address_fill_plan(
    const std::array<std::optional<std::string_view>, 6>& current,
    const std::map<vault::FieldId, vault::SecretString>& last_fill,
    const sync::PlaceAddress& address);

}  // namespace vorlamen::command::form
