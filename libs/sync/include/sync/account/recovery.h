#pragma once

// Taking an account back with its recovery code, on a device without a session: starting a
// recovery, and completing it after the server's wait with a new master password, a new Secret
// Key and a new recovery code. Every request is unauthenticated; the proofs are signatures by the
// recovery login key over fresh "recovery" challenges.
//
// The new secrets exist only on this device until it has installed the account. So that an
// accepted completion whose answer is lost cannot leave the account with secrets nobody holds,
// they are kept sealed in recovery-completion.json before the completion is sent, and
// `check_pending_completion` asks the server later whether it was taken.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sync/account/account_service.h"
#include "sync/account/device_sealer.h"
#include "sync/account/device_secrets.h"
#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/account.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/account_row.h"

namespace vorlamen::sync {

// {"availableAt"}: when the recovery may be completed, as the server wrote it; array form of one.
struct RecoveryStartedJson {
    std::string available_at;
};
// {"recoveryKeyset", "account"}: the keyset sealed under the recovery key and the account (read
// as `AccountJson`, object only); array form of two.
struct RecoveryKeysetJson {
    vault::Bytes recovery_keyset;
    AccountJson account;
};

[[nodiscard]] std::expected<RecoveryStartedJson, vault::ReadError> read_recovery_started_json(
    std::string_view body);
[[nodiscard]] std::expected<RecoveryKeysetJson, vault::ReadError> read_recovery_keyset_json(
    std::string_view body);

using RecoverySecret = std::span<const std::uint8_t, recovery_code_bytes>;

struct RecoveryParams {
    vault::IdBytes account_id{};
    vault::SigningKey recovery_login_key;
};

// Prelogin for `email` (its parameters are not held against the client's minimum: they are the
// old password's), then the recovery keys of `secret` and the account id. Prelogin's error.
[[nodiscard]] std::expected<RecoveryParams, ClientError> fetch_recovery_params(
    const ApiClient& client, std::string_view email, RecoverySecret secret,
    std::stop_token cancel = {});

// `fetch_recovery_params`, a challenge, then POST "v1/account/recovery" {"email", "code",
// "challenge", "signature"} with the "start" proof. 204 or another record is `InvalidResponse`.
[[nodiscard]] std::expected<RecoveryStartedJson, ClientError> start_recovery(
    const ApiClient& client, std::string_view email, std::string_view code, RecoverySecret secret,
    std::stop_token cancel = {});

// The device that completes a recovery and is signed in by it.
struct JoiningDevice {
    vault::IdBytes id{};
    std::string name;
    std::string platform;
    vault::PublicKey public_key{};
};

// What an accepted join (sign-in, account creation, recovery completion) hands to the device
// that installs the account.
struct JoinedAccount {
    ServerSession session;          // token, expiry and the account's identity epoch
    vault::AccountRow account_row;  // from the server's account and the joining device's id
    vault::SecretBytes unlock_key;  // 32 bytes
    vault::SecretBytes secret_key;  // 16 bytes
    // 16 bytes: the new recovery code of a join that made one; none for a sign-in.
    std::optional<vault::SecretBytes> recovery_secret;
};

// What is kept before the completion is sent.
struct PendingCompletion {
    std::string email;
    vault::IdBytes account_id{};
    std::array<std::uint8_t, vault::kdf_salt_bytes> salt{};  // the new password's salt
    std::uint64_t keyset_version = 0;                        // the version sent
    vault::SecretBytes secret_key;                           // 16 bytes
    vault::SecretBytes recovery_secret;                      // 16 bytes
};

// Where `complete_recovery` keeps the pending completion.
class CompletionKeeper {
  public:
    virtual ~CompletionKeeper() = default;
    // Keeps `pending`; an error stops the completion before it is sent.
    [[nodiscard]] virtual std::expected<void, ClientError> keep(
        const PendingCompletion& pending) = 0;
    // The server refused the completion: the kept one is of no use.
    virtual void forget() noexcept = 0;
};

// The failure of `complete_recovery`. `unconfirmed` marks a completion that was sent and got no
// answer, or one that failed its checks: the server may hold the new keyset, and the kept
// completion says what it is.
struct CompletionError {
    ClientError error;
    bool unconfirmed = false;
};

// Completes a recovery: parameters, a challenge and the "keyset" proof for POST
// "v1/account/recovery/keyset"; the account checked (`check_account`, same id); the recovery copy
// opened under the recovery key at the identity epoch and its public keys compared; a new Secret
// Key and salt drawn and the account keys derived from `new_password` with `kdf`; the keyset
// sealed for keysetVersion + 1 and the login-key statement signed; a new recovery code; a second
// challenge and the "complete" proof over the device; `keeper.keep`; POST
// "v1/account/recovery/complete", whose `SignedInJson` must name the account at the version sent
// with the keyset sent and the same public keys. A refusal outside 2xx forgets the kept
// completion; no answer or a failed check leaves it and is unconfirmed. Every secret of the
// operation is wiped unless it moved into the result.
[[nodiscard]] std::expected<JoinedAccount, CompletionError> complete_recovery(
    const ApiClient& client, std::string_view email, RecoverySecret secret,
    vault::SecretString new_password, const NewPasswordCost& cost, const JoiningDevice& device,
    CompletionKeeper& keeper, std::stop_token cancel = {});

// --- recovery-completion.json ------------------------------------------------------------------

inline constexpr std::string_view completion_file_name = "recovery-completion.json";

// The file in the app data folder: {"email", "accountId", "salt", "keysetVersion", "key",
// "sealedSecretKey", "sealedRecoveryCode"}, bytes base64url without padding, mode 0600; the two
// secrets sealed by `sealer` under a key of their own, the recovery code as its "R1" text.
class CompletionFile final : public CompletionKeeper {
  public:
    CompletionFile(std::filesystem::path data_dir, std::shared_ptr<DeviceSealer> sealer);

    std::expected<void, ClientError> keep(const PendingCompletion& pending) override;
    void forget() noexcept override;

    // The kept completion: none without a file; a file that does not read or open is
    // `InvalidResponse`, logged "vorlamen: could not read the pending recovery: …", and kept.
    [[nodiscard]] std::expected<std::optional<PendingCompletion>, ClientError> read() const;
    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
    std::shared_ptr<DeviceSealer> sealer_;
};

enum class CompletionState : std::uint8_t {
    Accepted,     // the server holds the new keyset: the kept secrets sign in
    NotAccepted,  // it does not: the file is gone
    Unknown,      // the server could not say: the file stays
};

struct CompletionCheck {
    CompletionState state = CompletionState::Unknown;
    std::optional<PendingCompletion> pending;  // with Accepted
};

// Asks prelogin for the kept address: the kept account with the kept salt is Accepted (the
// secrets handed over), another salt or account NotAccepted (the file deleted), no answer or a
// damaged file Unknown. Nothing kept is NotAccepted.
[[nodiscard]] CompletionCheck check_pending_completion(const ApiClient& client,
                                                       CompletionFile& file,
                                                       std::stop_token cancel = {});
// Deletes the file once the recovered account is installed.
void forget_pending_completion(CompletionFile& file) noexcept;

// The device key texts that device.json and recovery-completion.json in `data_dir` name; none
// when either is there but cannot be read, since it may name a key that is still needed.
[[nodiscard]] std::optional<std::vector<vault::Bytes>> account_key_texts(
    const std::filesystem::path& data_dir);

}  // namespace vorlamen::sync
