/*
 * Regains an account with a recovery secret in place of the password. Starting a recovery sends a
 * signed proof along with a code; completing one opens the keyset copy sealed under the recovery
 * key, seals it again under a new password and Secret Key, and signs this device in. As the server
 * may accept a completion whose answer is lost, the new secrets go to a keeper before the request
 * is sent. CompletionFile keeps them sealed on disk, and check_pending_completion later asks the
 * server whether they took effect.
 */
#include "sync/account/recovery.h"

#include <algorithm>
#include <utility>

#include "local_files.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/random_bytes.h"
#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "vault/base/encoding.h"
#include "vault/base/sealed_box.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/code_text.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {

using Json = nlohmann::ordered_json;

// The form recovery-completion.json holds, its secrets still sealed.
struct StoredCompletion {
    std::string email;
    vault::IdBytes account_id{};
    vault::Bytes salt;
    std::uint64_t keyset_version = 0;
    // What the sealer returned from create_key. Both sealed fields below open with it, and
    // forget_key needs it again.
    vault::Bytes key;
    vault::Bytes sealed_secret_key;
    // Holds the recovery code as text, not the raw secret bytes, so it has to be parsed after
    // opening.
    vault::Bytes sealed_recovery_code;
};

namespace detail {
namespace {

constexpr FieldSpec recovery_started_fields[] = {
    field<&RecoveryStartedJson::available_at>("availableAt", required),
};
const RecordSpec recovery_started_spec{"struct RecoveryStartedJson", recovery_started_fields};

constexpr FieldSpec recovery_keyset_fields[] = {
    field<&RecoveryKeysetJson::recovery_keyset>("recoveryKeyset", required),
    record_field<&RecoveryKeysetJson::account>("account", account_json_spec, required),
};
const RecordSpec recovery_keyset_spec{"struct RecoveryKeysetJson", recovery_keyset_fields};

constexpr FieldSpec stored_completion_fields[] = {
    field<&StoredCompletion::email>("email", required),
    field<&StoredCompletion::account_id>("accountId", required),
    field<&StoredCompletion::salt>("salt", required),
    field<&StoredCompletion::keyset_version>("keysetVersion", required),
    field<&StoredCompletion::key>("key", required),
    field<&StoredCompletion::sealed_secret_key>("sealedSecretKey", required),
    field<&StoredCompletion::sealed_recovery_code>("sealedRecoveryCode", required),
};
const RecordSpec stored_completion_spec{"struct StoredCompletion", stored_completion_fields,
                                        ArrayForm::Never};

}  // namespace
}  // namespace detail

std::expected<RecoveryStartedJson, vault::ReadError> read_recovery_started_json(
    std::string_view body) {
    return detail::read_record<RecoveryStartedJson>(body, detail::recovery_started_spec);
}

std::expected<RecoveryKeysetJson, vault::ReadError> read_recovery_keyset_json(
    std::string_view body) {
    return detail::read_record<RecoveryKeysetJson>(body, detail::recovery_keyset_spec);
}

namespace {

// R and spec must describe the same record, as nothing in this signature ties one to the other.
template <class R>
std::expected<R, ClientError> post_for_record(const ApiClient& client, std::string_view path,
                                              const Json& body, const detail::RecordSpec& spec,
                                              std::stop_token cancel) {
    auto request = client.request(Method::Post, path);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    request->json_body(body);
    return detail::send_for_record<R>(client, *request, spec, std::move(cancel));
}

// The keyset request sends this as it is; the completion request adds its own fields to it. The
// signature must cover the same challenge that is passed here.
Json proof_body(std::string_view email, vault::ByteView challenge,
                const vault::Signature& signature) {
    Json body = Json::object();
    body["email"] = email;
    body["challenge"] = base64_json_value(challenge);
    body["signature"] = base64_json_value(signature);
    return body;
}

vault::KeyView key_view(const vault::SecretBytes& key) {
    return vault::KeyView(key.data(), vault::key_bytes);
}

std::expected<vault::SecretBytes, ClientError> random_secret(std::size_t size) {
    vault::SecretBytes bytes(size);
    if (!platform::random_bytes(bytes.span())) {
        return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
    }
    return bytes;
}

}  // namespace

// Prelogin is called for the account id alone, because derive_recovery_keys takes it as input; the
// password's KDF settings in the same answer are not used.
std::expected<RecoveryParams, ClientError> fetch_recovery_params(const ApiClient& client,
                                                                 std::string_view email,
                                                                 RecoverySecret secret,
                                                                 std::stop_token cancel) {
    auto pre = prelogin(client, email, std::move(cancel));
    if (!pre) {
        return std::unexpected(std::move(pre.error()));
    }
    vault::AccountKeys keys = vault::derive_recovery_keys(secret, pre->account_id);
    // Callers need just the login key, for signing. The unlock key is cleared at once, and
    // complete_recovery derives it again where it opens the keyset.
    keys.unlock_key.clear();
    return RecoveryParams{pre->account_id, std::move(keys.login_key)};
}

std::expected<RecoveryStartedJson, ClientError> start_recovery(const ApiClient& client,
                                                               std::string_view email,
                                                               std::string_view code,
                                                               RecoverySecret secret,
                                                               std::stop_token cancel) {
    auto params = fetch_recovery_params(client, email, secret, cancel);
    if (!params) {
        return std::unexpected(std::move(params.error()));
    }
    auto challenge = request_challenge(client, email, cancel);
    if (!challenge) {
        return std::unexpected(std::move(challenge.error()));
    }
    // The step is part of the signed transcript, together with the challenge and the account id,
    // so a proof made for Start differs from one made for Keyset.
    const vault::Signature signature = vault::sign_statement(
        params->recovery_login_key,
        vault::recovery_proof_transcript(*challenge, params->account_id, vault::RecoveryStep::Start)
            .bytes());
    Json body = Json::object();
    body["email"] = email;
    body["code"] = code;
    body["challenge"] = base64_json_value(*challenge);
    body["signature"] = base64_json_value(signature);
    return post_for_record<RecoveryStartedJson>(client, "v1/account/recovery", body,
                                                detail::recovery_started_spec, std::move(cancel));
}

// Makes two signed exchanges: the first fetches the sealed keyset, the second submits the new
// login key, keyset and recovery keys and returns a session. The new key material is made locally
// between them.
std::expected<JoinedAccount, CompletionError> complete_recovery(
    const ApiClient& client, std::string_view email, RecoverySecret secret,
    vault::SecretString new_password, const NewPasswordCost& cost, const JoiningDevice& device,
    CompletionKeeper& keeper, std::stop_token cancel) {
    // `unconfirmed` is true for failures after the completion was sent where the server may
    // already have taken it. The caller then has to treat both the old and the new secrets as
    // possibly valid.
    const auto fail = [](ClientError error, bool unconfirmed = false) {
        return std::unexpected(CompletionError{std::move(error), unconfirmed});
    };
    auto params = fetch_recovery_params(client, email, secret, cancel);
    if (!params) {
        return fail(std::move(params.error()));
    }
    const vault::IdBytes& account_id = params->account_id;
    auto first = request_challenge(client, email, cancel);
    if (!first) {
        return fail(std::move(first.error()));
    }
    const vault::Signature keyset_proof = vault::sign_statement(
        params->recovery_login_key,
        vault::recovery_proof_transcript(*first, account_id, vault::RecoveryStep::Keyset).bytes());
    auto answer = post_for_record<RecoveryKeysetJson>(client, "v1/account/recovery/keyset",
                                                      proof_body(email, *first, keyset_proof),
                                                      detail::recovery_keyset_spec, cancel);
    if (!answer) {
        return fail(std::move(answer.error()));
    }
    auto account = check_account(std::move(answer->account));
    if (!account) {
        return fail(std::move(account.error()));
    }
    // The recovery keys are derived with the id from prelogin, so an account with another id in
    // this answer cannot be the one being recovered.
    if (account->id != account_id) {
        return fail(ClientError::InvalidResponse{});
    }

    // The account's keyset, from its copy under the recovery key.
    std::optional<vault::Keyset> keyset;
    {
        vault::AccountKeys recovery_keys = vault::derive_recovery_keys(secret, account_id);
        auto sealed = vault::split_sealed(answer->recovery_keyset);
        if (!sealed) {
            return fail(ClientError::InvalidResponse{});
        }
        // The copy is opened with the identity epoch, not with keyset_version. make_recovery_keys
        // below gets the same epoch as its version, so a copy sealed there can be opened here in a
        // later recovery.
        auto opened = vault::open_recovery_keyset(*sealed, key_view(recovery_keys.unlock_key),
                                                  account_id, account->identity_epoch);
        if (!opened) {
            return fail(ClientError::InvalidResponse{});
        }
        keyset.emplace(std::move(*opened));
    }
    // The opened keyset must yield the public keys the server lists for the account; otherwise a
    // keyset belonging to other keys would be sealed again under the new password.
    if (auto same = check_keyset_keys(*keyset, *account); !same) {
        vault::wipe_key_material(*keyset);
        return fail(std::move(same.error()));
    }
    // The next version must still fit a signed 64-bit integer. With keyset_version 4 the new one
    // is 5; 9223372036854775806 is the last value accepted, since adding one gives exactly
    // INT64_MAX.
    if (account->keyset_version >= static_cast<std::uint64_t>(INT64_MAX)) {
        return fail(ClientError::InvalidResponse{});
    }
    const std::uint64_t version = account->keyset_version + 1;

    // The new master password and Secret Key.
    auto secret_key = random_secret(account_key_bytes);
    if (!secret_key) {
        return fail(std::move(secret_key.error()));
    }
    vault::KdfParams kdf{{}, cost.memory_kib, cost.iterations, cost.parallelism};
    if (!platform::random_bytes(kdf.salt)) {
        return fail(ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
    }
    auto keys = vault::derive_account_keys(
        new_password.view(), kdf,
        std::span<const std::uint8_t, account_key_bytes>(secret_key->data(), account_key_bytes),
        account_id);
    // Cleared before the result is looked at, so a failed derivation clears the password too.
    new_password.clear();
    if (!keys) {
        return fail(ClientError(std::move(keys.error())));
    }
    auto sealed = vault::seal_keyset(*keyset, key_view(keys->unlock_key), account_id, version);
    if (!sealed) {
        return fail(ClientError(std::move(sealed.error())));
    }
    // Used twice: sent in the request, and compared byte for byte with the keyset in the answer.
    const vault::Bytes sealed_blob = sealed->to_blob();
    const vault::PublicKey login_public_key = keys->login_key.public_key();
    const vault::Signature login_signature = vault::sign_statement(
        keys->login_key, vault::login_key_transcript(account_id, version, login_public_key));
    auto recovery = make_recovery_keys(*keyset, account_id, account->identity_epoch);
    // The plain keyset is not needed after this point. It is wiped before the result is checked,
    // so a failure to make the recovery keys does not leave it behind.
    vault::wipe_key_material(*keyset);
    if (!recovery) {
        return fail(ClientError(std::move(recovery.error())));
    }

    auto second = request_challenge(client, email, cancel);
    if (!second) {
        return fail(std::move(second.error()));
    }
    // This proof signs a challenge of its own and also covers the device id and public key, so it
    // does not hold for a different device. It is made with the login key of the secret passed in,
    // not of the new one.
    const vault::Signature complete_proof = vault::sign_statement(
        params->recovery_login_key,
        vault::recovery_proof_transcript(*second, account_id,
                                         vault::RecoveryCompletion{device.id, device.public_key})
            .bytes());

    PendingCompletion pending{std::string(email),
                              account_id,
                              kdf.salt,
                              version,
                              vault::SecretBytes(secret_key->span()),
                              vault::SecretBytes(recovery->recovery_secret.span())};
    // This has to come before the request. If the server accepted the completion and its answer
    // were lost, the new Secret Key and recovery secret would otherwise be gone. When keeping
    // fails, the request is not sent.
    if (auto kept = keeper.keep(pending); !kept) {
        return fail(std::move(kept.error()));
    }

    Json body = proof_body(email, *second, complete_proof);
    body["device"] = write_device_json(device.id, device.name, device.platform, device.public_key,
                                       client.os_version());
    body["kdf"] = kdf_json(kdf);
    body["keysetVersion"] = version;
    body["keyset"] = base64_json_value(sealed_blob);
    body["loginPublicKey"] = base64_json_value(login_public_key);
    body["loginKeySignature"] = base64_json_value(login_signature);
    body["recovery"] = recovery_keyset_json(*recovery);
    auto joined = post_for_session(client, "v1/account/recovery/complete", body, cancel);
    if (!joined) {
        // An Api error counts as the server's refusal, so the kept secrets are of no use and are
        // dropped. With any other error, such as a broken connection, the server may have accepted
        // the request, so they stay for check_pending_completion.
        if (joined.error().is<ClientError::Api>()) {
            keeper.forget();
            return fail(std::move(joined.error()));
        }
        return fail(std::move(joined.error()), true);
    }
    auto after = check_account(std::move(joined->account));
    if (!after) {
        return fail(std::move(after.error()), true);
    }
    // The answer must show exactly what was sent, and the same public keys as before. If version 5
    // was sent and the answer still says 4, the completion counts as unconfirmed and the kept
    // secrets remain.
    if (after->id != account_id || after->keyset_version != version ||
        after->keyset.to_blob() != sealed_blob ||
        after->encryption_public_key != account->encryption_public_key ||
        after->signing_public_key != account->signing_public_key) {
        return fail(ClientError::InvalidResponse{}, true);
    }
    ServerSession session{std::move(joined->session.token),
                          std::move(joined->session.expires_at),
                          {},
                          after->identity_epoch};
    // Success does not clear the keeper. The kept copy stays until it is dropped separately, as
    // forget_pending_completion does, so the returned secrets can be stored first.
    return JoinedAccount{std::move(session), account_row_from_server(*after, device.id),
                         std::move(keys->unlock_key), std::move(*secret_key),
                         std::move(recovery->recovery_secret)};
}

// --- recovery-completion.json ------------------------------------------------------------------

namespace {

// The key text the completion file at `path` names; none without a file that reads.
std::optional<vault::Bytes> completion_key_text(const std::filesystem::path& path) {
    auto text = detail::read_small_file(path);
    if (!text) {
        return std::nullopt;
    }
    auto stored = detail::read_record<StoredCompletion>(std::string_view(*text),
                                                        detail::stored_completion_spec);
    if (!stored) {
        return std::nullopt;
    }
    return std::move(stored->key);
}

}  // namespace

CompletionFile::CompletionFile(std::filesystem::path data_dir, std::shared_ptr<DeviceSealer> sealer)
    : path_(std::move(data_dir) / completion_file_name), sealer_(std::move(sealer)) {}

// Makes a new device key for each call, seals both secrets with it and replaces the file. The key
// of the previous file is forgotten last, after the write has succeeded, so a failure on the way
// leaves that key alone.
std::expected<void, ClientError> CompletionFile::keep(const PendingCompletion& pending) {
    const auto device_error = [](DeviceKeyError) {
        return std::unexpected(ClientError(
            vault::VaultError(std::make_error_code(std::errc::operation_not_permitted))));
    };
    auto key = sealer_->create_key();
    if (!key) {
        return device_error(key.error());
    }
    auto sealed_key = sealer_->seal(*key, pending.secret_key);
    // The secret is stored as its code text, which read() turns back with parse_recovery_code. The
    // span covers recovery_code_bytes bytes, so the recovery secret must be at least that long.
    const vault::SecretString code =
        vault::format_secret_key(std::span<const std::uint8_t, recovery_code_bytes>(
                                     pending.recovery_secret.data(), recovery_code_bytes),
                                 "R1");
    auto sealed_code = sealer_->seal(*key, code.bytes());
    // With either seal missing no file is written, and a key that no file names could not be found
    // again by forget().
    if (!sealed_key || !sealed_code) {
        sealer_->forget_key(*key);
        return device_error(DeviceKeyError::Failed);
    }
    Json file = Json::object();
    file["email"] = pending.email;
    file["accountId"] = uuid_json_value(pending.account_id);
    file["salt"] = base64_json_value(pending.salt);
    file["keysetVersion"] = pending.keyset_version;
    file["key"] = base64_json_value(*key);
    file["sealedSecretKey"] = base64_json_value(*sealed_key);
    file["sealedRecoveryCode"] = base64_json_value(*sealed_code);
    // Read before the write, which replaces the file that names the old key.
    const std::optional<vault::Bytes> old_key = completion_key_text(path_);
    if (auto written = platform::write_file_replacing(path_, file.dump()); !written) {
        sealer_->forget_key(*key);
        platform::log_failure("could not keep the pending recovery", written.error().message());
        return std::unexpected(ClientError(vault::VaultError(written.error())));
    }
    // If the sealer handed out the same key twice, forgetting the old one would lock the file just
    // written.
    if (old_key && *old_key != *key) {
        sealer_->forget_key(*old_key);
    }
    return {};
}

void CompletionFile::forget() noexcept {
    // A file that does not read leaves its key to the sweep at the next start.
    if (const std::optional<vault::Bytes> key = completion_key_text(path_)) {
        sealer_->forget_key(*key);
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

// An error means that a file exists but cannot be used, which callers must keep apart from an
// empty result.
std::expected<std::optional<PendingCompletion>, ClientError> CompletionFile::read() const {
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) {
        return std::nullopt;
    }
    const auto damaged = [](std::string_view why) {
        platform::log_failure("could not read the pending recovery", why);
        return std::unexpected(ClientError::InvalidResponse{});
    };
    auto text = detail::read_small_file(path_);
    if (!text) {
        return damaged("the file cannot be read");
    }
    auto stored = detail::read_record<StoredCompletion>(std::string_view(*text),
                                                        detail::stored_completion_spec);
    // The salt is copied further down without a bounds check, so any other length has to be
    // refused here.
    if (!stored || stored->salt.size() != vault::kdf_salt_bytes) {
        return damaged("the file is damaged");
    }
    auto secret_key = sealer_->open(stored->key, stored->sealed_secret_key);
    auto code = sealer_->open(stored->key, stored->sealed_recovery_code);
    if (!secret_key || !code || secret_key->size() != account_key_bytes) {
        return damaged("its secrets do not open");
    }
    auto recovery_secret = vault::parse_recovery_code(
        std::string_view(reinterpret_cast<const char*>(code->data()), code->size()));
    if (!recovery_secret) {
        return damaged("its recovery code is damaged");
    }
    PendingCompletion pending;
    pending.email = std::move(stored->email);
    pending.account_id = stored->account_id;
    std::copy(stored->salt.begin(), stored->salt.end(), pending.salt.begin());
    pending.keyset_version = stored->keyset_version;
    pending.secret_key = std::move(*secret_key);
    pending.recovery_secret = std::move(*recovery_secret);
    return pending;
}

// Unknown leaves the file alone, so the question can be asked again. Accepted also leaves it and
// hands out the secrets. NotAccepted means that nothing was pending or that the file has been
// dropped.
CompletionCheck check_pending_completion(const ApiClient& client, CompletionFile& file,
                                         std::stop_token cancel) {
    auto pending = file.read();
    if (!pending) {
        return {CompletionState::Unknown, std::nullopt};
    }
    if (!*pending) {
        return {CompletionState::NotAccepted, std::nullopt};
    }
    // Prelogin reports the salt the account now uses. As complete_recovery draws it at random, the
    // pending salt showing up there means that the completion was accepted.
    auto pre = prelogin(client, (*pending)->email, std::move(cancel));
    if (!pre) {
        const ClientError::Api* refusal = pre.error().get_if<ClientError::Api>();
        // A 404 counts as the account not being there, so the completion is dropped. A 503 or a
        // failed connection says nothing either way and gives Unknown.
        if (refusal == nullptr || refusal->status != 404) {
            return {CompletionState::Unknown, std::nullopt};
        }
    } else if (pre->account_id == (*pending)->account_id && pre->kdf.salt == (*pending)->salt) {
        return {CompletionState::Accepted, std::move(*pending)};
    }
    file.forget();
    return {CompletionState::NotAccepted, std::nullopt};
}

void forget_pending_completion(CompletionFile& file) noexcept {
    file.forget();
}

// Gathers the keys named by up to two files, the device secrets and the pending completion. A
// missing file adds nothing; one that cannot be read gives no list at all, since a partial list
// would make a key still in use look unused.
std::optional<std::vector<vault::Bytes>> account_key_texts(const std::filesystem::path& data_dir) {
    std::vector<vault::Bytes> texts;
    std::error_code error;
    const std::filesystem::path device = data_dir / device_secrets_file_name;
    if (std::filesystem::exists(device, error)) {
        auto text = detail::read_small_file(device);
        const std::optional<Stored> stored = text ? read_stored(*text) : std::nullopt;
        if (!stored) {
            return std::nullopt;
        }
        auto key = vault::decode_base64(stored->key);
        if (!key) {
            return std::nullopt;
        }
        texts.push_back(std::move(*key));
    } else if (error) {
        // exists() is false both for a missing file and for a failed lookup; the error code tells
        // them apart.
        return std::nullopt;
    }
    const std::filesystem::path completion = data_dir / completion_file_name;
    if (std::filesystem::exists(completion, error)) {
        auto key = completion_key_text(completion);
        if (!key) {
            return std::nullopt;
        }
        texts.push_back(std::move(*key));
    } else if (error) {
        return std::nullopt;
    }
    return texts;
}

}  // namespace vorlamen::sync
