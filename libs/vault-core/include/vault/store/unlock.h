#pragma once

// Unlocking the vault with the account-unlock key (derived from the master password and the
// Secret Key, or kept sealed for quick unlock).

#include <expected>

#include "vault/base/sealed_box.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/keyset.h"
#include "vault/store/account_row.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// Opens the row's sealed keyset under `unlock_key`, its id and keyset version, and checks it
// against the row's public keys. WrongPassword when it does not open; Corrupted when it is not a
// keyset or its public keys differ from the row's (the opened keys are wiped).
[[nodiscard]] std::expected<Keyset, VaultError> unlock_keyset(const AccountRow& account,
                                                              KeyView unlock_key);

// unlock_keyset with the store's row, then replaces the store's unlocked state (the previous one
// is wiped first). On an error the store is left as it was.
[[nodiscard]] std::expected<void, VaultError> unlock_account(VaultStore& store, KeyView unlock_key);

// unlock_keyset, then wipes the keyset at once; the store does not change.
[[nodiscard]] std::expected<void, VaultError> check_master_password(const VaultStore& store,
                                                                    KeyView unlock_key);

}  // namespace vorlamen::vault
