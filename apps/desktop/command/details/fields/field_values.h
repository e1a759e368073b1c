#pragma once

// One field of a decrypted item as the details page shows it: which fields an item has, the text
// of each with its secret flag, and the small formatters those texts use. Nothing here reads the
// vault, the clipboard or the settings; the only outside lookups are translations and the locale.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/item/item.h"
#include "vault/item/item_content.h"

namespace vorlamen::command::details {

// The field of an item that one details row shows. Stored next to an index in rows, the revealed
// values, the copied marker and the field awaiting removal. Never renumber.
enum class DetailField : std::uint64_t {
    Username = 0,
    Password = 1,
    Url = 2,
    CardIssuer = 3,
    CardholderName = 4,
    CardNumber = 5,
    CardExpiry = 6,
    SecurityCode = 7,
    Pin = 8,
    FullName = 9,
    Email = 10,
    Phone = 11,
    Company = 12,
    TaxId = 13,
    Address = 14,
    LegalName = 15,
    TradeName = 16,
    CompanyId = 17,
    StateRegistration = 18,
    ContactName = 19,
    KeyId = 20,
    ApiSecret = 21,
    Host = 22,
    ExpiresOn = 23,
    Account = 24,
    Code = 25,
    Ssid = 26,
    WifiSecurity = 27,
    KeptBy = 28,
    Custom = 29,
    Totp = 30,
    Passkey = 31,
    SignIn = 32,
    Notes = 33,
    Note = 34,
};
inline constexpr std::size_t detail_field_count = 35;

// Key names, the suffix of the "fields." labels and of the copy toasts' keys, by code.
inline constexpr std::array<std::string_view, detail_field_count> detail_field_keys{
    "username",
    "password",
    "url",
    "cardIssuer",
    "cardholderName",
    "cardNumber",
    "cardExpiry",
    "securityCode",
    "pin",
    "fullName",
    "email",
    "phone",
    "company",
    "taxId",
    "address",
    "legalName",
    "tradeName",
    "companyId",
    "stateRegistration",
    "contactName",
    "keyId",
    "apiSecret",
    "host",
    "expiresOn",
    "account",
    "code",
    "ssid",
    "wifiSecurity",
    "keptBy",
    "custom",
    "totp",
    "passkey",
    "signIn",
    "notes",
    "note"};

[[nodiscard]] constexpr std::string_view detail_field_key(DetailField field) noexcept {
    const auto code = static_cast<std::uint64_t>(field);
    return code < detail_field_count ? detail_field_keys[code] : std::string_view{};
}

// Whether the field stands for one element of a list (a site, custom field, passkey or sign-in),
// so that its index tells one row from another.
[[nodiscard]] constexpr bool field_is_indexed(DetailField field) noexcept {
    return field == DetailField::Url || field == DetailField::Custom ||
           field == DetailField::Passkey || field == DetailField::SignIn;
}

// A field of the item; `index` counts only for the indexed fields.
struct FieldRef {
    DetailField field = DetailField::Username;
    std::size_t index = 0;

    friend constexpr bool operator==(const FieldRef& a, const FieldRef& b) noexcept {
        return a.field == b.field && (!field_is_indexed(a.field) || a.index == b.index);
    }
};

// A field's text as shown and copied, and whether it is a secret.
struct FieldValue {
    vault::SecretString text;
    bool concealed = false;
};

// The text of `field` of `item`, `index` read for the url and custom fields only. None when the
// kind lacks the field, the index is past the list, an optional value is not stored, the field
// has no text of its own (keptBy, totp, passkey, signIn) or the text is empty. The text is a
// fresh copy of decrypted data.
[[nodiscard]] std::optional<FieldValue> field_display_value(const vault::Item& item,
                                                            DetailField field, std::size_t index);

// A Unix time in ms as a short date in the UTC calendar: "Mar 5, 2027", or in Portuguese
// "5 de mar. de 2027". Any int64 is taken; days before 1970 fall on the earlier day.
[[nodiscard]] std::string short_date(std::int64_t ms, bool portuguese);
// In the current UI language.
[[nodiscard]] std::string short_date(std::int64_t ms);

// The same in the process's time zone (the second ⌊ms ÷ 1000⌋); `short_date` where the zone
// calculation gives no answer.
[[nodiscard]] std::string local_date(std::int64_t ms, bool portuguese);
[[nodiscard]] std::string local_date(std::int64_t ms);

// "WPA2", "WPA3", "WEP", or the translated "No password" for an open network.
[[nodiscard]] std::string wifi_security_label(vault::WifiSecurity security);

}  // namespace vorlamen::command::details
