/*
 * Turns field ids, list counts and item kinds into translated text by choosing a key and passing
 * it to the translation lookup. Field labels come from a table indexed by the id's number, so the
 * table's order is part of the contract. Values outside the known range are caught before they
 * index the table or ask for a kind's name.
 */
#include "command/form/model/field_labels.h"

#include <array>
#include <string_view>

#include "base/i18n/translate.h"

namespace vorlamen::command::form {
namespace {

using vault::FieldId;

// By id, 0 to 33; id 16 holds the person's key.
constexpr std::array<std::string_view, 34> label_keys{
    "fields.username",   "fields.password",
    "form.totp",         "fields.notes",
    "fields.cardIssuer", "form.cardholderName",
    "fields.cardNumber", "fields.cardExpiry",
    "form.securityCode", "form.pin",
    "fields.firstName",  "fields.middleName",
    "fields.lastName",   "fields.email",
    "fields.phone",      "fields.company",
    "fields.taxId",      "fields.line1",
    "fields.line2",      "fields.city",
    "fields.region",     "fields.postalCode",
    "fields.country",    "fields.legalName",
    "fields.tradeName",  "fields.stateRegistration",
    "fields.host",       "fields.keyId",
    "fields.apiSecret",  "fields.expiresOn",
    "fields.ssid",       "fields.url",
    "form.fullName",     "fields.address",
};

}  // namespace

std::string field_label(FieldId id, bool company) {
    const auto index = std::to_underlying(id);
    // Id 33 reads the last entry, while 34 and above would read past the array.
    if (index >= label_keys.size()) {
        return {};
    }
    // Has to come before the table lookup, whose entry 16 knows only the person's wording.
    if (id == FieldId::TaxId && company) {
        return i18n::translate("fields.companyId");
    }
    return i18n::translate_text_key(label_keys[index]);
}

std::string count_label(CountedList list, std::uint64_t count) {
    const std::string number = std::to_string(count);
    const i18n::NamedValue values[] = {{"count", number}};
    switch (list) {
        case CountedList::Passkeys:
            // Only exactly 1 takes the singular key, which needs no values; 0 goes to the plural
            // text with "0" filled in.
            return count == 1 ? i18n::translate("form.passkeyOne")
                              : i18n::translate("form.passkeys", values);
        case CountedList::SignIns:
            return count == 1 ? i18n::translate("form.signInOne")
                              : i18n::translate("form.signIns", values);
        case CountedList::PreviousPasswords:
            return count == 1 ? i18n::translate("form.previousPasswordOne")
                              : i18n::translate("form.previousPasswords", values);
    }
    // Reached only by a list value outside the three enumerators.
    return {};
}

std::string new_item_title(vault::ContentKind kind) {
    // A number past the last kind gets the bare prefix, untranslated and with no name asked for.
    if (std::to_underlying(kind) > std::to_underlying(vault::ContentKind::Wifi)) {
        return "form.newTitle.";
    }
    std::string key = "form.newTitle.";
    key += vault::content_kind_name(kind);
    return i18n::translate_text_key(key);
}

}  // namespace vorlamen::command::form
