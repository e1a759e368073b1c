/*
 * Fetches other people's identities, checks the signature over their keys, and keeps the ones the
 * vault lacks. A server record is decoded into a PersonJson, with its profile filled in by a
 * finish step, and becomes a VerifiedPerson only through verify_identity. lookup_person does this
 * for one address and stores nothing. fetch_unknown_people does it for a set of ids and writes to
 * the vault, taking the vault lock for short stretches and not while requests are in flight.
 */
#include "sync/records/people.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "sync/records/identities.h"
#include "vault/base/unicode.h"
#include "vault/crypto/statements.h"
#include "vault/web/url.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// Runs as the last step of person_json_spec and fills the profile from the entries the reader set
// aside. The cast has no check behind it, so the spec may only be used to read into a PersonJson.
std::expected<void, vault::ReadError> finish_person(void* record, SetAside&& entries) {
    auto profile = read_person_profile(entries);
    if (!profile) {
        return std::unexpected(std::move(profile.error()));
    }
    static_cast<PersonJson*>(record)->profile = std::move(*profile);
    return {};
}

constexpr FieldSpec person_json_fields[] = {
    field<&PersonJson::id>("id", required),
    field<&PersonJson::email>("email", required),
    refusing_null(field<&PersonJson::deleted>("deleted", optional)),
    field<&PersonJson::identity_epoch>("identityEpoch", required),
    field<&PersonJson::encryption_public_key>("encryptionPublicKey", required),
    field<&PersonJson::signing_public_key>("signingPublicKey", required),
    field<&PersonJson::identity_signature>("identitySignature", required),
    field<&PersonJson::member>("member", optional),
};

}  // namespace

const RecordSpec person_json_spec{"struct PersonJson", person_json_fields, ArrayForm::Never,
                                  &finish_person};

namespace {

constexpr FieldSpec person_response_fields[] = {
    record_field<&PersonResponse::person>("person", person_json_spec, required),
};
constexpr RecordSpec person_response_spec{"struct PersonResponse", person_response_fields};

// What one person request came to.
std::expected<VerifiedPerson, ClientError> person_of(
    const std::expected<RawAnswer, ClientError>& answer) {
    if (!answer) {
        return std::unexpected(answer.error());
    }
    auto response = record_answer<PersonResponse>(*answer, person_response_spec);
    if (!response) {
        return std::unexpected(std::move(response.error()));
    }
    return verify_identity(std::move(response->person));
}

// Outcomes the fetch passes over: the server does not know the person, or its answer is unusable.
bool skipped(const ClientError& error) {
    if (const auto* api = error.get_if<ClientError::Api>()) {
        // Any other status, such as 401 or 500, is no statement about this one person and ends the
        // whole fetch.
        return api->status == 404;
    }
    // Also covers a failed signature or a wrong key length, since verify_identity reports both
    // with this same error.
    return error.is<ClientError::InvalidResponse>();
}

}  // namespace
}  // namespace detail

std::expected<PersonResponse, vault::ReadError> read_person_response(std::string_view text) {
    return detail::read_record<PersonResponse>(text, detail::person_response_spec);
}

std::expected<PersonResponse, ClientError> read_person_response(const ApiClient& client,
                                                                const Request& request,
                                                                std::stop_token cancel) {
    return detail::send_for_record<PersonResponse>(client, request, detail::person_response_spec,
                                                   std::move(cancel));
}

// The lengths are checked first because the copies below read a fixed number of bytes from each
// key. The signature is then checked with the person's own signing key over the id, the epoch and
// both public keys. It shows that these belong together; name, email, avatar version and the
// deleted flag are copied as received.
std::expected<VerifiedPerson, ClientError> verify_identity(PersonJson person) {
    const ClientError invalid = ClientError::InvalidResponse{};
    if (person.encryption_public_key.size() != vault::public_key_bytes ||
        person.signing_public_key.size() != vault::public_key_bytes ||
        person.identity_signature.size() != vault::signature_bytes) {
        return std::unexpected(invalid);
    }
    VerifiedPerson verified;
    std::copy_n(person.encryption_public_key.begin(), vault::public_key_bytes,
                verified.encryption_public_key.begin());
    std::copy_n(person.signing_public_key.begin(), vault::public_key_bytes,
                verified.signing_public_key.begin());
    const vault::Transcript statement =
        vault::identity_transcript(person.id, person.identity_epoch, verified.encryption_public_key,
                                   verified.signing_public_key);
    if (!vault::verify_statement(verified.signing_public_key, statement,
                                 person.identity_signature)) {
        return std::unexpected(invalid);
    }
    verified.avatar_version = person.profile.avatar_version;
    verified.name = std::move(person.profile.name);
    verified.email = std::move(person.email);
    verified.id = person.id;
    verified.identity_epoch = person.identity_epoch;
    verified.deleted = person.deleted;
    return verified;
}

std::string normalize_email(std::string_view address) {
    const vault::SecretString lowered = vault::to_lower_case(vault::trim(address));
    return std::string(lowered.view());
}

// Form encoding keeps characters such as '&' and '+' in the address from being read as query
// syntax; a '+' goes out as %2B. The address is used as given, without normalize_email.
std::string lookup_path(std::string_view address) {
    return "v1/users/lookup?" + vault::serialize_form_urlencoded({{"email", std::string(address)}});
}

std::expected<VerifiedPerson, ClientError> lookup_person(const ApiClient& client,
                                                         std::string_view token,
                                                         std::string_view address,
                                                         std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, lookup_path(address), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto response = read_person_response(client, *request, std::move(cancel));
    if (!response) {
        return std::unexpected(std::move(response.error()));
    }
    return verify_identity(std::move(response->person));
}

std::expected<void, ClientError> fetch_unknown_people(SharedVault& vault, const ApiClient& client,
                                                      std::string_view token,
                                                      const std::set<vault::IdBytes>& ids,
                                                      std::stop_token cancel) {
    std::vector<vault::IdBytes> unknown;
    {
        // The lock lasts to the end of this block, so other users of the vault are not held up
        // while the requests run.
        auto held = vault.lock();
        if (!held) {
            return std::unexpected(std::move(held.error()));
        }
        auto known = load_signer_keys(held->store());
        if (!known) {
            return std::unexpected(std::move(known.error()));
        }
        // A std::set walks in ascending order without repeats, so unknown is sorted and asks once
        // for each id.
        for (const vault::IdBytes& id : ids) {
            if (!known->contains(id)) {
                unknown.push_back(id);
            }
        }
    }
    if (unknown.empty()) {
        return {};
    }

    // All requests are built before the first one is sent, so a failure here leaves nothing half
    // done.
    std::vector<Request> requests;
    requests.reserve(unknown.size());
    for (const vault::IdBytes& id : unknown) {
        auto request = client.authorized_request(Method::Get, "v1/users/" + uuid_text(id), token);
        if (!request) {
            return std::unexpected(std::move(request.error()));
        }
        requests.push_back(std::move(*request));
    }
    // answers[i] is the answer to requests[i] and so to unknown[i]; the loop below relies on the
    // three staying in step.
    const auto answers =
        detail::exchange_all(client, requests, max_people_requests, std::move(cancel));

    // In id order, whatever order the answers came in; the vault is held for one person at a time.
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        auto person = detail::person_of(answers[i]);
        if (!person) {
            if (detail::skipped(person.error())) {
                continue;
            }
            return std::unexpected(std::move(person.error()));
        }
        // A validly signed record for a different id is still the wrong answer to this request, so
        // it is not stored.
        if (person->id != unknown[i]) {
            continue;
        }
        auto held = vault.lock();
        if (!held) {
            return std::unexpected(std::move(held.error()));
        }
        // An error on the third person leaves the first two already handed to the store; there is
        // no rollback here.
        if (auto remembered = remember_person_identity(held->store(), *person); !remembered) {
            return std::unexpected(ClientError(std::move(remembered.error())));
        }
    }
    return {};
}

}  // namespace vorlamen::sync
