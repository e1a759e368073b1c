/*
 * Sends changes to a signed-in account: its profile, its devices and its keyset. Each call builds
 * a request carrying the session token and hands back the first error it meets, so a later request
 * is sent only after the earlier one succeeded. The profile calls share one sender and one record
 * form, while the keyset change first proves possession of the login key through `reauthenticate`
 * and afterwards compares the answer with what was sent.
 */
#include "sync/account/account_changes.h"

#include "sync/account/sign_in.h"
#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec profile_fields[] = {
    field<&Profile::name>("name", optional),
    field<&Profile::avatar_version>("avatarVersion", optional),
};

}  // namespace

const RecordSpec profile_spec{"struct Profile", profile_fields, ArrayForm::AtMost};

}  // namespace detail

namespace {

using Json = nlohmann::ordered_json;

// Serves both the name and the avatar request, because each is answered with the same profile
// record, read by `profile_spec`.
std::expected<Profile, ClientError> put_for_profile(const ApiClient& client, std::string_view token,
                                                    std::string_view path, const Json& body,
                                                    std::stop_token cancel) {
    auto request = client.authorized_request(Method::Put, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    request->json_body(body);
    return detail::send_for_record<Profile>(client, *request, detail::profile_spec,
                                            std::move(cancel));
}

}  // namespace

std::expected<Profile, vault::ReadError> read_profile(std::string_view body) {
    return detail::read_record<Profile>(body, detail::profile_spec);
}

// Proves possession of the login key in two requests: the first fetches a challenge, the second
// returns it with a signature. Success carries no value, since the body of the second answer is
// not read. An error from either request ends the proof.
std::expected<void, ClientError> reauthenticate(const ApiClient& client, std::string_view token,
                                                const vault::AccountRow& account,
                                                const vault::SigningKey& login_key,
                                                std::stop_token cancel) {
    auto challenge_request =
        client.authorized_request(Method::Post, "v1/auth/challenges/reauth", token);
    if (!challenge_request) {
        return std::unexpected(std::move(challenge_request.error()));
    }
    challenge_request->json_body(Json::object());
    auto challenge = post_for_challenge(client, *challenge_request, cancel);
    if (!challenge) {
        return std::unexpected(std::move(challenge.error()));
    }
    // The signed statement covers the challenge together with the account and device ids, so a
    // signature made for one device does not verify for another, nor for a later challenge.
    const vault::Signature signature = vault::sign_statement(
        login_key, vault::reauth_transcript(*challenge, account.id, account.device_id));

    auto proof = client.authorized_request(Method::Post, "v1/auth/reauth", token);
    if (!proof) {
        return std::unexpected(std::move(proof.error()));
    }
    Json body = Json::object();
    body["challenge"] = base64_json_value(*challenge);
    body["signature"] = base64_json_value(signature);
    proof->json_body(body);
    auto answer = send_request(client, std::move(*proof), std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return {};
}

std::expected<void, ClientError> delete_device(const ApiClient& client, std::string_view token,
                                               const vault::IdBytes& device_id,
                                               std::stop_token cancel) {
    auto request =
        client.authorized_request(Method::Delete, "v1/devices/" + uuid_text(device_id), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return send_for_nothing(client, std::move(*request), std::move(cancel));
}

// Sends one or two requests, the name first and the avatar only when an image is given. They are
// not one transaction: if the avatar request fails, its error is returned although the name has
// already changed. On success the result is the answer to the last request sent.
std::expected<Profile, ClientError> update_profile(const ApiClient& client, std::string_view token,
                                                   const std::optional<std::string>& name,
                                                   const std::optional<vault::Bytes>& image,
                                                   std::stop_token cancel) {
    Json body = Json::object();
    // An absent name is sent as an explicit null, not left out of the body, so calling with only
    // an image still writes the name field.
    body["name"] = name ? Json(*name) : Json(nullptr);
    // The stop token is copied here, as the avatar request may still need it.
    auto profile = put_for_profile(client, token, "v1/account/profile", body, cancel);
    if (!profile || !image) {
        return profile;
    }
    Json avatar = Json::object();
    avatar["image"] = base64_json_value(*image);
    return put_for_profile(client, token, "v1/account/avatar", avatar, std::move(cancel));
}

Json keyset_change_body(const KeysetChange& change) {
    Json body = Json::object();
    body["kdf"] = kdf_json(change.kdf);
    body["keysetVersion"] = change.keyset_version;
    body["keyset"] = base64_json_value(change.sealed_keyset);
    body["loginPublicKey"] = base64_json_value(change.login_public_key);
    body["loginKeySignature"] = base64_json_value(change.login_key_signature);
    return body;
}

// `login_key` signs the proof, while the login public key to be stored travels in `change`; the
// proof must come first, and if it fails the keyset is not sent.
std::expected<ServerAccount, ClientError> update_keyset(
    const ApiClient& client, std::string_view token, const vault::AccountRow& account,
    const vault::SigningKey& login_key, const KeysetChange& change, std::stop_token cancel) {
    if (auto proved = reauthenticate(client, token, account, login_key, cancel); !proved) {
        return std::unexpected(std::move(proved.error()));
    }
    auto request = client.authorized_request(Method::Put, "v1/account/keyset", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    request->json_body(keyset_change_body(change));
    auto answer = detail::send_for_record<AccountJson>(client, *request, detail::account_json_spec,
                                                       std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    auto checked = check_account(std::move(*answer));
    if (!checked) {
        return checked;
    }
    // The answer must show exactly the version and sealed bytes sent: after sending version 5, an
    // answer still at version 4 is `InvalidResponse`. This error comes after the request went
    // through, so it does not mean that the server kept the old keyset.
    if (checked->keyset_version != change.keyset_version ||
        checked->keyset.to_blob() != change.sealed_keyset) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return checked;
}

}  // namespace vorlamen::sync
