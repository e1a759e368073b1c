#pragma once

// What the zipped export's entry mapping does with the export's values: the site addresses of
// an entry, the classified value of a section field and the custom fields it gives, and the
// recognition of fields that say an account signs in through another provider.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"
#include "vault/item_reader/json_value.h"
#include "vault/transfer/import_result.h"
#include "vault/transfer/zipped_export_records.h"

namespace vorlamen::vault::zipped_export {

// The classified value of one section field. Only the members of its kind are set.
struct FieldValue {
    enum class Kind : std::uint8_t {
        None,  // the field gives no value
        Text,
        Concealed,
        Totp,  // a one-time code as the export writes it
        Email,
        Url,
        Date,
        MonthYear,
        Address,
        SshKey,
    };
    Kind kind = Kind::None;
    SecretString text;         // Text, Concealed, Totp, Email, Url
    std::int64_t date = 0;     // Date: milliseconds since 1970-01-01 00:00:00 UTC
    std::uint16_t year = 0;    // MonthYear
    std::uint8_t month = 0;    // MonthYear: 1 to 12
    SecretString street;       // Address
    SecretString city;         // Address
    SecretString state;        // Address
    SecretString zip;          // Address
    SecretString country;      // Address, upper-cased
    SecretString private_key;  // SshKey
    SecretString public_key;   // SshKey
    SecretString fingerprint;  // SshKey
};

// The entry's site addresses: the non-blank "url" of every present element of "urls", trimmed of
// White_Space, in order; when there is none, the overview's own "url" trimmed, when not blank.
[[nodiscard]] std::vector<SecretString> entry_site_urls(const Overview& overview);

// The value of a field from the first member of its "value" object (`key`, `value`); texts are
// trimmed of White_Space and a blank one gives nothing:
// - a number under "date": seconds, an integer times 1000 held at the 64-bit limits (a fraction
//   or a value above 2^63 - 1 gives nothing); under "monthYear": year x 100 + month, month 1 to
//   12, below 6,553,600; under "file": nothing; under any other key: Text of its decimal form;
// - a string under "url", "totp", "email": that kind; "concealed" or "creditCardNumber":
//   Concealed; "file": nothing; any other key: Text;
// - an object under "email" (its "email_address"), "sshKey" ("privateKey", and "publicKey" and
//   "fingerprint" of its "metadata" object) or "address" ("street", "city", "state", "zip",
//   "country" upper-cased); a member that is missing or not a string is empty;
// - anything else gives nothing.
[[nodiscard]] FieldValue classify_field_value(std::string_view key, const JsonValue& value);

// Adds the custom fields `value` stands for under `label`, through `add_field` (so blank values
// add nothing): the texts as their kind (a one-time code concealed), a date as "YYYY-MM-DD" of its
// UTC day, a month and year as "MM/YYYY", an address as its non-empty parts joined by LF, an SSH
// key as the concealed private key, then "public key" and "fingerprint" texts.
void add_field_value(const FieldValue& value, ImportDraft& draft, std::string_view label);

// True when the text's ASCII letters and digits, lower-cased, contain "sso", "signinwith",
// "loginwith" or "provider".
[[nodiscard]] bool is_sign_in_with_label(std::string_view text);

// Every string in `value`, depth first in document order, each trimmed of White_Space (empty ones
// included).
[[nodiscard]] std::vector<SecretString> collect_json_strings(const JsonValue& value);

inline constexpr std::array<std::string_view, 10> sign_in_providers{
    "google", "apple", "microsoft", "github", "facebook",
    "amazon", "x",     "discord",   "slack",  "okta"};

// The first provider, in the order of `sign_in_providers`, one of whose words is a word of the
// text: maximal runs of ASCII letters and digits, lower-cased. Nothing when none is.
[[nodiscard]] std::optional<std::string_view> detect_sign_in_provider(std::string_view text);

}  // namespace vorlamen::vault::zipped_export
