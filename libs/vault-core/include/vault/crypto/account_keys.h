#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::vault {

inline constexpr std::size_t secret_key_bytes = 16;
inline constexpr std::size_t recovery_secret_bytes = 16;

// Keys derived from what the user holds; wiped when dropped.
struct AccountKeys {
    SecretBytes unlock_key;  // 32 bytes: the account-unlock key, or the recovery key
    SigningKey login_key;    // the login key pair, or the recovery login key pair
};

// The account-unlock key and login key pair: Argon2id of the password (derive_password_hash),
// then HKDF-SHA-256 with the Secret Key bytes as salt and the account id in the infos.
// Fails only with derive_password_hash's InvalidKdfParams. A wrong password is not detected
// here: it gives other keys, and the keyset does not open with them.
[[nodiscard]] std::expected<AccountKeys, VaultError> derive_account_keys(
    std::string_view password, const KdfParams& params,
    std::span<const std::uint8_t, secret_key_bytes> secret_key, const IdBytes& account_id);

// The recovery key and recovery login key pair of a recovery code's 16 secret bytes and the
// account id (HKDF-SHA-256, no password). Cannot fail.
[[nodiscard]] AccountKeys derive_recovery_keys(
    std::span<const std::uint8_t, recovery_secret_bytes> recovery_secret,
    const IdBytes& account_id);

}  // namespace vorlamen::vault
