#pragma once

// The reader of the unencrypted JSON export of Bitwarden ("Bitwarden (.json)"): its records, the
// strict reading of them from the file, and their conversion into imported items.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/item_reader/json_value.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::vault {

// The records of the file, under the file's key names (in the comments). These are the export's
// own records, not the item model's: `json_export::CustomField` is not `vault::CustomField`.
// Texts are secret; a key the file leaves out, or gives as null, leaves the default shown, and the
// optional texts stay absent (which differs from an empty text).
namespace json_export {

struct CustomField {
    SecretString name;      // "name"
    SecretString value;     // "value"
    std::uint8_t type = 0;  // "type": 1 concealed, 3 left out, any other value text
};

struct UriEntry {
    SecretString uri;  // "uri"
};

struct Fido2Credential {
    SecretString credential_id;                     // "credentialId"
    SecretString key_algorithm;                     // "keyAlgorithm"
    SecretString key_curve;                         // "keyCurve"
    SecretString key_value;                         // "keyValue"
    SecretString rp_id;                             // "rpId"
    std::optional<SecretString> user_handle;        // "userHandle"
    std::optional<SecretString> user_name;          // "userName"
    std::optional<SecretString> user_display_name;  // "userDisplayName"
    JsonValue counter;                              // "counter": any value, unconverted; null
    std::optional<SecretString> creation_date;      // "creationDate"
};

struct LoginEntry {
    std::vector<UriEntry> uris;                      // "uris"
    SecretString username;                           // "username"
    SecretString password;                           // "password"
    SecretString totp;                               // "totp"
    std::vector<Fido2Credential> fido2_credentials;  // "fido2Credentials"
};

struct CardEntry {
    SecretString cardholder_name;  // "cardholderName"
    SecretString number;           // "number"
    SecretString exp_month;        // "expMonth"
    SecretString exp_year;         // "expYear"
    SecretString code;             // "code"
};

struct IdentityEntry {
    SecretString first_name;       // "firstName"
    SecretString middle_name;      // "middleName"
    SecretString last_name;        // "lastName"
    SecretString address1;         // "address1"
    SecretString address2;         // "address2"
    SecretString address3;         // "address3"
    SecretString city;             // "city"
    SecretString state;            // "state"
    SecretString postal_code;      // "postalCode"
    SecretString country;          // "country"
    SecretString company;          // "company"
    SecretString email;            // "email"
    SecretString phone;            // "phone"
    SecretString ssn;              // "ssn"
    SecretString username;         // "username"
    SecretString passport_number;  // "passportNumber"
    SecretString license_number;   // "licenseNumber"
};

struct SshKeyEntry {
    SecretString private_key;      // "privateKey"
    SecretString public_key;       // "publicKey"
    SecretString key_fingerprint;  // "keyFingerprint"
    SecretString fingerprint;      // "fingerprint", the same under the name some exports write
};

struct Entry {
    SecretString name;                          // "name"
    SecretString notes;                         // "notes"
    std::uint8_t type = 0;                      // "type": 1 login, 3 card, 4 identity, else note
    bool favorite = false;                      // "favorite"
    std::optional<SecretString> folder_id;      // "folderId"
    std::optional<SecretString> creation_date;  // "creationDate"
    std::optional<SecretString> revision_date;  // "revisionDate"
    std::vector<CustomField> fields;            // "fields"
    std::optional<LoginEntry> login;            // "login"
    std::optional<CardEntry> card;              // "card"
    std::optional<IdentityEntry> identity;      // "identity"
    std::optional<SshKeyEntry> ssh_key;         // "sshKey"
    // Every other key with its value, in the order the keys first occur; a key given twice keeps
    // its first place and its last value.
    JsonObject extra;
};

struct Folder {
    SecretString id;    // "id"
    SecretString name;  // "name"
};

struct Export {
    std::optional<std::vector<Entry>> items;  // "items"
    std::vector<Folder> folders;              // "folders"
    bool encrypted = false;                   // "encrypted"
    bool password_protected = false;          // "passwordProtected"
    JsonObject extra;                         // every other key, as in `Entry::extra`
};

}  // namespace json_export

// Reads the file's text as one `Export` object, strictly:
// - keys match exactly; a key a record names may stand once per object (DuplicateField);
// - keys a record does not name go to `extra` in `Export` and `Entry`, and are skipped with their
//   value in every other record;
// - texts take a string or null, the two "type" keys an integer from 0 to 255, the three flags
//   true, false or null, lists an array or null with no null element, records and sections an
//   object (or null for a section); anything else is WrongType or OutOfRange;
// - the text is the stored-JSON text: UTF-8 without a byte-order mark, one value with only white
//   space after it, and at most 127 levels of arrays and objects wherever they stand (values kept
//   or skipped alike).
// Returns the first failure; nothing partly read is kept, and every text read is wiped when it is
// dropped. The message names keys and records, never a value.
[[nodiscard]] std::expected<json_export::Export, ReadError> read_json_export(std::string_view text);

// Turns the bytes of a JSON export into imported items, one per element of "items" in file order,
// with `format` Bitwarden and the passkeys that could not be taken over counted in
// `unsupported_passkeys`. Fails, checked in this order, with:
// - Unrecognized when `bytes` is not an `Export` as `read_json_export` reads it;
// - Encrypted when "encrypted" or "passwordProtected" is true, or the key
//   "encKeyValidation_DO_NOT_EDIT" is present whatever its value;
// - Unrecognized when "items" is missing or null.
// Nothing fails after these checks. The clock and the random source serve `finish_draft`.
[[nodiscard]] std::expected<ImportResult, ImportError> import_exported_json(
    std::string_view bytes, const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

// Standard or URL-safe base64, with or without padding: `text` trimmed of White_Space, "+" read
// as "-" and "/" as "_", every "=" removed, the rest decoded as canonical unpadded base64url.
// Nothing when that refuses it (a character outside the alphabet, white space inside, an
// impossible length, non-zero unused bits in the last character); an empty text gives no bytes.
[[nodiscard]] std::optional<SecretBytes> decode_lenient_base64(std::string_view text);

// The members of `object` in ascending order of their keys as byte strings (a prefix first). A key
// the object holds more than once is given once, with its last value, as the export reader keeps
// repeated keys. The pointers are into `object`.
[[nodiscard]] std::vector<const JsonMember*> sorted_entries(const JsonObject& object);

}  // namespace vorlamen::vault
