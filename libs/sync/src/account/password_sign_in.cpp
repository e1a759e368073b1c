/*
 * Signs a device in to an existing account with the email, the password and the Secret Key. The
 * prelogin answer supplies the derivation settings and the account id, the derived login key signs
 * a challenge from the server, and the login answer brings a session and the account. That account
 * is checked and its keyset opened with the derived unlock key before a JoinedAccount is returned.
 */
#include "sync/account/password_sign_in.h"

#include <utility>

#include "sync/account/sign_in.h"
#include "sync/records/account.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {

std::expected<JoinedAccount, ClientError> sign_in_with_password(
    const ApiClient& client, std::string_view email, vault::SecretString password,
    std::span<const std::uint8_t, account_key_bytes> account_key, const JoiningDevice& device,
    std::stop_token cancel) {
    auto pre = prelogin(client, email, cancel);
    if (!pre) {
        return std::unexpected(std::move(pre.error()));
    }
    // The settings come from the server, so they are checked before the password is used with
    // them.
    if (auto strong = check_kdf_strength(pre->kdf, client.kdf_minimum()); !strong) {
        return std::unexpected(std::move(strong.error()));
    }
    auto keys = vault::derive_account_keys(password.view(), pre->kdf, account_key, pre->account_id);
    password.clear();
    if (!keys) {
        return std::unexpected(ClientError(std::move(keys.error())));
    }
    auto challenge = post_json(client, "v1/auth/challenges", login_challenge_body(email), cancel);
    if (!challenge) {
        return std::unexpected(std::move(challenge.error()));
    }
    // The signature covers the challenge, the account and this device's id and public key, so it
    // does not fit another device or challenge. The login body is given this proof, not the
    // password or the Secret Key.
    const vault::Signature proof = vault::sign_statement(
        keys->login_key,
        vault::login_proof_transcript(*challenge, pre->account_id, device.id, device.public_key));
    const auto device_json = write_device_json(device.id, device.name, device.platform,
                                               device.public_key, client.os_version());
    auto signed_in = post_for_session(client, "v1/auth/login",
                                      login_body(email, *challenge, device_json, proof), cancel);
    if (!signed_in) {
        return std::unexpected(std::move(signed_in.error()));
    }
    auto account = check_account(std::move(signed_in->account));
    if (!account) {
        return std::unexpected(std::move(account.error()));
    }
    // The keys were derived for the id from prelogin; an answer about another account cannot
    // belong to them.
    if (account->id != pre->account_id) {
        return std::unexpected(ClientError(ClientError::InvalidResponse{}));
    }
    auto keyset = vault::open_keyset(account->keyset,
                                     vault::KeyView(keys->unlock_key.data(), vault::key_bytes),
                                     account->id, account->keyset_version);
    if (!keyset) {
        // The server has already accepted a proof from the same derivation, so a keyset that does
        // not open is treated as a bad answer, not as a wrong password.
        return std::unexpected(ClientError(ClientError::InvalidResponse{}));
    }
    // The opened keyset is wiped when it goes out of scope; only the comparison needs it.
    if (auto same = check_keyset_keys(*keyset, *account); !same) {
        return std::unexpected(std::move(same.error()));
    }
    // Only the account was moved out of `signed_in` earlier, so its session is still whole here.
    ServerSession session{std::move(signed_in->session.token),
                          std::move(signed_in->session.expires_at),
                          {},
                          account->identity_epoch};
    return JoinedAccount{std::move(session), account_row_from_server(*account, device.id),
                         std::move(keys->unlock_key), vault::SecretBytes(account_key),
                         std::nullopt};
}

}  // namespace vorlamen::sync
