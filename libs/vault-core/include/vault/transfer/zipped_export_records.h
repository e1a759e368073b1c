#pragma once

// The records of the 1Password zipped export ("1Password (.1pux)"): the JSON value of its
// "export.data" entry, and its strict reader. These are the export's own records and live in
// their own namespace: `zipped_export::Entry` is not the JSON export's entry.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::vault {
namespace zipped_export {

// Under the file's key names (in the comments). A key the file leaves out, or gives as null,
// leaves the default shown; the optional texts stay absent, which differs from an empty text. A
// list whose elements may be null holds those as absent elements.
struct VaultAttrs {
    SecretString name;  // "name"
};
struct UrlEntry {
    SecretString url;  // "url"
};
struct Overview {
    SecretString title;                         // "title"
    SecretString url;                           // "url"
    std::vector<std::optional<UrlEntry>> urls;  // "urls"
    std::vector<SecretString> tags;             // "tags"
};
struct LoginField {
    SecretString value;                       // "value"
    SecretString name;                        // "name"
    SecretString field_type;                  // "fieldType"
    std::optional<SecretString> designation;  // "designation"
};
struct Field {
    SecretString title;    // "title"
    SecretString id;       // "id"
    bool guarded = false;  // "guarded"
    JsonObject value;      // "value": keys in first-seen order, a repeated key its last value
};
struct Section {
    SecretString title;                        // "title"
    std::vector<std::optional<Field>> fields;  // "fields"
};
struct Details {
    std::vector<std::optional<LoginField>> login_fields;  // "loginFields"
    SecretString notes_plain;                             // "notesPlain"
    std::vector<std::optional<Section>> sections;         // "sections"
    std::optional<SecretString> password;                 // "password"
};
struct Entry {
    SecretString uuid;            // "uuid"
    std::int64_t fav_index = 0;   // "favIndex"
    std::int64_t created_at = 0;  // "createdAt", seconds
    std::int64_t updated_at = 0;  // "updatedAt", seconds
    SecretString state;           // "state"
    SecretString category_uuid;   // "categoryUuid"
    Details details;              // "details"
    Overview overview;            // "overview"
};
struct Vault {
    VaultAttrs attrs;                         // "attrs"
    std::vector<std::optional<Entry>> items;  // "items"
};
struct Account {
    std::vector<Vault> vaults;  // "vaults"
};
struct ExportData {
    std::vector<Account> accounts;  // "accounts"
};

}  // namespace zipped_export

// Reads the text of "export.data" strictly:
// - keys match exactly and may stand once per object (DuplicateField); other keys are skipped
//   with their value;
// - a record may also be an array of its values in the order above: a shorter one leaves the
//   rest at their defaults, a longer one fails (WrongLength); a record given as null is all
//   defaults, except at the top, which must be an object or an array;
// - texts take a string or null; the three times and "favIndex" an integer of the signed 64-bit
//   range or null (a fraction or an exponent fails); "guarded" true, false or null; lists an
//   array or null; "accounts", "vaults" and "tags" refuse a null element; "value" an object or
//   null;
// - the text is UTF-8 without a byte-order mark, one value with only white space after it, at
//   most 127 levels deep wherever the levels stand.
// Returns the first failure; nothing partly read is kept, and every text read is wiped when it is
// dropped. The message names keys and records, never a value.
[[nodiscard]] std::expected<zipped_export::ExportData, ReadError> read_export_data(
    std::string_view text);

}  // namespace vorlamen::vault
