#pragma once

// The server's account record: its reader, its checks, and the account read.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/sealed_box.h"
#include "vault/base/transcript.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::sync {

// An account's Argon2id parameters as the API carries them: {"salt", "memoryKib", "iterations",
// "parallelism"}, all required; positional form in that order. The salt's length is not checked
// by the reader; `kdf_params` requires 16 bytes.
struct Kdf {
    vault::Bytes salt;
    std::uint32_t memory_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
};

// The `Kdf` object of request bodies, keys in the order above.
[[nodiscard]] nlohmann::ordered_json kdf_json(const vault::KdfParams& params);
// The parameters of a received `Kdf`; `InvalidResponse` unless the salt is 16 bytes.
[[nodiscard]] std::expected<vault::KdfParams, ClientError> kdf_params(const Kdf& kdf);

// The optional profile of an account or person: "name" (text) and "avatarVersion" (unsigned
// 64-bit); null or absence gives none.
struct PersonProfile {
    std::optional<std::string> name;
    std::optional<std::uint64_t> avatar_version;
    friend bool operator==(const PersonProfile&, const PersonProfile&) = default;
};

// Entries a record reader set aside: keys it does not list, with their values, in order.
using SetAsideEntries = std::vector<std::pair<std::string, nlohmann::ordered_json>>;

// Reads the profile from set-aside entries: a "name" that is not a string or null, an
// "avatarVersion" that is not a non-negative 64-bit integer or null, or either key twice fails;
// every other entry is ignored.
[[nodiscard]] std::expected<PersonProfile, vault::ReadError> read_person_profile(
    const SetAsideEntries& entries);

// The server's description of an account, as read; nothing uses it before `check_account`.
struct AccountJson {
    vault::IdBytes id{};
    std::string email;
    std::string locale;
    Kdf kdf;
    std::uint64_t keyset_version = 0;
    vault::Bytes keyset;  // nonce, then ciphertext
    std::uint64_t identity_epoch = 0;
    vault::Bytes encryption_public_key;
    vault::Bytes signing_public_key;
    vault::Bytes identity_signature;
    std::optional<std::string> name;
    std::optional<std::uint64_t> avatar_version;
};

// The checked account every caller uses; owns all its data.
struct ServerAccount {
    vault::IdBytes id{};
    std::string email;
    std::string locale;
    std::optional<std::string> name;
    std::optional<std::uint64_t> avatar_version;
    vault::KdfParams kdf;
    std::uint64_t keyset_version = 0;
    vault::SealedBox keyset;  // the keyset's nonce and ciphertext (possibly empty)
    std::uint64_t identity_epoch = 0;
    vault::PublicKey encryption_public_key{};
    vault::PublicKey signing_public_key{};
    friend bool operator==(const ServerAccount&, const ServerAccount&) = default;
};

// Reads the `AccountJson` that is the whole of `body`: an object only (never the array form);
// the ten required keys once each and of their types; ids in the UUID text forms, byte values in
// strict base64url, counters unsigned 64-bit; "name" and "avatarVersion" through
// `read_person_profile`; other keys skipped; only white space after the object.
[[nodiscard]] std::expected<AccountJson, vault::ReadError> read_account_json(std::string_view body);

// Checks, in this order: both public keys 32 bytes, the identity signature 64 bytes and valid
// over the identity statement (id, epoch, the two keys) under the record's signing key, a 16-byte
// salt, a keyset of at least 24 bytes (nonce, then ciphertext). The first failure gives
// `InvalidResponse`. Does not check the KDF parameters' strength or open the keyset.
[[nodiscard]] std::expected<ServerAccount, ClientError> check_account(AccountJson account);

// GET "v1/account" with the session token; the answer read as `AccountJson` (204 is
// `InvalidResponse`). The caller then applies `check_account`.
[[nodiscard]] std::expected<AccountJson, ClientError> fetch_account(const ApiClient& client,
                                                                    std::string_view token,
                                                                    std::stop_token cancel = {});

}  // namespace vorlamen::sync
