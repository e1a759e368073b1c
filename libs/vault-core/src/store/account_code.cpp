#include "vault/store/account_code.h"

#include "vault/base/ascii.h"
#include "vault/crypto/code_text.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

namespace {

// Must match the host the sign-up flow writes into the account's own key item, byte for byte.
constexpr std::string_view own_key_host = "Vorlamen";

bool reads_as_account_code(std::string_view text) {
    // The parsed keys are secrets: they go (wiped) with the results at the end of each line.
    return account_code_key(text).has_value() || parse_recovery_code(text).has_value();
}

}  // namespace

std::optional<SecretString> account_code_for(const Item& item, std::string_view email) {
    if (const AccountCode* account = item.content.account()) {
        if (equals_ignoring_ascii_case(account->email.view(), email)) {
            return account->code;
        }
        return std::nullopt;
    }
    if (const ApiKey* key = item.content.api_key()) {
        if (key->host.view() == own_key_host &&
            equals_ignoring_ascii_case(key->key_id.view(), email) &&
            reads_as_account_code(key->secret.view())) {
            return key->secret;
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::vault
