#pragma once

// Signed-in calls that change the account or its devices, and the re-authentication the server
// demands before the sensitive ones.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/account.h"
#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/account_row.h"

namespace vorlamen::sync {

// The answer of the profile and avatar calls: {"name", "avatarVersion"}, both optional (null or
// absent gives none); positional form of at most two values.
struct Profile {
    std::optional<std::string> name;
    std::optional<std::uint64_t> avatar_version;
    friend bool operator==(const Profile&, const Profile&) = default;
};

[[nodiscard]] std::expected<Profile, vault::ReadError> read_profile(std::string_view body);

// A master-password change, built by the account service.
struct KeysetChange {
    vault::KdfParams kdf;              // the new salt (16 fresh random bytes) and parameters
    std::uint64_t keyset_version = 0;  // the account's keyset version plus one
    vault::Bytes sealed_keyset;  // the unchanged keyset under the new unlock key: nonce, ciphertext
    vault::PublicKey login_public_key{};
    vault::Signature login_key_signature{};  // login-key statement (id, new version, new key)
};

// Proves on this session that the user has just typed the master password again: POST
// "v1/auth/challenges/reauth" {} for a challenge, then POST "v1/auth/reauth" {"challenge",
// "signature"} with `login_key`'s signature of the re-authentication statement (challenge,
// `account.id`, `account.device_id`). Any well-formed JSON answer (or 204) to the second request
// is success. A failed challenge request ends the call before anything is signed or sent.
[[nodiscard]] std::expected<void, ClientError> reauthenticate(const ApiClient& client,
                                                              std::string_view token,
                                                              const vault::AccountRow& account,
                                                              const vault::SigningKey& login_key,
                                                              std::stop_token cancel = {});

// DELETE "v1/devices/<id>" (36 lower-case characters): 204, or a 2xx body of null, is success.
[[nodiscard]] std::expected<void, ClientError> delete_device(const ApiClient& client,
                                                             std::string_view token,
                                                             const vault::IdBytes& device_id,
                                                             std::stop_token cancel = {});

// PUT "v1/account/profile" {"name": name or null}; then, with an image, PUT "v1/account/avatar"
// {"image"} with its bytes unchanged. Gives the last answer's `Profile`. A failed profile request
// sends no avatar; a failed avatar request is the call's error.
[[nodiscard]] std::expected<Profile, ClientError> update_profile(
    const ApiClient& client, std::string_view token, const std::optional<std::string>& name,
    const std::optional<vault::Bytes>& image, std::stop_token cancel = {});

// Re-authenticates with the current login key (a failure ends the call with nothing else sent),
// then PUT "v1/account/keyset" {"kdf", "keysetVersion", "keyset", "loginPublicKey",
// "loginKeySignature"}; the answer must be an `AccountJson` that passes `check_account` and
// echoes the sent version and sealed keyset byte for byte, else `InvalidResponse`.
[[nodiscard]] std::expected<ServerAccount, ClientError> update_keyset(
    const ApiClient& client, std::string_view token, const vault::AccountRow& account,
    const vault::SigningKey& login_key, const KeysetChange& change, std::stop_token cancel = {});

// The body of PUT "v1/account/keyset".
[[nodiscard]] nlohmann::ordered_json keyset_change_body(const KeysetChange& change);

}  // namespace vorlamen::sync
