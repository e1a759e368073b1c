#pragma once

// Joins whose secrets were kept in recovery-completion.json before the server was asked: an
// account created (or recovered) whose answer was lost, or whose own code items could not be
// saved. Qt-free; both calls block and run on the account service's run time.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "sync/account/account_service.h"
#include "sync/account/recovery.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::joining {

// The line logged, before the vault error's text, when the own code items cannot be saved.
inline constexpr std::string_view own_items_failure = "could not save the account's own items";

// recovery-completion.json in the service's data folder, sealed with its device sealer.
[[nodiscard]] sync::CompletionFile completion_file(sync::AccountService& service);

// A kept join the server took, for the sign-in screen to offer: the account's e-mail and its
// Secret Key as "V1-…" text.
struct KeptJoin {
    std::string email;
    vault::SecretString secret_key_text;
};

// The kept join to sign in with: only while this device holds no account, the file reads and the
// server's prelogin shows the kept account with the kept salt (`sync::check_pending_completion`;
// a join the server never took deletes the file, an unanswered check leaves it). Nothing
// otherwise.
[[nodiscard]] std::optional<KeptJoin> kept_join(sync::AccountService& service);

// Finishes a kept join once its account is open in `store`: when the file is of the same account
// with the salt the store was installed with, saves the account's own code items from the kept
// codes in `locale` ("en" or "pt-BR") and forgets the file; a failed save is logged as
// `own_items_failure` and the file stays for the next time. Another account's file, or one of
// another salt, is left alone. Nothing happens without a file that reads.
void settle_kept_join(sync::AccountService& service, vault::VaultStore& store,
                      std::string_view locale);

// Makes room for a new join's secrets in `file`: nothing kept, or kept secrets the server never
// took (the file is then gone). Kept secrets it took are an account to sign in to, and are never
// replaced: Server("account_exists"). A file that does not read is Internal (its secrets may open
// later); an unanswered check is Offline.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> make_room_for_join(
    sync::AccountService& service, sync::CompletionFile& file);

}  // namespace vorlamen::account::joining
