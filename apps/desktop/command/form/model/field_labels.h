#pragma once

// The labels of the item form: one per field id, the three group labels and the count labels of
// a login's lists, and the title placeholder of a new item. Every text goes through the
// translation lookup; a key no table holds shows as itself.

#include <cstdint>
#include <string>

#include "vault/draft/draft.h"
#include "vault/item/item_content.h"

namespace vorlamen::command::form {

// The label of field `id` (0 to 30) or of group 31 (websites), 32 (full name) or 33 (address).
// Only id 16 depends on `company`: "Company tax ID" for a company, "Tax ID" for a person. An id
// past 33 gives the empty text.
[[nodiscard]] std::string field_label(vault::FieldId id, bool company);

// The lists of a login that a count label names.
enum class CountedList : std::uint8_t { Passkeys = 0, SignIns = 1, PreviousPasswords = 2 };

// "1 passkey" for a count of 1, else the plural text with the count in decimal.
[[nodiscard]] std::string count_label(CountedList list, std::uint64_t count);

// The title placeholder of a new item of `kind`: "form.newTitle." and the kind's stored name,
// looked up with the fallback walk; the key itself for an account.
[[nodiscard]] std::string new_item_title(vault::ContentKind kind);

}  // namespace vorlamen::command::form
