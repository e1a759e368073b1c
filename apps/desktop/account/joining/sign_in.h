#pragma once

#include <expected>
#include <string_view>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::joining {

// Signs this device in to an existing account and installs it: refuses with `Internal` when the
// vault path is taken or another join runs (nothing sent), makes the device identity, signs in
// with the e-mail trimmed of White_Space (`sync::sign_in_with_password`; its errors through
// `client_error_code`) and installs the joined account (`install_joined_account`). `email` is
// as typed; `account_key` is the 16 parsed bytes. The password, the account key and every
// derived key are wiped on every path. Blocks: run it on the account service's run time.
[[nodiscard]] std::expected<vault::VaultStore, sync::AccountErrorKind> sign_in(
    sync::AccountService& service, std::string_view email, vault::SecretString password,
    vault::SecretBytes account_key);

}  // namespace vorlamen::account::joining
