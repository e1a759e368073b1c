#pragma once

// Other account holders as the server describes them: the person record, the check that its
// identity keys belong together, the look-ups by id and by e-mail address, the bounded fetch of the
// people the vault does not know yet, and the one form of an e-mail address that is compared and
// signed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/account.h"
#include "sync/records/shared_vault.h"
#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::sync {

// A person as read; only the object form. "id", "email", "identityEpoch" and the three byte values
// are required; "deleted" (a boolean, never null) is false and "member" (a boolean or null) none
// when absent; "name" and "avatarVersion" are read from the keys the table does not list, with
// `read_person_profile`. Key and signature lengths are not checked here (`verify_identity`).
struct PersonJson {
    vault::IdBytes id{};
    std::string email;
    bool deleted = false;
    std::uint64_t identity_epoch = 0;
    vault::Bytes encryption_public_key;
    vault::Bytes signing_public_key;
    vault::Bytes identity_signature;
    std::optional<bool> member;
    PersonProfile profile;
    friend bool operator==(const PersonJson&, const PersonJson&) = default;
};

// {"person": PersonJson}; array form of exactly one value.
struct PersonResponse {
    PersonJson person;
    friend bool operator==(const PersonResponse&, const PersonResponse&) = default;
};

[[nodiscard]] std::expected<PersonResponse, vault::ReadError> read_person_response(
    std::string_view text);

// Sends `request` and reads its answer by the answer rule as a `PersonResponse`: 204 or a body
// that is not one is `InvalidResponse`, another status `Api`, no answer `Network`.
[[nodiscard]] std::expected<PersonResponse, ClientError> read_person_response(
    const ApiClient& client, const Request& request, std::stop_token cancel = {});

// A person whose identity keys were shown to belong together; "identitySignature" and "member"
// are not kept.
struct VerifiedPerson {
    std::optional<std::uint64_t> avatar_version;
    std::optional<std::string> name;
    std::string email;
    vault::IdBytes id{};
    std::uint64_t identity_epoch = 0;
    vault::PublicKey encryption_public_key{};
    vault::PublicKey signing_public_key{};
    bool deleted = false;
    friend bool operator==(const VerifiedPerson&, const VerifiedPerson&) = default;
};

// Both keys 32 bytes, the signature 64 bytes and valid under the record's own signing key over
// the identity statement of its id, epoch and keys. Any failure is `InvalidResponse`, never
// saying which. This proves only that the keys belong together and were signed by their holder,
// not that the holder is the person the account knew before (see sync/records/identities.h).
[[nodiscard]] std::expected<VerifiedPerson, ClientError> verify_identity(PersonJson person);

// The form in which addresses are compared and signed: White_Space trimmed at both ends, then
// Unicode full lower case in the root locale. UTF-8 in and out; invalid UTF-8 reads as U+FFFD.
[[nodiscard]] std::string normalize_email(std::string_view address);

// "v1/users/lookup?email=<address>", the address form-encoded (application/x-www-form-urlencoded)
// exactly as given.
[[nodiscard]] std::string lookup_path(std::string_view address);

// GET the look-up path with the session token, read as `PersonResponse`, then `verify_identity`.
// An address without an account is `Api` with status 404 (its code as the server sent it).
[[nodiscard]] std::expected<VerifiedPerson, ClientError> lookup_person(const ApiClient& client,
                                                                       std::string_view token,
                                                                       std::string_view address,
                                                                       std::stop_token cancel = {});

// At most this many person requests of one `fetch_unknown_people` are in flight at once.
inline constexpr std::size_t max_people_requests = 6;

// Brings the identities of `ids` that the vault does not know into its contacts. Under the vault
// lock it takes the known set (the account and its contacts, `load_signer_keys`); every other id
// is asked for with GET "v1/users/<id>", at most `max_people_requests` at once, each transfer
// under the client's transport settings and `cancel`. An answer is used when it reads as a
// `PersonResponse` whose person verifies and carries the requested id; an id answered 404, with
// another person's record or with an answer that is not usable (`InvalidResponse`) is skipped.
// The outcomes are then walked in id order: each person is recorded with
// `remember_person_identity` under its own hold of the vault lock; the first other failure
// (`Network`, `Api`, a vault error, `Closed`) ends the walk and is returned, the people before it
// staying recorded. The lock is never held across a request; a stop requested on `cancel` gives
// `Network`.
[[nodiscard]] std::expected<void, ClientError> fetch_unknown_people(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const std::set<vault::IdBytes>& ids, std::stop_token cancel = {});

}  // namespace vorlamen::sync
