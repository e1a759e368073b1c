#pragma once

// Signing up: the e-mail codes that prove the address, and the creation of the account, which
// registers it with the server and installs it on this device with its own code items. Qt-free;
// every call blocks on the network and runs on the account service's run time
// (`sync::run_on_api_runtime`).

#include <expected>
#include <string_view>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::joining {

// The "locale" the server writes its e-mails in: "en" when `english`, else "pt-BR".
[[nodiscard]] std::string_view sign_up_locale(bool english) noexcept;

// POST "v1/auth/email-codes" {"email", "locale"} without a session: the server mails a sign-up
// code to `email` (trimmed of white space). Server with the server's code ("rate_limited" …),
// Offline, or Server("invalid_response"), each logged as `sync::client_error_code` does.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> request_email_code(
    sync::AccountService& service, std::string_view email, bool english);

// POST "v1/auth/email-codes/check" {"email", "code"}, both trimmed: whether `code` is the one
// mailed to `email`. A wrong or expired code is Server("invalid_code"); else as above.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> check_email_code(
    sync::AccountService& service, std::string_view email, std::string_view code);

// Creates the account of `email` (trimmed) with the checked e-mail `code` (trimmed) and the master
// password, and installs it on this device, in this order:
// - a password the strength rule calls weak is WeakPassword, before anything else;
// - one join at a time: another join running is Internal, as is a vault already on this device;
// - secrets an earlier join kept are never replaced unanswered: the server took them,
//   Server("account_exists") (the account is signed in to with them); it cannot say, Offline; the
//   file does not read, Internal; it never took them, the file goes and creation goes on;
// - the account's keys at the service's new-password cost and the device identity, from `random`;
// - the device key store is tried, and the new Secret Key and recovery code are kept sealed in
//   recovery-completion.json before the registration is sent: a key store that fails is DeviceKeys
//   with its reason, a file that cannot be written Internal, and nothing is sent;
// - the registration (a refusal is Server with the server's code and forgets the kept file; no
//   answer is Offline and keeps it), then the install (its error, the file kept);
// - the account's own code items in the language of `english`: a failure is logged
//   "vorlamen: could not save the account's own items: <error>" and creation still succeeds, the
//   file kept so that `settle_kept_join` saves them later; otherwise the file is forgotten.
// Gives the open, unlocked store of the new account. `password` is wiped on every path.
[[nodiscard]] std::expected<vault::VaultStore, sync::AccountErrorKind> create_account(
    sync::AccountService& service, std::string_view email, std::string_view code,
    vault::SecretString password, bool english,
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::account::joining
