#pragma once

// Replacing the account's recovery code. The server learns the new code first; only once it has
// taken it does this device write the new code into the account's code items and into
// device.json, so no local copy ever holds a code the server never accepted.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "platform/random_bytes.h"
#include "sync/account/account_error.h"
#include "sync/account/account_operations.h"
#include "sync/account/account_service.h"
#include "sync/account/device_secrets.h"
#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "vault/base/secret.h"
#include "vault/item/item.h"

namespace vorlamen::account::keepers {

// The error code of a new recovery code the server may or may not hold, or that the server holds
// but this device could not write down.
inline constexpr std::string_view code_unconfirmed = "code_unconfirmed";

// What the device needs to write once the server has taken a new code.
struct KeptRecoveryCode {
    // The account's code items carrying the new code, at most one per id: the Secret Key item
    // and the recovery-code item, each taking over the id of the live item that keeps that code.
    std::vector<vault::Item> items;
    vault::SecretBytes account_key;  // 16 bytes, from device.json
    vault::SecretBytes device_seed;  // 32 bytes, from device.json
};

// Prepares a new recovery code `recovery_code` without writing anything: opens the Secret Key of
// device.json (DeviceKeys with the store's reason; Failed when it is not 16 bytes), lists the
// live items under the vault's lock with the account's e-mail (WrongPassword, or Internal logged
// "vorlamen: vault error: …"), builds the code items in English when `english` is set (else
// Brazilian Portuguese) and keeps the first of each id, then reads the device seed (DeviceKeys).
// Every copy of a secret is wiped on every path.
[[nodiscard]] std::expected<KeptRecoveryCode, sync::AccountErrorKind> keep_new_recovery_code(
    sync::AccountService& service, sync::SharedVault& vault,
    std::span<const std::uint8_t, sync::recovery_code_bytes> recovery_code, bool english);

// PUT "v1/account/recovery-code" with `recovery_keyset_json(keys)` and the session's token: 204
// or a 2xx JSON body is success (the body dropped); every failure as the client gives it.
[[nodiscard]] std::expected<void, sync::ClientError> register_recovery_code(
    const sync::ApiClient& client, std::string_view token, const sync::RecoveryKeys& keys);

// One attempt at a new recovery code with `client` and `session`, in order: the code items
// checked (both present: no round; else one sync round, its report dropped), new recovery keys
// made under the vault's lock for its keyset at the session's identity epoch, the
// re-authentication with `proof`, `keep_new_recovery_code`, then `register_recovery_code`.
// - A refusal (400 to 499) and every failure before the PUT is the outer error: nothing changed
//   here (a 401 "unauthorized" is for `authorized` to run the attempt again).
// - No answer, 5xx or an unreadable answer: the inner Server("code_unconfirmed"), logged
//   "vorlamen: the new recovery code was not confirmed: <error>"; nothing written here.
// - Taken: the items saved in one transaction (their failure logged "vorlamen: the new recovery
//   code was not saved: <error>"), then, either way, device.json written with the Secret Key, the
//   device seed and the new code (its failure logged "vorlamen: the new recovery code was not
//   saved on this device: <error>"). A failure of either is the inner Server("code_unconfirmed").
// The inner errors of `keep_new_recovery_code` are its own.
[[nodiscard]] std::expected<std::expected<void, sync::AccountErrorKind>, sync::ClientError>
start_new_recovery_code(const sync::ApiClient& client, const sync::ServerSession& session,
                        sync::AccountService& service, sync::SharedVault& vault,
                        const sync::PasswordProof& proof, bool english,
                        platform::RandomSource& random = platform::system_random());

// `start_new_recovery_code` under `authorized` with the same inputs for both attempts (a new
// code is drawn in each); blocks: run it on the service's run time. Outer errors go through
// `client_error_code`.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> new_recovery_code_call(
    sync::AccountService& service, std::shared_ptr<sync::SharedVault> vault,
    sync::SharedProof proof, bool english,
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::account::keepers
