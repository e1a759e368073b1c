#pragma once

// Recovering an account with its recovery code, on the account service's run time: the e-mail
// code, the start that the server answers with the end of its wait (kept in recovery.json), and
// the completion after the wait, which replaces the account's keys, installs the account as on a
// new device and brings the account's own code items up to date. Every call here blocks.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "account/joining/pending_recovery.h"
#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/account/recovery.h"
#include "sync/client/api_client.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::joining {

// "pt-BR" or "en", the language of codes e-mailed and items made.
[[nodiscard]] std::string_view join_locale(bool portuguese) noexcept;

// Asks the server to e-mail a recovery code: POST "v1/auth/email-codes" {"email": `email`
// trimmed, "locale", "purpose": "recovery"} without a session. The request's error through
// `client_error_code`.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> request_recovery_email_code(
    const sync::ApiClient& client, std::string_view email, bool portuguese);

// The e-mail of the account already on this device (vault.sqlite and device.json both present,
// the vault opening), or nothing. Logs nothing.
[[nodiscard]] std::optional<std::string> local_account_email(const sync::AccountService& service);

// Starts a recovery of the account of `email` with the e-mailed `code` and the recovery code's
// 16 bytes. Both texts are trimmed. `local_email`, the account already here, must name the same
// address ignoring ASCII case, else `Internal` with nothing sent or logged. The data folder is
// created ("vorlamen: could not create <folder>: <error>", Internal); the server's refusals come
// through `client_error_code`; an "availableAt" that is not an RFC 3339 instant of the years 0000
// to 9999 is Server("invalid_response") without a log line. Then recovery.json is replaced
// ({trimmed e-mail, `clock`'s now, availableAt}; a failure is Internal after its log line).
// Gives the record written.
[[nodiscard]] std::expected<StoredRecovery, sync::AccountErrorKind> start_recovery(
    const sync::AccountService& service, std::string_view email, std::string_view code,
    sync::RecoverySecret secret, const std::optional<std::string>& local_email,
    const platform::Clock& clock = platform::system_clock());

// Completes the recovery recovery.json names, with `new_password` and the recovery code's 16
// bytes (both moved in and wiped on every path): a weak password is WeakPassword, with nothing
// read or sent; another join running is Internal; no recovery.json is Server("no_recovery"); the
// device key store is probed (DeviceKeys with its reason); a new device identity is made; the
// server completes the recovery (its errors through `client_error_code`; the new codes are kept
// in recovery-completion.json before it is sent); then the account on this device is forgotten
// and the recovered one installed (their errors as they come). A failed first sync is only logged
// ("vorlamen: the first sync after the recovery failed: <error>"), as are own items that cannot be
// saved ("vorlamen: could not save the account's own items: <error>"; the kept codes then stay
// for the next session to save). Gives the installed, unlocked store.
[[nodiscard]] std::expected<vault::VaultStore, sync::AccountErrorKind> recover_account(
    sync::AccountService& service, vault::SecretString new_password,
    vault::SecretBytes recovery_secret, bool portuguese,
    const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::account::joining
