/*
 * Turns a chosen field into a RemovalTarget that holds a copy of its content, and later takes that
 * field out of an item if the content is still there. removal_target copies what identifies a list
 * element, and for other fields takes the text from field_display_value. clear_field compares that
 * copy with the item it is given, which may have changed in between, and on a mismatch returns
 * false and leaves the item as it was. Both consult single_texts and removes_date, so what may be
 * removed and how it is cleared come from the same tables.
 */
#include "command/details/fields/field_removal.h"

#include <algorithm>
#include <vector>

namespace vorlamen::command::details {

namespace {

// Spans of different lengths compare unequal, and two empty ones compare equal.
bool same_bytes(const vault::SecretBytes& a, const vault::SecretBytes& b) {
    return std::ranges::equal(a.span(), b.span());
}

// The index of the element of `list` that `matches`: `at` while it does, else the first.
template <class T, class Match>
std::optional<std::size_t> find_element(const std::vector<T>& list, std::size_t at,
                                        Match&& matches) {
    // The remembered index is tried first so that, among equal elements, the one the row named is
    // taken: with [A, B, A] and index 2 the last A is found, not the first.
    if (at < list.size() && matches(list[at])) {
        return at;
    }
    // The index no longer fits, so the content decides. A target for B at index 1, used after X
    // was put in front of [A, B], meets A at 1 and finds B at 2.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (matches(list[i])) {
            return i;
        }
    }
    return std::nullopt;
}

// Erases at most one element even when several match. Those behind it move down one place, so
// pointers and iterators at or past that place become invalid.
template <class T, class Match>
bool erase_element(std::vector<T>& list, std::size_t at, Match&& matches) {
    const std::optional<std::size_t> found = find_element(list, at, matches);
    if (!found) {
        return false;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*found));
    return true;
}

// The single texts that removing `field` empties in `item`; empty when the kind cannot.
template <class ItemT>
auto single_texts(ItemT& item, DetailField field) -> std::vector<decltype(&item.notes)> {
    // A secure note keeps its body in item.notes, the member that holds the side notes of the
    // other kinds. The kind therefore decides which of the two field names reaches it: Note on a
    // login gets past this test and ends in an empty list.
    const bool note = item.content.kind() == vault::ContentKind::SecureNote;
    if ((field == DetailField::Notes && !note) || (field == DetailField::Note && note)) {
        return {&item.notes};
    }
    if (auto* login = item.content.login()) {
        switch (field) {
            case DetailField::Username:
                return {&login->username};
            case DetailField::Password:
                return {&login->password};
            default:
                return {};
        }
    }
    if (auto* card = item.content.credit_card()) {
        switch (field) {
            case DetailField::CardIssuer:
                return {&card->issuer};
            case DetailField::CardholderName:
                return {&card->cardholder_name};
            case DetailField::CardNumber:
                return {&card->number};
            case DetailField::SecurityCode:
                return {&card->security_code};
            case DetailField::Pin:
                return {&card->pin};
            default:
                return {};
        }
    }
    if (auto* identity = item.content.identity()) {
        auto& address = identity->address;
        switch (field) {
            // The row shows one name made from the parts, so all three must be emptied, or the
            // remainder would stay in the item.
            case DetailField::FullName:
            case DetailField::ContactName:
                return {&identity->first_name, &identity->middle_name, &identity->last_name};
            case DetailField::Email:
                return {&identity->email};
            case DetailField::Phone:
                return {&identity->phone};
            case DetailField::Company:
                return {&identity->company};
            case DetailField::LegalName:
                return {&identity->legal_name};
            case DetailField::TradeName:
                return {&identity->trade_name};
            case DetailField::StateRegistration:
                return {&identity->state_registration};
            // Both names stand for the same stored text.
            case DetailField::TaxId:
            case DetailField::CompanyId:
                return {&identity->tax_id};
            // One row covers the whole address, so its six parts go together.
            case DetailField::Address:
                return {&address.line1,  &address.line2,       &address.city,
                        &address.region, &address.postal_code, &address.country};
            default:
                return {};
        }
    }
    if (auto* key = item.content.api_key()) {
        switch (field) {
            case DetailField::KeyId:
                return {&key->key_id};
            case DetailField::Host:
                return {&key->host};
            case DetailField::ApiSecret:
                return {&key->secret};
            default:
                return {};
        }
    }
    if (auto* wifi = item.content.wifi()) {
        switch (field) {
            case DetailField::Password:
                return {&wifi->password};
            case DetailField::Ssid:
                return {&wifi->ssid};
            default:
                return {};
        }
    }
    return {};
}

// Whether removing `field` clears an optional date of `item`.
bool removes_date(const vault::Item& item, DetailField field) {
    // Dates are optionals, not texts, so single_texts cannot list them and both callers have to
    // ask here as well.
    return (field == DetailField::CardExpiry && item.content.credit_card() != nullptr) ||
           (field == DetailField::ExpiresOn && item.content.api_key() != nullptr);
}

}  // namespace

std::optional<RemovalTarget> removal_target(const vault::Item& item, FieldRef field) {
    RemovalTarget target;
    target.field = field;
    const vault::Login* login = item.content.login();
    switch (field.field) {
        case DetailField::Totp:
            if (login == nullptr || !login->totp) {
                return std::nullopt;
            }
            // Keeps the whole record, because field_display_value gives no text for a one-time
            // code and clear_field compares records.
            target.totp = login->totp;
            return target;
        case DetailField::Passkey:
            if (login == nullptr || field.index >= login->passkeys.size()) {
                return std::nullopt;
            }
            // The credential id is what clear_field looks for once the list has shifted and the
            // index points at another passkey.
            target.bytes = vault::SecretBytes(login->passkeys[field.index].credential_id.span());
            return target;
        case DetailField::SignIn:
            if (login == nullptr || field.index >= login->sign_ins.size()) {
                return std::nullopt;
            }
            // Provider and account are both kept, so that two accounts at one provider stay
            // distinct.
            target.value = vault::SecretString(login->sign_ins[field.index].provider.view());
            target.label = vault::SecretString(login->sign_ins[field.index].account.view());
            return target;
        case DetailField::Custom:
            if (field.index >= item.fields.size()) {
                return std::nullopt;
            }
            // The label is kept beside the value, so that two custom fields with equal values are
            // told apart by their labels.
            target.value = vault::SecretString(item.fields[field.index].value.view());
            target.label = vault::SecretString(item.fields[field.index].label.view());
            return target;
        default:
            break;
    }
    std::optional<FieldValue> shown = field_display_value(item, field.field, field.index);
    if (!shown) {
        return std::nullopt;
    }
    const bool list = field.field == DetailField::Url && login != nullptr;
    // Having a shown value is not enough. The Wi-Fi security has one, yet neither table lists it,
    // so it is refused here. A login's sites pass through `list`, since they are erased from a
    // vector and not emptied in place.
    if (!list && !removes_date(item, field.field) && single_texts(item, field.field).empty()) {
        return std::nullopt;
    }
    target.value = std::move(shown->text);
    return target;
}

bool clear_field(vault::Item& item, const RemovalTarget& target) {
    vault::Login* login = item.content.login();
    const std::size_t at = target.field.index;
    switch (target.field.field) {
        case DetailField::Url:
            // The stored site can be compared with the shown text because field_display_value
            // hands a site on unaltered. For an item that is not a login, && stops before `login`
            // is used.
            return login != nullptr &&
                   erase_element(login->urls, at, [&](const vault::SecretString& site) {
                       return site == target.value;
                   });
        case DetailField::Totp:
            // A code that was replaced since the target was made differs from the copy and stays.
            if (login == nullptr || !login->totp || login->totp != target.totp) {
                return false;
            }
            login->totp.reset();
            return true;
        case DetailField::Passkey:
            return login != nullptr &&
                   erase_element(login->passkeys, at, [&](const vault::Passkey& passkey) {
                       return same_bytes(passkey.credential_id, target.bytes);
                   });
        case DetailField::SignIn:
            return login != nullptr &&
                   erase_element(login->sign_ins, at, [&](const vault::SignIn& sign_in) {
                       return sign_in.provider == target.value && sign_in.account == target.label;
                   });
        case DetailField::Custom:
            return erase_element(item.fields, at, [&](const vault::CustomField& custom) {
                return custom.label == target.label && custom.value == target.value;
            });
        default:
            break;
    }
    // Builds the text with the function that filled the target, so a name or an address is
    // compared as one string. The index is 0 because the fields that reach this point ignore it.
    std::optional<FieldValue> shown = field_display_value(item, target.field.field, 0);
    if (!shown || !(shown->text == target.value)) {
        return false;
    }
    // Dates must be handled before the texts: single_texts is empty for them, and the test below
    // would return false.
    if (removes_date(item, target.field.field)) {
        if (vault::CreditCard* card = item.content.credit_card()) {
            card->expiry.reset();
        } else if (vault::ApiKey* key = item.content.api_key()) {
            key->expires_at.reset();
        }
        return true;
    }
    const std::vector<vault::SecretString*> texts = single_texts(item, target.field.field);
    if (texts.empty()) {
        return false;
    }
    for (vault::SecretString* text : texts) {
        text->clear();
    }
    return true;
}

}  // namespace vorlamen::command::details
