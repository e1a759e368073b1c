#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <variant>
#include <vector>

#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/item/item_content.h"
#include "vault/item/login.h"
#include "vault/item/totp_record.h"

namespace vorlamen::vault {

// The stored kind "sign_in": an older stand-alone sign-in record, read only and turned into a
// login by `from_stored`.
struct StoredSignIn {
    SecretString provider;
    SecretString account;
    std::vector<SecretString> urls;

    static constexpr std::array<std::string_view, 3> field_keys{"provider", "account", "urls"};
    friend bool operator==(const StoredSignIn&, const StoredSignIn&) = default;
};

// The eight stored content kinds, in the order their names are listed. Never renumber.
enum class StoredKind : std::uint8_t {
    Login = 0,
    SecureNote = 1,
    CreditCard = 2,
    Identity = 3,
    ApiKey = 4,
    SignIn = 5,
    Account = 6,
    Wifi = 7,
};
inline constexpr std::array<std::string_view, 8> stored_kind_names{
    "login", "secure_note", "credit_card", "identity", "api_key", "sign_in", "account", "wifi"};
static_assert(stored_kind_names.size() == std::size_t(StoredKind::Wifi) + 1);

// The reading form of an item's content; the alternatives stand in `StoredKind` order.
using StoredContent =
    std::variant<Login, SecureNote, CreditCard, Identity, ApiKey, StoredSignIn, AccountCode, Wifi>;

// The kind named by `name`, compared byte for byte with the eight names; otherwise an
// UnlistedName error listing them (the name itself is not quoted).
[[nodiscard]] std::expected<StoredKind, ReadError> read_content_kind(std::string_view name);

// The content an item holds (the model's `ItemContent::from_stored`). Seven kinds become the
// variant carrying the same record; "sign_in" becomes a login whose username is a copy of the
// account, with an empty password, the sign-in's URLs and one `SignIn` (provider normalised by
// `normalize_sign_in_provider`, the account text). Records are moved, not copied. Cannot fail.
[[nodiscard]] ItemContent from_stored(StoredContent&& stored);

// The provider text without Unicode White_Space at either end; a text equal, ignoring the case of
// ASCII letters, to the id or display name of one of the known providers (google, apple,
// microsoft, github, facebook, amazon, x, discord, slack, okta, tried in this order) becomes that
// lower-case id. Cannot fail.
[[nodiscard]] SecretString normalize_sign_in_provider(std::string_view provider);

// A ValueCheck error whose whole message is the failure's one text, without position or key.
[[nodiscard]] ReadError totp_parameter_error(TotpParameterFailure failure);

}  // namespace vorlamen::vault
