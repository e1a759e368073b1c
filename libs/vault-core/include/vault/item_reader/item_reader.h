#pragma once

// The one strict reader of stored item JSON. Every record has one reader that serves two paths:
// - the JSON text path (`read_item_json`): UTF-8 text read as it is parsed; failures carry the
//   line and column where reading stood;
// - the parsed-value path (`read_item_value` and every reader taking a `JsonValue`): a value tree
//   consumed by moving its texts; failures carry no position.
// Reading stops at the first failure and returns one `ReadError`: no partial or default record,
// nothing logged, and no message quotes a value that was read. `max_json_depth` levels of arrays
// and objects are read; one opened past it fails as TooDeep, wherever it stands (values skipped
// under unlisted keys included). Every text taken is a secret string, so whatever had been read
// is wiped over its whole capacity before it is freed.
// The readers keep no state between calls and may run on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/item/custom_field.h"
#include "vault/item/item.h"
#include "vault/item/item_content.h"
#include "vault/item/login.h"
#include "vault/item/record_keys.h"
#include "vault/item/site_icon.h"
#include "vault/item/totp_record.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/json_value.h"
#include "vault/item_reader/stored_content.h"

namespace vorlamen::vault {

// --- items -------------------------------------------------------------------------------------

// Reads the item that is the only value of `text` (white space may surround it). Text after it
// fails as TrailingText, as do surplus values of the item's, a custom field's or a site icon's
// array form.
[[nodiscard]] std::expected<Item, ReadError> read_item_json(std::string_view text);

// Reads one item value at the start of `text` (after white space) that stands inside a larger
// text, such as an element of a backup's item list. On success `consumed` is the offset just
// after the item's closing brace or bracket; what follows is the caller's. On failure `consumed`
// is left unchanged.
[[nodiscard]] std::expected<Item, ReadError> read_item_json_prefix(std::string_view text,
                                                                   std::size_t& consumed);

// Reads an item from a parsed value, consumed. Surplus array-form values fail as WrongLength.
[[nodiscard]] std::expected<Item, ReadError> read_item_value(JsonValue&& value);

// The field number of an item key (0 "id" to 10 "site_icon"), or 11 for any other key.
inline constexpr std::array<std::string_view, 11> item_field_keys{
    "id",     "title",      "content",    "notes",       "tags",     "favorite",
    "fields", "created_at", "updated_at", "archived_at", "site_icon"};
[[nodiscard]] constexpr std::size_t item_field_id(std::string_view key) noexcept {
    return field_index_in(item_field_keys, key);
}

// --- records inside an item, parsed-value path ---------------------------------------------------
// Each takes one value (consumed) and returns its record or the first failure.

// The content envelope: an object tagged by "kind" (anywhere in it) or a list starting with the
// kind's name; the kind's record goes through `from_stored`.
[[nodiscard]] std::expected<ItemContent, ReadError> read_stored_content(JsonValue&& value);
// The custom field list under "fields".
[[nodiscard]] std::expected<std::vector<CustomField>, ReadError> read_custom_fields(
    JsonValue&& value);
// The value under "site_icon": null gives no icon.
[[nodiscard]] std::expected<std::optional<SiteIcon>, ReadError> read_site_icon(JsonValue&& value);
// A list whose every element is a string ("tags", "urls").
[[nodiscard]] std::expected<std::vector<SecretString>, ReadError> read_text_list(JsonValue&& value);
// One base64url text (RFC 4648 section 5, no padding, canonical) decoded into bytes; a decoding
// failure is BadTextForm naming the reason and its position.
[[nodiscard]] std::expected<SecretBytes, ReadError> read_byte_field(JsonValue&& value);

// The kind readers take the held entries of one content, without its "kind": an object of the
// kind's members or the list of values after the kind's name.
[[nodiscard]] std::expected<Login, ReadError> read_login(JsonValue&& held);
[[nodiscard]] std::expected<CreditCard, ReadError> read_credit_card(JsonValue&& held);
[[nodiscard]] std::expected<Identity, ReadError> read_identity(JsonValue&& held);
[[nodiscard]] std::expected<ApiKey, ReadError> read_api_key(JsonValue&& held);
[[nodiscard]] std::expected<StoredSignIn, ReadError> read_sign_in(JsonValue&& held);
[[nodiscard]] std::expected<AccountCode, ReadError> read_account_code(JsonValue&& held);
[[nodiscard]] std::expected<Wifi, ReadError> read_wifi(JsonValue&& held);

[[nodiscard]] std::expected<Address, ReadError> read_address(JsonValue&& value);
[[nodiscard]] std::expected<Avatar, ReadError> read_avatar(JsonValue&& value);
[[nodiscard]] std::expected<CardExpiry, ReadError> read_expiry(JsonValue&& value);
// Validated: a failing check is the model's TOTP parameter failure (`totp_parameter_error`).
[[nodiscard]] std::expected<TotpRecord, ReadError> read_totp(JsonValue&& value);
[[nodiscard]] std::expected<std::vector<Passkey>, ReadError> read_passkeys(JsonValue&& value);
[[nodiscard]] std::expected<std::vector<SignIn>, ReadError> read_sign_ins(JsonValue&& value);
[[nodiscard]] std::expected<std::vector<PreviousPassword>, ReadError> read_previous_passwords(
    JsonValue&& value);
[[nodiscard]] std::expected<PasswordRecipe, ReadError> read_password_recipe(JsonValue&& value);
// null gives absent; a signed 64-bit integer its value.
[[nodiscard]] std::expected<std::optional<std::int64_t>, ReadError> read_optional_integer(
    JsonValue&& value);

// Enumeration values: a name as a string, or an object of exactly one entry whose key is the
// name and whose value is null (for all but the custom field kind also an empty object).
[[nodiscard]] std::expected<FieldKind, ReadError> read_field_kind(JsonValue&& value);
[[nodiscard]] std::expected<WifiSecurity, ReadError> read_wifi_security(JsonValue&& value);
[[nodiscard]] std::expected<IdentityEntity, ReadError> read_entity(JsonValue&& value);
[[nodiscard]] std::expected<TotpAlgorithm, ReadError> read_totp_algorithm(JsonValue&& value);
[[nodiscard]] std::expected<PasswordStyle, ReadError> read_password_style(JsonValue&& value);

// Name matchers: the value of exactly that name, or an UnlistedName error listing the names.
[[nodiscard]] std::expected<FieldKind, ReadError> match_field_kind(std::string_view name);
[[nodiscard]] std::expected<WifiSecurity, ReadError> match_wifi_security(std::string_view name);
[[nodiscard]] std::expected<IdentityEntity, ReadError> match_identity_entity(std::string_view name);
[[nodiscard]] std::expected<TotpAlgorithm, ReadError> match_totp_algorithm(std::string_view name);
[[nodiscard]] std::expected<PasswordStyle, ReadError> match_password_style(std::string_view name);

// --- records read straight from text -------------------------------------------------------------

// A site icon that is the only value of `text` (the icon cache's rows): null is a wrong type.
[[nodiscard]] std::expected<SiteIcon, ReadError> read_site_icon_json(std::string_view text);
// A custom field list that is the only value of `text`.
[[nodiscard]] std::expected<std::vector<CustomField>, ReadError> read_custom_fields_json(
    std::string_view text);

}  // namespace vorlamen::vault
