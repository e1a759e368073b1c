/*
 * Derives an account's unlock key and login signing key, either from password and Secret Key or
 * from a recovery secret. Both routes extract one 32-byte PRK with HKDF and hand it to
 * expand_keys, which draws the two keys from it under different labels. The account id is part of
 * each expansion, so the same secrets give different keys for another account.
 */
#include "vault/crypto/account_keys.h"

#include <sodium.h>

#include <array>
#include <string_view>

#include "hkdf.h"

namespace vorlamen::vault {
namespace {

// The infos are the label directly followed by the account id: not transcripts.
constexpr std::string_view unlock_label = "vorlamen/account-unlock/v1";
// The label bytes are input to the derivation: changing one changes the keys of every existing
// account.
constexpr std::string_view login_label = "vorlamen/login/v1";
constexpr std::string_view recovery_key_label = "vorlamen/recovery-key/v1";
constexpr std::string_view recovery_login_label = "vorlamen/recovery-login/v1";

AccountKeys expand_keys(crypto::PrkView prk, std::string_view key_label,
                        std::string_view login_label_text, const IdBytes& account_id) {
    SecretBytes unlock_key(key_bytes);
    crypto::hkdf_expand(unlock_key.span(), prk, {as_bytes(key_label), account_id});
    SecretBytes seed(signing_seed_bytes);
    // The label must differ from the one above, because the same PRK and info would repeat the
    // unlock key's bytes in the seed.
    crypto::hkdf_expand(seed.span(), prk, {as_bytes(login_label_text), account_id});
    SigningKey login_key = SigningKey::from_seed(
        std::span<const std::uint8_t, signing_seed_bytes>(seed.data(), signing_seed_bytes));
    return AccountKeys{std::move(unlock_key), std::move(login_key)};
}

}  // namespace

std::expected<AccountKeys, VaultError> derive_account_keys(
    std::string_view password, const KdfParams& params,
    std::span<const std::uint8_t, secret_key_bytes> secret_key, const IdBytes& account_id) {
    auto hash = derive_password_hash(password, params);
    if (!hash) {
        return std::unexpected(hash.error());
    }
    SecretBytes prk(crypto::hkdf_prk_bytes);
    // The Secret Key is the salt and the password hash the input, so the PRK depends on both.
    crypto::hkdf_extract(crypto::Prk(prk.data(), crypto::hkdf_prk_bytes), secret_key,
                         {hash->span()});
    return expand_keys(crypto::PrkView(prk.data(), crypto::hkdf_prk_bytes), unlock_label,
                       login_label, account_id);
}

AccountKeys derive_recovery_keys(
    std::span<const std::uint8_t, recovery_secret_bytes> recovery_secret,
    const IdBytes& account_id) {
    SecretBytes prk(crypto::hkdf_prk_bytes);
    // The empty salt acts as 32 zero bytes; no password hash is involved.
    crypto::hkdf_extract(crypto::Prk(prk.data(), crypto::hkdf_prk_bytes), {}, {recovery_secret});
    return expand_keys(crypto::PrkView(prk.data(), crypto::hkdf_prk_bytes), recovery_key_label,
                       recovery_login_label, account_id);
}

}  // namespace vorlamen::vault
