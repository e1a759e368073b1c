/*
 * Decides from fixed rules which inputs a kind of item gets, which of them are masked and which
 * placeholder key each one shows. The input list is drawn from the vault's row layouts, whose row
 * numbers double as field ids up to the Wi-Fi name; the other two functions are plain lookups by
 * id.
 */
#include "command/form/model/form_fields.h"

#include <algorithm>

#include "vault/draft/form_rows.h"

namespace vorlamen::command::form {

using vault::FieldId;

std::vector<FieldId> form_fields_of_kind(vault::ContentKind kind) {
    std::vector<FieldId> ids;
    if (std::to_underlying(kind) > std::to_underlying(vault::ContentKind::Wifi)) {
        return ids;
    }
    // Both layouts are merged, so a field that only one of them has still gets its input.
    for (const auto entity : {vault::IdentityEntity::Person, vault::IdentityEntity::Company}) {
        for (const vault::FormRow row : vault::rows_of_kind(kind, entity)) {
            const auto number = std::to_underlying(row);
            // The notes are their own input; rows above 30 are groups.
            if (number <= std::to_underlying(FieldId::Ssid) &&
                number != std::to_underlying(FieldId::Notes)) {
                ids.push_back(static_cast<FieldId>(number));
            }
        }
    }
    // The filter above drops group rows, so the name parts are added by hand.
    if (kind == vault::ContentKind::Identity) {
        ids.insert(ids.end(), {FieldId::FirstName, FieldId::MiddleName, FieldId::LastName});
    }
    // Sorting must come first, because unique drops only neighbouring equals: 13, 14, 13, 14
    // becomes 13, 13, 14, 14 and then 13, 14.
    std::ranges::sort(ids);
    const auto [first, last] = std::ranges::unique(ids);
    ids.erase(first, last);
    return ids;
}

bool field_is_concealed(FieldId id) noexcept {
    switch (id) {
        case FieldId::Password:
        case FieldId::OneTimeCode:
        case FieldId::CardNumber:
        case FieldId::SecurityCode:
        case FieldId::Pin:
        case FieldId::TaxId:
        case FieldId::Secret:
            return true;
        // An id not listed above shows its text, so a new field that needs masking has to be added
        // there.
        default:
            return false;
    }
}

std::optional<std::string_view> field_placeholder_key(FieldId id) noexcept {
    switch (id) {
        case FieldId::Username:
        case FieldId::Email:
            return "form.usernamePlaceholder";
        case FieldId::OneTimeCode:
            return "form.totpPlaceholder";
        case FieldId::Expiry:
            return "form.expiryPlaceholder";
        case FieldId::SecurityCode:
            return "form.securityCodePlaceholder";
        // The name parts reuse their label keys as placeholders.
        case FieldId::FirstName:
            return "fields.firstName";
        case FieldId::MiddleName:
            return "fields.middleName";
        case FieldId::LastName:
            return "fields.lastName";
        case FieldId::ExpiresAt:
            return "form.datePlaceholder";
        default:
            return std::nullopt;
    }
}

}  // namespace vorlamen::command::form
