/*
 * Opens the account's keyset with an unlock key, then either installs it in the store or discards
 * it after the check. Both paths go through unlock_keyset, so a password check applies the same
 * tests as a real unlock.
 */
#include "vault/store/unlock.h"

#include <sodium.h>

#include "store_internal.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault {

std::expected<Keyset, VaultError> unlock_keyset(const AccountRow& account, KeyView unlock_key) {
    STORE_TRY(keyset, open_keyset(account.keyset, unlock_key, account.id, account.keyset_version));
    // The view below spans key_bytes bytes of this buffer, so a shorter secret has to stop here.
    if (keyset.encryption_secret.size() != key_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    // Both public keys are derived again from the opened secrets, so an account row that doesn't
    // match its keyset ends as Corrupted.
    const PublicKey encryption_public =
        x25519_public_key(KeyView(keyset.encryption_secret.data(), key_bytes));
    const PublicKey signing_public = keyset.signing_key.public_key();
    if (encryption_public != account.encryption_public_key ||
        signing_public != account.signing_public_key) {
        // `keyset` wipes itself as it goes.
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return keyset;
}

std::expected<void, VaultError> unlock_account(VaultStore& store, KeyView unlock_key) {
    STORE_TRY(keyset, unlock_keyset(store.account(), unlock_key));
    UnlockedVault fresh = UnlockedVault::make(std::move(keyset), store.account().id);
    // A failed unlock_keyset has already returned, so a wrong key leaves an unlocked store as it
    // was.
    store.lock();
    store.unlocked_.emplace(std::move(fresh));
    return {};
}

std::expected<void, VaultError> check_master_password(const VaultStore& store, KeyView unlock_key) {
    STORE_TRY(keyset, unlock_keyset(store.account(), unlock_key));
    wipe_key_material(keyset);
    return {};
}

}  // namespace vorlamen::vault
