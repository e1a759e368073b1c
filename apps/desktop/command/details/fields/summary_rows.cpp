/*
 * Builds the labelled rows of an item for the details page. `item_summary_rows` walks the fields
 * twice through `for_each_key`, first to count them and then to build the rows. Totp, passkey and
 * sign-in rows are put together directly; the others get their text from `field_display_value` and
 * go through `set_value`, which moves, reformats or masks it. Masking comes before the row is
 * added, so a concealed value enters the list only as its mask. Labels come from a cache kept per
 * thread and emptied when the locale changes.
 */
#include "command/details/fields/summary_rows.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "base/i18n/translate.h"
#include "vault/base/unicode.h"
#include "vault/draft/sign_ins.h"
#include "vault/model/card.h"
#include "vault/model/display_text.h"
#include "vault/model/phone.h"

namespace vorlamen::command::details {
namespace {

using vault::SecretString;

FieldRow new_row(DetailField field, std::size_t index) {
    FieldRow row;
    row.field = field;
    row.index = index;
    return row;
}

// Calls `key(field, index)` for each field of `item` in the page's order. A callback rather than
// a list: the rows are built as the fields come, with no list to allocate per call.
template <typename KeyFn>
void for_each_key(const vault::Item& item, KeyFn&& key) {
    using F = DetailField;
    // The keys follow from the kind and the list sizes, not from which values are stored: a card
    // without a PIN still gives `Pin`. `item_summary_rows` drops such a field when its value
    // lookup returns none.
    const vault::ItemContent& content = item.content;
    const auto add = [&key](std::initializer_list<F> fields) {
        for (F field : fields) {
            key(field, 0);
        }
    };
    switch (content.kind()) {
        case vault::ContentKind::Login: {
            const vault::Login& login = *content.login();
            add({F::Username, F::Password});
            // Tested here because the totp row is built without a value lookup, so nothing later
            // would drop it for a login that has no totp.
            if (login.totp) {
                add({F::Totp});
            }
            for (std::size_t i = 0; i < login.urls.size(); ++i) {
                key(F::Url, i);
            }
            break;
        }
        case vault::ContentKind::SecureNote:
            add({F::Note});
            break;
        case vault::ContentKind::CreditCard:
            add({F::CardIssuer, F::CardholderName, F::CardNumber, F::CardExpiry, F::SecurityCode,
                 F::Pin});
            break;
        case vault::ContentKind::Identity:
            if (content.identity()->entity == vault::IdentityEntity::Company) {
                add({F::LegalName, F::TradeName, F::CompanyId, F::StateRegistration, F::ContactName,
                     F::Email, F::Phone, F::Address});
            } else {
                add({F::FullName, F::Email, F::Phone, F::TaxId, F::Company, F::Address});
            }
            break;
        case vault::ContentKind::ApiKey:
            add({F::KeyId, F::ApiSecret, F::Host, F::ExpiresOn});
            break;
        case vault::ContentKind::Account:
            add({F::Account, F::Code});
            break;
        case vault::ContentKind::Wifi:
            add({F::Ssid, F::Password, F::WifiSecurity});
            break;
    }
    for (std::size_t i = 0; i < item.fields.size(); ++i) {
        key(F::Custom, i);
    }
    // Passkeys and sign-ins belong to the login but are listed after the custom fields, so they
    // can't be added in the switch above. `login()` is null for the other kinds.
    if (const vault::Login* login = content.login()) {
        for (std::size_t i = 0; i < login->passkeys.size(); ++i) {
            key(F::Passkey, i);
        }
        for (std::size_t i = 0; i < login->sign_ins.size(); ++i) {
            key(F::SignIn, i);
        }
    }
    if (content.kind() != vault::ContentKind::SecureNote) {
        add({F::Notes});
    }
}

// `stored` is a view into the plain value, and both returns build a separate SecretString, so the
// row's text does not depend on that buffer. A number that can't be read is no error; its trimmed
// text is shown.
SecretString phone_display(std::string_view stored, std::string_view region) {
    const std::string_view trimmed = vault::trim(stored);
    const vault::PhoneReading reading = vault::read_phone_number(trimmed, region);
    if (std::optional<SecretString> national = reading.form(vault::PhoneForm::National)) {
        return std::move(*national);
    }
    return SecretString(trimmed);
}

// `field_label`, looked up once per field and locale on each thread: the page lists its rows
// again on every refresh, and the labels change only with the locale.
const std::string& row_label(DetailField field) {
    struct Labels {
        // A view from `current_locale`, valid as long as the program runs: the same view is the
        // same locale without comparing its bytes.
        std::string_view locale;
        std::array<std::optional<std::string>, detail_field_count> texts;
    };
    // Each thread has its own cache, so no lock is needed. The returned reference points into it
    // and holds only until a call on the same thread finds another locale; the callers here copy
    // the text into the row at once.
    thread_local Labels labels;
    const std::string_view locale = i18n::current_locale();
    // Pointer and length are compared first and the bytes only when those differ. An equal locale
    // name at another address therefore keeps the cached labels.
    const bool same_view =
        labels.locale.data() == locale.data() && labels.locale.size() == locale.size();
    if (!same_view && labels.locale != locale) {
        labels.texts = {};
    }
    labels.locale = locale;
    // The enum code is the array index, so `detail_field_count` must stay above the highest code
    // when a field is added.
    std::optional<std::string>& text = labels.texts[static_cast<std::size_t>(field)];
    if (!text) {
        text = field_label(field);
    }
    return *text;
}

FieldRow passkey_row(const vault::Passkey& passkey, std::size_t index) {
    FieldRow row = new_row(DetailField::Passkey, index);
    // A passkey without a user name is shown by its `rp_id`. The row keeps the default flags, so
    // it is neither concealed nor copyable.
    row.text =
        SecretString(passkey.user_name.empty() ? passkey.rp_id.view() : passkey.user_name.view());
    row.label = SecretString(row_label(DetailField::Passkey));
    const std::string date = local_date(passkey.created_at);
    row.hint = SecretString(i18n::translate("item.passkeyCreated", {{"date", date}}));
    return row;
}

FieldRow sign_in_row(const vault::SignIn& sign_in, std::size_t index) {
    FieldRow row = new_row(DetailField::SignIn, index);
    row.text = vault::provider_display_name(sign_in.provider.view());
    row.label = SecretString(row_label(DetailField::SignIn));
    // An account of white space alone counts as none, and the row then has no hint.
    const std::string_view account = vault::trim(sign_in.account.view());
    if (!account.empty()) {
        row.hint = SecretString(account);
    }
    return row;
}

// Fills the text and flags of an ordinary row from its value.
// Takes the plain value's text over when it is shown as it is, saving a copy per row.
void set_value(FieldRow& row, FieldValue&& value, const vault::Item& item,
               std::string_view region) {
    const std::string_view text = value.text.view();
    row.is_notes = row.field == DetailField::Notes || row.field == DetailField::Note;
    // Notes are multiline even when they hold a single line; any other field needs a line break in
    // its text.
    row.multiline = row.is_notes || text.find('\n') != std::string_view::npos;
    if (row.field == DetailField::CardNumber && item.content.credit_card() != nullptr) {
        // The brand is read while `text` is still the plain number, since the mask made below
        // keeps only the last four digits.
        if (const auto brand = vault::detect_card_brand(text)) {
            row.hint = SecretString(vault::card_brand_name(*brand));
        }
    }
    // `text` is not read past the branch below, which may take the value's buffer.
    if (!value.concealed) {
        if (row.field == DetailField::Url && text.ends_with('/')) {
            row.text = SecretString(text.substr(0, text.size() - 1));
        } else if (row.field == DetailField::Phone) {
            row.text = phone_display(text, region);
        } else {
            row.text = std::move(value.text);
        }
        row.monospace = row.field == DetailField::CardExpiry || row.field == DetailField::KeyId;
    } else {
        std::optional<SecretString> mask;
        if (row.field == DetailField::CardNumber) {
            mask = card_number_mask(text);
        }
        // Reached with no mask by every concealed field but the card number, and by a card number
        // with fewer than four digits.
        row.text = mask ? std::move(*mask) : SecretString(vault::concealed_dots(text));
        row.concealed = true;
        row.monospace = true;
    }
    if (row.field == DetailField::Custom) {
        // A custom field's label is the item's own text, different for each element, so it can't
        // come from the cache by field. The index is in range because `for_each_key` gives only
        // indexes below `item.fields.size()`.
        row.label = SecretString(item.fields[row.index].label.view());
    } else {
        row.label = SecretString(row_label(row.field));
    }
    row.copyable = row.field != DetailField::WifiSecurity;
}

}  // namespace

std::optional<SecretString> card_number_mask(std::string_view number) {
    // The last four digits seen, as a ring.
    SecretString last("0000");
    std::size_t digits = 0;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            last.data()[digits % 4] = c;
            ++digits;
        }
    }
    if (digits < 4) {
        return std::nullopt;
    }
    SecretString mask("•••• •••• •••• ");
    // After the loop, `digits % 4` is the slot of the oldest digit kept, so reading starts there.
    // For "123456" the ring holds "5634" and `digits` is 6: reading from slot 2 gives 3, 4, 5, 6.
    for (std::size_t i = 0; i < 4; ++i) {
        mask.push_back(last.data()[(digits + i) % 4]);
    }
    return mask;
}

// The cases are the fields whose label lies outside the "fields." keys. The rest build their key
// from the field's own name, so `CardNumber` looks up "fields.cardNumber"; a new field needs
// either a case here or a text under that key.
std::string field_label(DetailField field) {
    switch (field) {
        case DetailField::CardholderName:
            return i18n::translate("details.labels.cardholderName");
        case DetailField::SecurityCode:
            return i18n::translate("details.labels.securityCode");
        case DetailField::Pin:
            return i18n::translate("details.labels.pin");
        case DetailField::FullName:
            return i18n::translate("details.labels.fullName");
        case DetailField::KeptBy:
            return i18n::translate("backup.keptBy");
        case DetailField::Totp:
            return i18n::translate("details.labels.totp");
        case DetailField::Passkey:
            return i18n::translate("item.passkey");
        case DetailField::SignIn:
            return i18n::translate("item.signInMethod");
        case DetailField::Note:
            return i18n::translate("details.labels.note");
        default:
            break;
    }
    std::string key = "fields.";
    key += detail_field_key(field);
    return i18n::translate_text_key(key);
}

std::vector<FieldRow> item_summary_rows(const vault::Item& item, std::string_view region) {
    std::vector<FieldRow> rows;
    std::size_t count = 0;
    // Counts every key, including fields that turn out to have no value. The count is thus an
    // upper limit, and `rows` does not grow again while it is filled.
    for_each_key(item, [&count](DetailField, std::size_t) { ++count; });
    rows.reserve(count);
    const vault::Login* login = item.content.login();
    for_each_key(item, [&](DetailField field, std::size_t index) {
        switch (field) {
            case DetailField::Totp: {
                // The row's text stays empty. `field_display_value` has none for a totp, so the
                // ordinary path below would drop the row.
                FieldRow row = new_row(DetailField::Totp, index);
                row.label = SecretString(row_label(DetailField::Totp));
                row.monospace = true;
                row.copyable = true;
                rows.push_back(std::move(row));
                return;
            }
            case DetailField::Passkey:
                if (login != nullptr && index < login->passkeys.size()) {
                    rows.push_back(passkey_row(login->passkeys[index], index));
                }
                return;
            case DetailField::SignIn:
                if (login != nullptr && index < login->sign_ins.size()) {
                    rows.push_back(sign_in_row(login->sign_ins[index], index));
                }
                return;
            default:
                break;
        }
        // The plain value is a SecretString, wiped over its capacity as it goes.
        std::optional<FieldValue> value = field_display_value(item, field, index);
        // A field without a value gives no row, which is how the unset fields listed by
        // `for_each_key` disappear.
        if (!value) {
            return;
        }
        FieldRow row = new_row(field, index);
        set_value(row, std::move(*value), item, region);
        rows.push_back(std::move(row));
    });
    return rows;
}

}  // namespace vorlamen::command::details
