#pragma once

// The calls a device makes without a server session: prelogin, challenges, login, session
// renewal, account creation and e-mail codes; the records they read and write; and the rules the
// sign-in flow applies to what comes back.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/random_bytes.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/account.h"
#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/account_row.h"

namespace vorlamen::sync {

// --- answer records ----------------------------------------------------------------------------
// Every key required, none null, unknown keys skipped, positional form in the listed order.

// {"accountId", "kdf"}: the answer of prelogin.
struct PreloginJson {
    vault::IdBytes account_id{};
    Kdf kdf;
};

// {"challenge"}: a one-time value to sign; its length is the server's.
struct ChallengeJson {
    vault::Bytes challenge;
};

// {"token", "expiresAt"}: a server session. The expiry is kept as the server wrote it.
struct SessionJson {
    vault::SecretString token;
    std::string expires_at;
};

// {"session", "account"}: the answer of login, session renewal, account creation and recovery.
struct SignedInJson {
    SessionJson session;
    AccountJson account;
};

[[nodiscard]] std::expected<PreloginJson, vault::ReadError> read_prelogin_json(
    std::string_view body);
[[nodiscard]] std::expected<ChallengeJson, vault::ReadError> read_challenge_json(
    std::string_view body);
[[nodiscard]] std::expected<SessionJson, vault::ReadError> read_session_json(std::string_view body);
[[nodiscard]] std::expected<SignedInJson, vault::ReadError> read_signed_in_json(
    std::string_view body);

// --- send operations ---------------------------------------------------------------------------

// Sends a built request and gives the challenge bytes of its `ChallengeJson` answer (204 is
// `InvalidResponse`).
[[nodiscard]] std::expected<vault::Bytes, ClientError> post_for_challenge(
    const ApiClient& client, const Request& request, std::stop_token cancel = {});
// An unauthenticated POST of `body` to `path`, read by `post_for_challenge`.
[[nodiscard]] std::expected<vault::Bytes, ClientError> post_json(const ApiClient& client,
                                                                 std::string_view path,
                                                                 const nlohmann::ordered_json& body,
                                                                 std::stop_token cancel = {});
// An unauthenticated POST of `body` to `path`, answered by a `SignedInJson` (204 is
// `InvalidResponse`). The answer's body buffer is wiped before it is freed.
[[nodiscard]] std::expected<SignedInJson, ClientError> post_for_session(
    const ApiClient& client, std::string_view path, const nlohmann::ordered_json& body,
    std::stop_token cancel = {});

// --- calls -------------------------------------------------------------------------------------

struct Prelogin {
    vault::IdBytes account_id{};
    vault::KdfParams kdf;
};

// POST "v1/auth/prelogin" {"email"}: the account's id and parameters as sent. A salt that is not
// 16 bytes gives `InvalidResponse`.
[[nodiscard]] std::expected<Prelogin, ClientError> prelogin(const ApiClient& client,
                                                            std::string_view email,
                                                            std::stop_token cancel = {});

// The challenge of the recovery calls: POST "v1/auth/challenges" {"purpose": "recovery",
// "email"}.
[[nodiscard]] std::expected<vault::Bytes, ClientError> request_challenge(
    const ApiClient& client, std::string_view email, std::stop_token cancel = {});

// The weak-parameter rule, applied right after prelogin and before any derivation: memoryKib,
// iterations and parallelism, in that order, each at least the client's minimum, else `WeakKdf`.
// Parameters outside `KdfParams`' bounds fail later, at derivation.
[[nodiscard]] std::expected<void, ClientError> check_kdf_strength(const vault::KdfParams& kdf,
                                                                  const KdfMinimum& minimum);

// The keyset opened at sign-in or recovery must carry the account's public keys: its X25519 and
// Ed25519 public keys byte for byte equal to the server's, else `InvalidResponse`.
[[nodiscard]] std::expected<void, ClientError> check_keyset_keys(const vault::Keyset& keyset,
                                                                 const ServerAccount& account);

// A renewed session must be for the account it renewed: else `InvalidResponse`.
[[nodiscard]] std::expected<void, ClientError> check_same_account(
    const ServerAccount& account, const vault::IdBytes& expected_id);

// --- request bodies ----------------------------------------------------------------------------
// Members in the order listed; bytes base64url, ids lower-case hyphenated text.

// {"id", "name", "platform", "publicKey"} and "osVersion" only when given.
[[nodiscard]] nlohmann::ordered_json write_device_json(
    const vault::IdBytes& id, std::string_view name, std::string_view platform,
    const vault::PublicKey& public_key, const std::optional<std::string>& os_version);

[[nodiscard]] nlohmann::ordered_json prelogin_body(std::string_view email);
// {"purpose": "login", "email"}
[[nodiscard]] nlohmann::ordered_json login_challenge_body(std::string_view email);
// {"purpose": "recovery", "email"}
[[nodiscard]] nlohmann::ordered_json recovery_challenge_body(std::string_view email);
// {"purpose": "session", "deviceId"}
[[nodiscard]] nlohmann::ordered_json session_challenge_body(const vault::IdBytes& device_id);
// {"email", "challenge", "device", "signature"}: `signature` is the login key's signature of the
// login-proof statement.
[[nodiscard]] nlohmann::ordered_json login_body(std::string_view email, vault::ByteView challenge,
                                                const nlohmann::ordered_json& device,
                                                const vault::Signature& signature);
// {"accountId", "deviceId", "challenge", "signature"} and "osVersion" only when given: the
// device key's signature of the device-session statement.
[[nodiscard]] nlohmann::ordered_json session_body(const vault::IdBytes& account_id,
                                                  const vault::IdBytes& device_id,
                                                  vault::ByteView challenge,
                                                  const vault::Signature& signature,
                                                  const std::optional<std::string>& os_version);
// {"email", "locale"}; with `recovery` also {"purpose": "recovery"}.
[[nodiscard]] nlohmann::ordered_json email_code_body(std::string_view email,
                                                     std::string_view locale, bool recovery);
// {"email", "code"}
[[nodiscard]] nlohmann::ordered_json email_code_check_body(std::string_view email,
                                                           std::string_view code);

// A new recovery code: its 16 secret bytes and the three values that register it.
struct RecoveryKeys {
    vault::SecretBytes recovery_secret;
    vault::PublicKey public_key{};
    vault::Bytes keyset;  // the keyset sealed under the recovery key: nonce, then ciphertext
    vault::Signature signature{};
};

// Draws 16 bytes for a new recovery code, derives its recovery keys with the account id, seals
// `keyset` under the recovery key with the id and `version` (the account's identity epoch) and
// signs the recovery-login-key statement (id, version, public key) with the recovery login key.
// Random when the generator fails, or the seal's error. The derived keys are wiped on return.
[[nodiscard]] std::expected<RecoveryKeys, vault::VaultError> make_recovery_keys(
    const vault::Keyset& keyset, const vault::IdBytes& account_id, std::uint64_t version,
    platform::RandomSource& random = platform::system_random());

// {"publicKey", "keyset", "signature"}: a recovery code's registration.
[[nodiscard]] nlohmann::ordered_json recovery_keyset_json(const RecoveryKeys& keys);

// What account creation sends besides the device and the recovery code.
struct NewAccount {
    std::string email;
    std::string code;    // the e-mail code that the check call accepted
    std::string locale;  // the language of the user interface
    vault::IdBytes account_id{};
    vault::KdfParams kdf;
    vault::PublicKey login_public_key{};
    vault::Signature login_key_signature{};  // login-key statement at keyset version 1
    vault::SealedBox keyset;                 // under the account-unlock key, version 1
    vault::PublicKey encryption_public_key{};
    vault::PublicKey signing_public_key{};
    vault::Signature identity_signature{};  // identity statement at epoch 1
};

// The body of POST "v1/account": "email", "code", "locale", "accountId", "kdf",
// "loginPublicKey", "loginKeySignature", "keyset", "encryptionPublicKey", "signingPublicKey",
// "identitySignature", "device", "recovery".
[[nodiscard]] nlohmann::ordered_json account_creation_body(const NewAccount& account,
                                                           const nlohmann::ordered_json& device,
                                                           const RecoveryKeys& recovery);

// --- the local account row ---------------------------------------------------------------------

// The row the local vault is created with: every field copied from the checked account, with
// this device's id.
[[nodiscard]] vault::AccountRow account_row_from_server(const ServerAccount& account,
                                                        const vault::IdBytes& device_id);

}  // namespace vorlamen::sync
