/*
 * Handles a join whose keys were kept on disk because its outcome was still open. The record in
 * the completion file is the state these functions share: `kept_join` reads it to offer the e-mail
 * address and Secret Key of a join the server accepted, `settle_kept_join` copies its codes into
 * the installed vault and then drops it, and `make_room_for_join` decides whether a new join may
 * go ahead while it is there. Two of them ask the server about the record; settling compares it
 * with the local store instead.
 */
#include "account/joining/kept_join.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "account/joining/account_items.h"
#include "platform/log.h"
#include "vault/crypto/code_text.h"

namespace vorlamen::account::joining {

// Each call builds a new object over the vault's folder, so what one caller leaves for the next is
// the file on disk.
sync::CompletionFile completion_file(sync::AccountService& service) {
    // The sealer lives as long as the service, which outlives every use of the file.
    std::shared_ptr<sync::DeviceSealer> sealer(std::shared_ptr<void>(),
                                               &service.device_secrets().sealer());
    return sync::CompletionFile(service.vault_path().parent_path(), std::move(sealer));
}

std::optional<KeptJoin> kept_join(sync::AccountService& service) {
    // A device that already has an account has nothing to resume, so the server is not asked.
    if (service.has_local_account()) {
        return std::nullopt;
    }
    sync::CompletionFile file = completion_file(service);
    sync::CompletionCheck check = sync::check_pending_completion(service.api(), file);
    // Both parts are needed: the state says that the server took the join, and the record holds
    // the keys that are read below.
    if (check.state != sync::CompletionState::Accepted || !check.pending) {
        return std::nullopt;
    }
    const sync::PendingCompletion& pending = *check.pending;
    return KeptJoin{pending.email, vault::format_secret_key(CodeBytes(pending.secret_key.data(),
                                                                      vault::code_payload_bytes),
                                                            vault::secret_key_prefix)};
}

void settle_kept_join(sync::AccountService& service, vault::VaultStore& store,
                      std::string_view locale) {
    sync::CompletionFile file = completion_file(service);
    auto pending = file.read();
    // The first test covers a file that could not be read, the second a read that found no record;
    // both leave everything as it is.
    if (!pending || !*pending) {
        return;
    }
    const sync::PendingCompletion& kept = **pending;
    // The same salt means this vault was installed with the kept keys: their codes are the
    // account's. Anything else is another join's, which a later check may still need.
    if (kept.account_id != store.account().id || kept.salt != store.account().kdf.salt) {
        return;
    }
    // These are views into the record held by `pending`, which has to outlive the save below.
    const AccountCodes codes{CodeBytes(kept.secret_key.data(), vault::code_payload_bytes),
                             CodeBytes(kept.recovery_secret.data(), vault::code_payload_bytes)};
    // The codes must be in the vault before the record goes. If saving fails, the function returns
    // with the record still in place, so a later call can try again.
    if (auto saved = save_account_code_items(store, store.account().email, codes, locale); !saved) {
        platform::log_failure(own_items_failure, saved.error().message());
        return;
    }
    sync::forget_pending_completion(file);
}

std::expected<void, sync::AccountErrorKind> make_room_for_join(sync::AccountService& service,
                                                               sync::CompletionFile& file) {
    std::error_code error;
    // Only a clear "not there" passes at once. When the existence test itself fails, control goes
    // on to the read, which decides.
    if (!std::filesystem::exists(file.path(), error) && !error) {
        return {};
    }
    // A record that cannot be read may still hold the keys of an accepted join, so the new join is
    // refused.
    if (auto kept = file.read(); !kept) {
        return std::unexpected(sync::AccountErrorKind::Internal{});
    }
    // The new join may proceed when the server did not accept the kept one. An accepted one is
    // reported as an existing account, and an unknown outcome ends as `Offline`, because the kept
    // keys may still turn out to be the account's.
    switch (sync::check_pending_completion(service.api(), file).state) {
        case sync::CompletionState::NotAccepted:
            return {};
        case sync::CompletionState::Accepted:
            return std::unexpected(sync::AccountErrorKind::Server{"account_exists"});
        case sync::CompletionState::Unknown:
            break;
    }
    return std::unexpected(sync::AccountErrorKind::Offline{});
}

}  // namespace vorlamen::account::joining
