/*
 * Reads the account record a server sends and turns it into checked values. The field tables drive
 * the JSON reader into AccountJson, and finish_account then fills in the profile part from entries
 * those tables do not name. fetch_account hands back that raw AccountJson. check_account then
 * compares lengths, verifies the identity statement and yields a ServerAccount, so a caller runs
 * the two in that order. In the other direction, kdf_json writes the same four keys that
 * kdf_fields reads.
 */
#include "sync/records/account.h"

#include <algorithm>

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// Hook that account_json_spec names, run on the entries set aside while the record is read. The
// cast from void* holds only while the spec naming this hook describes AccountJson; put on another
// record's spec, it would write through the wrong type.
std::expected<void, vault::ReadError> finish_account(void* record, SetAside&& entries) {
    auto profile = read_person_profile(entries);
    if (!profile) {
        return std::unexpected(std::move(profile.error()));
    }
    auto& account = *static_cast<AccountJson*>(record);
    account.name = std::move(profile->name);
    account.avatar_version = profile->avatar_version;
    return {};
}

constexpr FieldSpec kdf_fields[] = {
    field<&Kdf::salt>("salt", required),
    field<&Kdf::memory_kib>("memoryKib", required),
    field<&Kdf::iterations>("iterations", required),
    field<&Kdf::parallelism>("parallelism", required),
};

// `name` and `avatarVersion` have no row here. They reach finish_account as set-aside entries,
// where read_person_profile applies their own rules for null and duplicates.
constexpr FieldSpec account_fields[] = {
    field<&AccountJson::id>("id", required),
    field<&AccountJson::email>("email", required),
    field<&AccountJson::locale>("locale", required),
    record_field<&AccountJson::kdf>("kdf", kdf_spec, required),
    field<&AccountJson::keyset_version>("keysetVersion", required),
    field<&AccountJson::keyset>("keyset", required),
    field<&AccountJson::identity_epoch>("identityEpoch", required),
    field<&AccountJson::encryption_public_key>("encryptionPublicKey", required),
    field<&AccountJson::signing_public_key>("signingPublicKey", required),
    field<&AccountJson::identity_signature>("identitySignature", required),
};

}  // namespace

const RecordSpec kdf_spec{"struct Kdf", kdf_fields};
const RecordSpec account_json_spec{"struct AccountJson", account_fields, ArrayForm::Never,
                                   &finish_account};

}  // namespace detail

namespace {

using Json = nlohmann::ordered_json;

// The error names struct AccountJson whoever calls read_person_profile, because that function
// takes bare entries and knows no record type.
vault::ReadError profile_error(vault::ReadErrorKind kind, std::string_view detail) {
    return detail::record_error(kind, "struct AccountJson", detail);
}

}  // namespace

Json kdf_json(const vault::KdfParams& params) {
    Json kdf = Json::object();
    kdf["salt"] = base64_json_value(params.salt);
    kdf["memoryKib"] = params.memory_kib;
    kdf["iterations"] = params.iterations;
    kdf["parallelism"] = params.parallelism;
    return kdf;
}

// Turns the wire form into the vault's parameters. The salt's length is the one thing compared
// here; the three cost numbers are copied as they came.
std::expected<vault::KdfParams, ClientError> kdf_params(const Kdf& kdf) {
    vault::KdfParams params;
    // std::copy does not grow its target, so a longer salt would run past the end of params.salt
    // and a shorter one would leave part of it unset.
    if (kdf.salt.size() != params.salt.size()) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    std::copy(kdf.salt.begin(), kdf.salt.end(), params.salt.begin());
    params.memory_kib = kdf.memory_kib;
    params.iterations = kdf.iterations;
    params.parallelism = kdf.parallelism;
    return params;
}

// Picks the two profile keys out of `entries` and skips other keys without an error. A missing key
// and an explicit null end the same way: the field keeps the value PersonProfile starts with.
std::expected<PersonProfile, vault::ReadError> read_person_profile(const SetAsideEntries& entries) {
    PersonProfile profile;
    // The flags record that a key was met, not that it had a value. With `name` null and then
    // `name` "Ann", the profile is still empty at the second entry, yet that entry must be refused
    // as a duplicate.
    bool seen_name = false;
    bool seen_avatar = false;
    for (const auto& [key, value] : entries) {
        if (key == "name") {
            if (seen_name) {
                return std::unexpected(profile_error(vault::ReadErrorKind::DuplicateField,
                                                     "a second value for `name`"));
            }
            seen_name = true;
            if (value.is_string()) {
                profile.name = value.get<std::string>();
            } else if (!value.is_null()) {
                return std::unexpected(profile_error(vault::ReadErrorKind::WrongType,
                                                     "expected a string or null for `name`"));
            }
        } else if (key == "avatarVersion") {
            if (seen_avatar) {
                return std::unexpected(profile_error(vault::ReadErrorKind::DuplicateField,
                                                     "a second value for `avatarVersion`"));
            }
            seen_avatar = true;
            // The JSON library keeps signed and unsigned integers apart: a parsed 7 is unsigned,
            // while one built from a C++ int is signed. The next branch takes the signed 7 as
            // well. -1 and 1.5 match neither branch and end as WrongType.
            if (value.is_number_unsigned()) {
                profile.avatar_version = value.get<std::uint64_t>();
            } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
                profile.avatar_version = static_cast<std::uint64_t>(value.get<std::int64_t>());
            } else if (!value.is_null()) {
                return std::unexpected(profile_error(
                    vault::ReadErrorKind::WrongType,
                    "expected an unsigned 64-bit integer or null for `avatarVersion`"));
            }
        }
    }
    return profile;
}

std::expected<AccountJson, vault::ReadError> read_account_json(std::string_view body) {
    return detail::read_record<AccountJson>(body, detail::account_json_spec);
}

// Takes the account by value so its strings can be moved into the result. Each failure gives the
// same InvalidResponse, so a caller cannot tell which check refused the account.
std::expected<ServerAccount, ClientError> check_account(AccountJson account) {
    const ClientError invalid = ClientError::InvalidResponse{};
    // These lengths must be settled before the copies below, since copy_n reads public_key_bytes
    // bytes however many the reply held.
    if (account.encryption_public_key.size() != vault::public_key_bytes ||
        account.signing_public_key.size() != vault::public_key_bytes) {
        return std::unexpected(invalid);
    }
    if (account.identity_signature.size() != vault::signature_bytes) {
        return std::unexpected(invalid);
    }
    ServerAccount checked;
    std::copy_n(account.encryption_public_key.begin(), vault::public_key_bytes,
                checked.encryption_public_key.begin());
    std::copy_n(account.signing_public_key.begin(), vault::public_key_bytes,
                checked.signing_public_key.begin());
    // The statement ties together the id, the epoch and both public keys. It is built from the
    // copies in `checked`, so the keys verified are the very ones returned.
    const vault::Transcript statement =
        vault::identity_transcript(account.id, account.identity_epoch,
                                   checked.encryption_public_key, checked.signing_public_key);
    if (!vault::verify_statement(checked.signing_public_key, statement,
                                 account.identity_signature)) {
        return std::unexpected(invalid);
    }
    auto params = kdf_params(account.kdf);
    if (!params) {
        return std::unexpected(invalid);
    }
    auto keyset = vault::split_sealed(account.keyset);
    if (!keyset) {
        return std::unexpected(invalid);
    }
    checked.id = account.id;
    checked.email = std::move(account.email);
    checked.locale = std::move(account.locale);
    checked.name = std::move(account.name);
    checked.avatar_version = account.avatar_version;
    checked.kdf = *params;
    checked.keyset_version = account.keyset_version;
    checked.keyset = std::move(*keyset);
    checked.identity_epoch = account.identity_epoch;
    return checked;
}

std::expected<AccountJson, ClientError> fetch_account(const ApiClient& client,
                                                      std::string_view token,
                                                      std::stop_token cancel) {
    // A request that cannot be built ends here with the client's own error, before anything is
    // sent.
    auto request = client.authorized_request(Method::Get, "v1/account", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return detail::send_for_record<AccountJson>(client, *request, detail::account_json_spec,
                                                std::move(cancel));
}

}  // namespace vorlamen::sync
