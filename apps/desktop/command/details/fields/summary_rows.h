#pragma once

// An item as the details page lists it: one labelled row per field that has a value, in the
// kind's order, with secrets already masked. The item history lists earlier versions the same way.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/details/fields/field_values.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/item/item.h"

namespace vorlamen::command::details {

// One row. `text` is what shows while the value is not revealed: a concealed value is already a
// mask ("•" runs or the card's last four digits), so no plain secret lives in a row.
struct FieldRow {
    DetailField field = DetailField::Username;
    // The element of the sites, custom fields, passkeys or sign-ins the row shows; ignored for
    // the other fields.
    std::size_t index = 0;
    vault::SecretString text;
    vault::SecretString label;
    std::optional<vault::SecretString> hint;
    bool concealed = false;
    bool monospace = false;
    bool multiline = false;
    bool is_notes = false;
    bool copyable = false;

    [[nodiscard]] FieldRef ref() const noexcept { return {field, index}; }
    friend bool operator==(const FieldRow&, const FieldRow&) = default;
};

// A person in the keeping state: who keeps an item, or for whom it is kept.
struct KeepingPerson {
    std::string email;
    std::optional<std::string> name;
    vault::IdBytes id{};
    friend bool operator==(const KeepingPerson&, const KeepingPerson&) = default;
};

// Who keeps a copy of an item, and for whom the user keeps it.
struct ShareSummary {
    std::optional<KeepingPerson> kept_for;
    std::optional<std::string> keepers_text;
    friend bool operator==(const ShareSummary&, const ShareSummary&) = default;
};

// The mask of a concealed card number with at least four ASCII digits: three groups of four dots
// and the last four digits. None with fewer digits (the number then takes the ordinary mask).
[[nodiscard]] std::optional<vault::SecretString> card_number_mask(std::string_view number);

// The rows of `item`, in the kind's order, then its custom fields, a login's passkeys and
// sign-ins, and its notes (a secure note's text is its note row instead). Fields without a value
// give no row. `region` is the two-letter region a phone number without "+" is read in (""
// for none): a number that reads shows in its own country's national form, else trimmed. Every
// plain value read on the way is wiped before it is freed. Never fails.
[[nodiscard]] std::vector<FieldRow> item_summary_rows(const vault::Item& item,
                                                      std::string_view region);

// The label of a row's field that is not a custom field, keptBy included.
[[nodiscard]] std::string field_label(DetailField field);

}  // namespace vorlamen::command::details
