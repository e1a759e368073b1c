#pragma once

// The sign-up, sign-in and renewal flows that the account service and the authentication window
// run, built from the library's calls, for tests against the dev server.

#include <expected>
#include <string>

#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"
#include "sync/testing/dev_server.h"
#include "vault/base/secret.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::sync::testing {

// A device: its id and its Ed25519 key.
struct Device {
    vault::IdBytes id{};
    vault::SigningKey key;

    static Device make();
    nlohmann::ordered_json json(const std::optional<std::string>& os_version = {}) const;
};

// What a user holds after sign-up.
struct Account {
    std::string email;
    std::string password;
    vault::SecretBytes secret_key;  // 16 bytes
    vault::IdBytes id{};
    vault::KdfParams kdf;
    Device device;
    SignedInJson signed_in;
    vault::SecretBytes recovery_secret;  // 16 bytes: the recovery code made at sign-up
};

// Asks for an e-mail code, checks it, then creates the account with a new keyset.
[[nodiscard]] std::expected<Account, ClientError> create_account(const ApiClient& api,
                                                                 DevServer& server,
                                                                 const std::string& email,
                                                                 const std::string& password);

// The account keys of `password` under the account's Secret Key and parameters.
[[nodiscard]] vault::AccountKeys account_keys(const Account& account, std::string_view password,
                                              const vault::KdfParams& kdf);

// What a sign-in gives: the checked account, its opened keyset and the new session.
struct SignedIn {
    ServerAccount account;
    vault::Keyset keyset;
    vault::SecretBytes unlock_key;
    SessionJson session;
};

// Prelogin, the weak-parameter rule, derivation, login challenge, login, check_account, keyset
// opened with the unlock key, public keys compared.
[[nodiscard]] std::expected<SignedIn, ClientError> sign_in(const ApiClient& api,
                                                           const Account& account,
                                                           std::string_view password,
                                                           const Device& device);

// A session challenge for `device`, signed with its key, answered by a new session.
[[nodiscard]] std::expected<SignedInJson, ClientError> renew_session(
    const ApiClient& api, const vault::IdBytes& account_id, const Device& device);

}  // namespace vorlamen::sync::testing
