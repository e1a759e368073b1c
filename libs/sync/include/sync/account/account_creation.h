#pragma once

// Creating an account: the keys of a new account, made from its master password, and its
// registration with POST "v1/account", which signs the new device in.
//
// The new Secret Key and recovery code exist only on this device until the account is installed.
// So that an accepted registration whose answer is lost cannot leave an account nobody can open,
// the caller's keeper holds them before the request is sent, as for a completed recovery.

#include <expected>
#include <stop_token>
#include <string>

#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/account/recovery.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/password_hash.h"

namespace vorlamen::sync {

// The keys of an account not yet registered; every secret is wiped when it is dropped.
struct NewAccountKeys {
    vault::IdBytes account_id{};    // a UUID version 4
    vault::SecretBytes secret_key;  // 16 bytes
    vault::KdfParams kdf;           // the new salt and the cost it was derived with
    vault::AccountKeys keys;        // the account-unlock key and the login key pair
    vault::Keyset keyset;
};

// Draws the account id, the Secret Key and the salt (16 bytes each, in that order), derives the
// account keys of `password` at `cost`, then draws the keyset. Random when the generator fails;
// InvalidKdfParams for a cost outside the derivation's bounds. `password` is wiped on every path.
// Blocking: Argon2id takes `cost.memory_kib` KiB.
[[nodiscard]] std::expected<NewAccountKeys, ClientError> make_new_account_keys(
    vault::SecretString password, const NewPasswordCost& cost,
    platform::RandomSource& random = platform::system_random());

// What the person typed for the new account.
struct NewAccountRequest {
    std::string email;   // trimmed
    std::string code;    // the e-mail code, trimmed
    std::string locale;  // "en" or "pt-BR"
};

// Registers the account of `keys`: seals the keyset under the unlock key (keyset version 1),
// makes the recovery code, signs the login-key and identity statements, `keeper.keep`s the
// Secret Key and recovery code with the new salt, then POSTs "v1/account" with `device` and
// checks that the answer's account is what was sent (id, both public keys, keyset nonce and
// ciphertext byte for byte). Nothing is sent when the keeper fails (its error). A refusal outside
// 2xx forgets the kept secrets; no answer, or an answer that fails its checks, leaves them and is
// unconfirmed. The account row carries `device.id`. Every secret not moved into the result is
// wiped.
[[nodiscard]] std::expected<JoinedAccount, CompletionError> register_account(
    const ApiClient& client, NewAccountKeys keys, const NewAccountRequest& request,
    const JoiningDevice& device, CompletionKeeper& keeper, std::stop_token cancel = {});

}  // namespace vorlamen::sync
