#pragma once

// Which item holds the account's own code (its Secret Key or a recovery code).

#include <optional>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/item/item.h"

namespace vorlamen::vault {

// The account code `item` holds for the account of `email`, or nothing:
// - an account item yields its code when its e-mail equals `email` ignoring ASCII case;
// - an api_key item yields its secret when its host is exactly "Vorlamen", its key id equals
//   `email` ignoring ASCII case, and the secret reads as a Secret Key (`account_code_key`) or as
//   a recovery code (`parse_recovery_code`); the key read from it is wiped at once;
// - every other item yields nothing.
[[nodiscard]] std::optional<SecretString> account_code_for(const Item& item,
                                                           std::string_view email);

}  // namespace vorlamen::vault
