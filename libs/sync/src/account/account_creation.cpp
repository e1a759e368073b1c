/*
 * Creates an account in two stages. `make_new_account_keys` works locally, drawing the id, secret
 * key and salt and deriving the account keys from them and the password. `register_account` then
 * seals and signs that material at version 1, makes the recovery keys, leaves a pending completion
 * with the keeper, and only then posts the request. The answer is accepted only if it shows the
 * same account that was sent.
 */
#include "sync/account/account_creation.h"

#include <span>
#include <utility>

#include "sync/account/sign_in.h"
#include "sync/records/account.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

ClientError random_failed() {
    return ClientError(vault::VaultError(vault::VaultErrorKind::Random));
}

// The view does not own its bytes: `key` must outlive it and hold at least `key_bytes` bytes.
vault::KeyView key_view(const vault::SecretBytes& key) {
    return vault::KeyView(key.data(), vault::key_bytes);
}

}  // namespace

// Takes the password by value and clears this copy on each path once it is no longer needed. The
// random draws come first, so a failing source is reported before the costly derivation begins.
std::expected<NewAccountKeys, ClientError> make_new_account_keys(vault::SecretString password,
                                                                 const NewPasswordCost& cost,
                                                                 platform::RandomSource& random) {
    vault::IdBytes account_id{};
    vault::SecretBytes secret_key(vault::secret_key_bytes);
    vault::KdfParams kdf{{}, cost.memory_kib, cost.iterations, cost.parallelism};
    if (!platform::random_bytes(account_id, random) ||
        !platform::random_bytes(secret_key.span(), random) ||
        !platform::random_bytes(kdf.salt, random)) {
        password.clear();
        return std::unexpected(random_failed());
    }
    // A UUID version 4: version nibble 4, variant bits 10.
    account_id[6] = static_cast<std::uint8_t>((account_id[6] & 0x0f) | 0x40);
    account_id[8] = static_cast<std::uint8_t>((account_id[8] & 0x3f) | 0x80);
    // The id is an input of the derivation, so its version and variant bits must be set before
    // this call; altering them later would leave keys that belong to another id. For example, byte
    // 6 drawn as 0xa7 is now 0x47, and byte 8 drawn as 0xff is now 0xbf.
    auto keys = vault::derive_account_keys(password.view(), kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               secret_key.data(), vault::secret_key_bytes),
                                           account_id);
    password.clear();
    if (!keys) {
        return std::unexpected(ClientError(std::move(keys.error())));
    }
    auto keyset = vault::new_keyset(random);
    if (!keyset) {
        return std::unexpected(ClientError(std::move(keyset.error())));
    }
    return NewAccountKeys{account_id, std::move(secret_key), kdf, std::move(*keys),
                          std::move(*keyset)};
}

// The flag in `CompletionError` tells the caller whether the account may exist: false for failures
// before the request and for a refusal by the server, true when no usable answer came back or the
// answer failed its checks.
std::expected<JoinedAccount, CompletionError> register_account(
    const ApiClient& client, NewAccountKeys keys, const NewAccountRequest& request,
    const JoiningDevice& device, CompletionKeeper& keeper, std::stop_token cancel) {
    const auto fail = [](ClientError error, bool unconfirmed = false) {
        return std::unexpected(CompletionError{std::move(error), unconfirmed});
    };
    // The sealed keyset, the recovery keys, the login key statement and the pending completion all
    // carry this one version, and they must agree.
    constexpr std::uint64_t first_version = 1;
    const vault::IdBytes& account_id = keys.account_id;

    NewAccount fresh;
    fresh.email = request.email;
    fresh.code = request.code;
    fresh.locale = request.locale;
    fresh.account_id = account_id;
    fresh.kdf = keys.kdf;
    auto sealed =
        vault::seal_keyset(keys.keyset, key_view(keys.keys.unlock_key), account_id, first_version);
    if (!sealed) {
        return fail(ClientError(std::move(sealed.error())));
    }
    fresh.keyset = std::move(*sealed);
    fresh.encryption_public_key = vault::x25519_public_key(key_view(keys.keyset.encryption_secret));
    fresh.signing_public_key = keys.keyset.signing_key.public_key();
    auto recovery = make_recovery_keys(keys.keyset, account_id, first_version);
    if (!recovery) {
        return fail(ClientError(std::move(recovery.error())));
    }
    fresh.login_public_key = keys.keys.login_key.public_key();
    fresh.login_key_signature = vault::sign_statement(
        keys.keys.login_key,
        vault::login_key_transcript(account_id, first_version, fresh.login_public_key));
    fresh.identity_signature = vault::sign_identity(keys.keyset, account_id);

    // Holds its own copies of both secrets, because the originals are moved into the result at the
    // end.
    const PendingCompletion pending{request.email,
                                    account_id,
                                    keys.kdf.salt,
                                    first_version,
                                    vault::SecretBytes(keys.secret_key.span()),
                                    vault::SecretBytes(recovery->recovery_secret.span())};
    // Must precede the request: if the answer is lost, the secret key and recovery secret of an
    // account that may exist are still with the keeper. When keeping fails, nothing is sent.
    if (auto kept = keeper.keep(pending); !kept) {
        return fail(std::move(kept.error()));
    }

    const nlohmann::ordered_json device_json = write_device_json(
        device.id, device.name, device.platform, device.public_key, client.os_version());
    auto answer = post_for_session(client, "v1/account",
                                   account_creation_body(fresh, device_json, *recovery), cancel);
    if (!answer) {
        // An `Api` error means the server answered with a refusal, so the kept completion is
        // dropped. After any other error, such as a broken connection, the outcome is unknown: the
        // completion stays and the failure is marked unconfirmed.
        if (answer.error().is<ClientError::Api>()) {
            keeper.forget();
            return fail(std::move(answer.error()));
        }
        return fail(std::move(answer.error()), true);
    }
    auto account = check_account(std::move(answer->account));
    if (!account) {
        return fail(std::move(account.error()), true);
    }
    // The account must be the one sent, byte for byte: a server that swapped a key or the keyset
    // would hold what this device can never open.
    if (account->id != account_id ||
        account->encryption_public_key != fresh.encryption_public_key ||
        account->signing_public_key != fresh.signing_public_key ||
        account->keyset.nonce != fresh.keyset.nonce ||
        account->keyset.ciphertext != fresh.keyset.ciphertext) {
        return fail(ClientError::InvalidResponse{}, true);
    }
    // Success does not call `forget` either, so the completion is still with the keeper when the
    // joined account is returned.
    ServerSession session{std::move(answer->session.token),
                          std::move(answer->session.expires_at),
                          {},
                          account->identity_epoch};
    return JoinedAccount{std::move(session), account_row_from_server(*account, device.id),
                         std::move(keys.keys.unlock_key), std::move(keys.secret_key),
                         std::move(recovery->recovery_secret)};
}

}  // namespace vorlamen::sync
