#pragma once

// The rows an item of each kind is edited in, in order. Rows 0 to 30 stand for the draft value of
// the same number; the rows above stand for groups of values. A distinct type, so that a row is
// never mistaken for a `FieldId` (whose 31 to 33 mean other things).

#include <cstdint>
#include <vector>

#include "vault/draft/draft.h"
#include "vault/item/item_content.h"

namespace vorlamen::vault {

// Never renumber: stored layouts use this numbering.
enum class FormRow : std::uint8_t {
    // 0 to 30: the value of `FieldId` n.
    NameRow = 31,
    IdentitySwitch = 32,
    WifiSecurityRow = 33,
    Websites = 34,
    Passkeys = 35,
    SignIns = 36,
    CustomFieldsAndNote = 37,
};

// The row of a value id (0 to 30).
[[nodiscard]] constexpr FormRow form_row_of(FieldId id) noexcept {
    return static_cast<FormRow>(static_cast<std::uint8_t>(id));
}

// The rows of `kind`, in order; identities differ for a company. A kind without fields of its
// own (secure note, account, or any unknown value) has only the custom fields and note.
[[nodiscard]] std::vector<FormRow> rows_of_kind(ContentKind kind, IdentityEntity entity);

}  // namespace vorlamen::vault
