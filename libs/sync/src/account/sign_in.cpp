/*
 * Turns the server calls behind signing in, recovery and account creation into typed functions:
 * builders make the JSON bodies, senders post them, and field tables read the answers into
 * records. A failure in building, sending or parsing comes back as the error value and stops the
 * call. The checks then compare what the server returned with the minimums, ids and keys the
 * client holds. make_recovery_keys creates the recovery part of a request, and
 * account_row_from_server turns an account into its local row.
 */
#include "sync/account/sign_in.h"

#include <sodium.h>

#include <algorithm>

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// The kdf part is read here as the server wrote it; prelogin() converts it with kdf_params before
// handing it on, which can still fail.
constexpr FieldSpec prelogin_fields[] = {
    field<&PreloginJson::account_id>("accountId", required),
    record_field<&PreloginJson::kdf>("kdf", kdf_spec, required),
};
constexpr FieldSpec challenge_fields[] = {
    field<&ChallengeJson::challenge>("challenge", required),
};
constexpr FieldSpec session_fields[] = {
    field<&SessionJson::token>("token", required),
    field<&SessionJson::expires_at>("expiresAt", required),
};

}  // namespace

const RecordSpec prelogin_spec{"struct PreloginJson", prelogin_fields};
const RecordSpec challenge_spec{"struct ChallengeJson", challenge_fields};
const RecordSpec session_spec{"struct SessionJson", session_fields};

namespace {

// Both parts are required, so an answer with a session but no account is refused as a whole.
constexpr FieldSpec signed_in_fields[] = {
    record_field<&SignedInJson::session>("session", session_spec, required),
    record_field<&SignedInJson::account>("account", account_json_spec, required),
};

}  // namespace

const RecordSpec signed_in_spec{"struct SignedInJson", signed_in_fields};

}  // namespace detail

namespace {

using Json = nlohmann::ordered_json;

std::expected<Request, ClientError> post_request(const ApiClient& client, std::string_view path,
                                                 const Json& body) {
    auto request = client.request(Method::Post, path);
    if (request) {
        request->json_body(body);
    }
    return request;
}

}  // namespace

// --- readers -----------------------------------------------------------------------------------

std::expected<PreloginJson, vault::ReadError> read_prelogin_json(std::string_view body) {
    return detail::read_record<PreloginJson>(body, detail::prelogin_spec);
}

std::expected<ChallengeJson, vault::ReadError> read_challenge_json(std::string_view body) {
    return detail::read_record<ChallengeJson>(body, detail::challenge_spec);
}

std::expected<SessionJson, vault::ReadError> read_session_json(std::string_view body) {
    return detail::read_record<SessionJson>(body, detail::session_spec);
}

std::expected<SignedInJson, vault::ReadError> read_signed_in_json(std::string_view body) {
    return detail::read_record<SignedInJson>(body, detail::signed_in_spec);
}

// --- send operations ---------------------------------------------------------------------------

std::expected<vault::Bytes, ClientError> post_for_challenge(const ApiClient& client,
                                                            const Request& request,
                                                            std::stop_token cancel) {
    auto answer = detail::send_for_record<ChallengeJson>(client, request, detail::challenge_spec,
                                                         std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    // The challenge is a member of the answer, not a local variable, so without std::move it would
    // be copied.
    return std::move(answer->challenge);
}

// In spite of the general name, this reads the answer as a challenge record, so it suits endpoints
// that answer with a challenge; for a sign-in answer there is post_for_session.
std::expected<vault::Bytes, ClientError> post_json(const ApiClient& client, std::string_view path,
                                                   const Json& body, std::stop_token cancel) {
    auto request = post_request(client, path, body);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return post_for_challenge(client, *request, std::move(cancel));
}

// The account in the result is still as the server sent it. complete_recovery passes it through
// check_account and compares it with what it submitted before relying on it.
std::expected<SignedInJson, ClientError> post_for_session(const ApiClient& client,
                                                          std::string_view path, const Json& body,
                                                          std::stop_token cancel) {
    auto request = post_request(client, path, body);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return detail::send_for_record<SignedInJson>(client, *request, detail::signed_in_spec,
                                                 std::move(cancel));
}

// --- calls -------------------------------------------------------------------------------------

std::expected<Prelogin, ClientError> prelogin(const ApiClient& client, std::string_view email,
                                              std::stop_token cancel) {
    auto request = post_request(client, "v1/auth/prelogin", prelogin_body(email));
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto answer = detail::send_for_record<PreloginJson>(client, *request, detail::prelogin_spec,
                                                        std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    // The server's settings are converted here, and a set that kdf_params refuses fails the call.
    // Their strength is not judged: a caller about to derive keys from a password has
    // check_kdf_strength for that.
    auto kdf = kdf_params(answer->kdf);
    if (!kdf) {
        return std::unexpected(std::move(kdf.error()));
    }
    return Prelogin{answer->account_id, *kdf};
}

// The challenge is for recovery, which the name does not say: the body carries the purpose
// "recovery", while login and session challenges have bodies of their own below.
std::expected<vault::Bytes, ClientError> request_challenge(const ApiClient& client,
                                                           std::string_view email,
                                                           std::stop_token cancel) {
    return post_json(client, "v1/auth/challenges", recovery_challenge_body(email),
                     std::move(cancel));
}

// Each value is compared by itself, so a high one does not make up for a low one. With a minimum
// of 65536 KiB, 3 iterations and parallelism 1, settings of 32768, 10 and 4 fail on memory;
// settings equal to the minimum pass.
std::expected<void, ClientError> check_kdf_strength(const vault::KdfParams& kdf,
                                                    const KdfMinimum& minimum) {
    if (kdf.memory_kib < minimum.memory_kib || kdf.iterations < minimum.iterations ||
        kdf.parallelism < minimum.parallelism) {
        return std::unexpected(ClientError::WeakKdf{});
    }
    return {};
}

// Recomputes both public keys from the secrets in the keyset and compares them with the account's,
// so a keyset that opens but belongs to other keys is refused. complete_recovery relies on this
// before sealing the keyset again.
std::expected<void, ClientError> check_keyset_keys(const vault::Keyset& keyset,
                                                   const ServerAccount& account) {
    // The view below is given a fixed length, so a shorter secret would be read past its end.
    if (keyset.encryption_secret.size() != vault::key_bytes) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    const vault::PublicKey encryption =
        vault::x25519_public_key(vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
    const vault::PublicKey signing = keyset.signing_key.public_key();
    if (encryption != account.encryption_public_key || signing != account.signing_public_key) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return {};
}

std::expected<void, ClientError> check_same_account(const ServerAccount& account,
                                                    const vault::IdBytes& expected_id) {
    if (account.id != expected_id) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return {};
}

// --- request bodies ----------------------------------------------------------------------------

Json write_device_json(const vault::IdBytes& id, std::string_view name, std::string_view platform,
                       const vault::PublicKey& public_key,
                       const std::optional<std::string>& os_version) {
    Json device = Json::object();
    device["id"] = uuid_json_value(id);
    device["name"] = name;
    device["platform"] = platform;
    device["publicKey"] = base64_json_value(public_key);
    // An unknown version leaves the field out instead of sending null.
    if (os_version) {
        device["osVersion"] = *os_version;
    }
    return device;
}

Json prelogin_body(std::string_view email) {
    Json body = Json::object();
    body["email"] = email;
    return body;
}

// Differs from the recovery body in the purpose alone, so swapping the two builders would still
// give a well-formed request, but for another kind of challenge.
Json login_challenge_body(std::string_view email) {
    Json body = Json::object();
    body["purpose"] = "login";
    body["email"] = email;
    return body;
}

Json recovery_challenge_body(std::string_view email) {
    Json body = Json::object();
    body["purpose"] = "recovery";
    body["email"] = email;
    return body;
}

// A session challenge is asked for by device id; the other two purposes name the email.
Json session_challenge_body(const vault::IdBytes& device_id) {
    Json body = Json::object();
    body["purpose"] = "session";
    body["deviceId"] = uuid_json_value(device_id);
    return body;
}

// The challenge must be the one the signature covers, and `device` an object as write_device_json
// makes it; neither is checked here.
Json login_body(std::string_view email, vault::ByteView challenge, const Json& device,
                const vault::Signature& signature) {
    Json body = Json::object();
    body["email"] = email;
    body["challenge"] = base64_json_value(challenge);
    body["device"] = device;
    body["signature"] = base64_json_value(signature);
    return body;
}

Json session_body(const vault::IdBytes& account_id, const vault::IdBytes& device_id,
                  vault::ByteView challenge, const vault::Signature& signature,
                  const std::optional<std::string>& os_version) {
    Json body = Json::object();
    body["accountId"] = uuid_json_value(account_id);
    body["deviceId"] = uuid_json_value(device_id);
    body["challenge"] = base64_json_value(challenge);
    body["signature"] = base64_json_value(signature);
    if (os_version) {
        body["osVersion"] = *os_version;
    }
    return body;
}

Json email_code_body(std::string_view email, std::string_view locale, bool recovery) {
    Json body = Json::object();
    body["email"] = email;
    body["locale"] = locale;
    // The purpose is sent for recovery alone. With recovery false the body holds just email and
    // locale.
    if (recovery) {
        body["purpose"] = "recovery";
    }
    return body;
}

Json email_code_check_body(std::string_view email, std::string_view code) {
    Json body = Json::object();
    body["email"] = email;
    body["code"] = code;
    return body;
}

// One random secret yields two keys: the unlock key seals a copy of the keyset, and the login key
// signs its own public key. The same version goes into the seal and the signature.
// complete_recovery passes the identity epoch for it and also opens the copy with that epoch, so
// the two must stay in step.
std::expected<RecoveryKeys, vault::VaultError> make_recovery_keys(const vault::Keyset& keyset,
                                                                  const vault::IdBytes& account_id,
                                                                  std::uint64_t version,
                                                                  platform::RandomSource& random) {
    RecoveryKeys made;
    made.recovery_secret = vault::SecretBytes(vault::recovery_secret_bytes);
    // Must come before the derivation below. A failing source ends the call, so no keys are made
    // from an unfilled buffer.
    if (!platform::random_bytes(made.recovery_secret.span(), random)) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Random));
    }
    const vault::AccountKeys keys =
        vault::derive_recovery_keys(std::span<const std::uint8_t, vault::recovery_secret_bytes>(
                                        made.recovery_secret.data(), vault::recovery_secret_bytes),
                                    account_id);
    auto sealed = vault::seal_recovery_keyset(
        keyset, vault::KeyView(keys.unlock_key.data(), vault::key_bytes), account_id, version,
        random);
    if (!sealed) {
        return std::unexpected(std::move(sealed.error()));
    }
    made.public_key = keys.login_key.public_key();
    made.keyset = sealed->to_blob();
    made.signature = vault::sign_statement(
        keys.login_key, vault::recovery_login_key_transcript(account_id, version, made.public_key));
    return made;
}

// The recovery secret in `keys` is not written, so it does not go out with the request.
Json recovery_keyset_json(const RecoveryKeys& keys) {
    Json recovery = Json::object();
    recovery["publicKey"] = base64_json_value(keys.public_key);
    recovery["keyset"] = base64_json_value(keys.keyset);
    recovery["signature"] = base64_json_value(keys.signature);
    return recovery;
}

// The keyset goes out in its blob form, and the signatures and public keys are copied as given, so
// they must already match one another.
Json account_creation_body(const NewAccount& account, const Json& device,
                           const RecoveryKeys& recovery) {
    Json body = Json::object();
    body["email"] = account.email;
    body["code"] = account.code;
    body["locale"] = account.locale;
    body["accountId"] = uuid_json_value(account.account_id);
    body["kdf"] = kdf_json(account.kdf);
    body["loginPublicKey"] = base64_json_value(account.login_public_key);
    body["loginKeySignature"] = base64_json_value(account.login_key_signature);
    body["keyset"] = base64_json_value(account.keyset.to_blob());
    body["encryptionPublicKey"] = base64_json_value(account.encryption_public_key);
    body["signingPublicKey"] = base64_json_value(account.signing_public_key);
    body["identitySignature"] = base64_json_value(account.identity_signature);
    body["device"] = device;
    body["recovery"] = recovery_keyset_json(recovery);
    return body;
}

// --- the local account row ---------------------------------------------------------------------

vault::AccountRow account_row_from_server(const ServerAccount& account,
                                          const vault::IdBytes& device_id) {
    // Copies without checking, so the account should have passed check_account and the comparisons
    // first, as in complete_recovery. The identity epoch is not set here; complete_recovery puts
    // it in the session.
    vault::AccountRow row;
    row.id = account.id;
    row.email = account.email;
    row.device_id = device_id;
    row.kdf = account.kdf;
    row.keyset_version = account.keyset_version;
    row.keyset = account.keyset;
    row.encryption_public_key = account.encryption_public_key;
    row.signing_public_key = account.signing_public_key;
    return row;
}

}  // namespace vorlamen::sync
