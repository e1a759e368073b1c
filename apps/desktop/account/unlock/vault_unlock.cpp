/*
 * Opens the locked vault along two paths that meet at the same point: a key is obtained,
 * vault::unlock_account tries it on a freshly opened store, and a store that accepts it is read
 * ahead and moved out to the caller. The password path derives the key from the password and the
 * device's Secret Key; the quick path gets it from the protector, once the stored record has
 * passed its checks. Both report to the account service only after the key has worked. The
 * asynchronous entry points wrap these blocking functions through one helper, which carries the
 * result to the caller's callback.
 */
#include "account/unlock/vault_unlock.h"

#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "platform/log.h"
#include "sync/account/device_secrets.h"
#include "vault/base/encoding.h"
#include "vault/crypto/account_keys.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"

namespace vorlamen {
namespace {

// Runs `work` on the blocking pool and always hands its result to `deliver`: the task handle
// rides along with the delivery, so nothing here can drop the result before it arrives.
template <class Result, class Work>
void run_delivered(const sync::Accounts& accounts, Work work,
                   std::move_only_function<void(Result)> deliver) {
    // Created empty because the callback needs it before the task exists; the handle is moved in
    // once run_on_api_runtime has returned it.
    auto holder = std::make_shared<std::optional<sync::ApiTask<Result>>>();
    auto task = sync::run_on_api_runtime(
        accounts, std::move(work), [holder, deliver = std::move(deliver)](Result result) mutable {
            deliver(std::move(result));
        });
    *holder = std::move(task);
}

}  // namespace

std::uint64_t unix_seconds(const platform::Clock& clock) noexcept {
    return static_cast<std::uint64_t>(platform::now_millis(clock) / 1000);
}

// A record enrolled against an earlier protector enrolment fails the last comparison, so enrolling
// again makes the old record unusable.
bool quick_unlock_allowed(const sync::QuickUnlockStore& store, std::uint64_t now) {
    const std::optional<vault::Bytes> enrollment = store.protector().enrollment();
    if (!enrollment) {
        return false;
    }
    const std::optional<sync::Enrollment> record = store.read_quick_unlock();
    if (!record) {
        return false;
    }
    const std::uint64_t confirmed = record->passwordConfirmedAt;
    // 0 marks an expired record; a time after now cannot be trusted. Compared before subtracting,
    // as the stored value may be anything up to 2^64 - 1.
    if (confirmed == 0 || confirmed > now) {
        return false;
    }
    // The subtraction cannot wrap, since confirmed is at most now here. With a period of 100 and a
    // confirmation at 1000, a now of 1099 passes and 1100 is refused.
    if (now - confirmed >= store.period()) {
        return false;
    }
    return record->enrolled == vault::encode_base64(*enrollment);
}

void expire_quick_unlock(const sync::QuickUnlockStore& store) {
    std::optional<sync::Enrollment> record = store.read_quick_unlock();
    if (!record) {
        return;
    }
    // Zero is the value quick_unlock_allowed refuses outright; the record's other fields are
    // written back as they were read.
    record->passwordConfirmedAt = 0;
    // Removal is the fallback because a record still holding its old time could go on passing the
    // check.
    if (!store.write_quick_unlock(*record)) {
        store.remove_quick_unlock();
    }
}

void read_vault_ahead(vault::VaultStore& store) {
    std::optional<vault::VaultError> first;
    // Generic because the three lists return different result types. Failures end in the log and
    // not in a return value, so an unlock that already succeeded stays successful.
    auto keep_first = [&first](const auto& result) {
        if (!result && !first) {
            first = result.error();
        }
    };
    keep_first(vault::list_trashed_items(store));
    keep_first(vault::list_items(store, vault::ItemFilter::Live));
    keep_first(vault::list_site_icons(store));
    if (first) {
        platform::log_failure("could not read the vault ahead", first->message());
    }
}

PasswordUnlockResult open_vault_with_password(sync::AccountService& service,
                                              vault::SecretString password) {
    // Opened before anything secret is touched: the derivation below needs the KDF settings and
    // the account id held in the store.
    auto store = vault::VaultStore::open(service.vault_path());
    if (!store) {
        return std::unexpected(sync::vault_error_kind(store.error()));
    }
    auto secret_key = service.device_secrets().open_device_secret(sync::DeviceSecret::SecretKey);
    if (!secret_key) {
        return std::unexpected(sync::AccountErrorKind(secret_key.error()));
    }
    // The fixed-size span built below requires exactly this many bytes; a different length would
    // be undefined behaviour.
    if (secret_key->size() != vault::secret_key_bytes) {
        // The SecretBytes wipes itself as it goes.
        return std::unexpected(sync::AccountErrorKind(sync::DeviceKeyError::Failed));
    }
    auto keys = vault::derive_account_keys(password.view(), store->account().kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               secret_key->data(), vault::secret_key_bytes),
                                           store->account().id);
    // Both secrets are cleared before the result is looked at, so a failed derivation leaves by
    // the return below with them already gone.
    secret_key->clear();
    password.clear();
    if (!keys) {
        return std::unexpected(sync::vault_error_kind(keys.error()));
    }
    if (keys->unlock_key.size() != sync::unlock_key_bytes) {
        return std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
    }
    // A view into keys, not a copy, so keys must stay alive until the service has been given it.
    const std::span<const std::uint8_t, sync::unlock_key_bytes> unlock_key(keys->unlock_key.data(),
                                                                           sync::unlock_key_bytes);
    if (auto unlocked = vault::unlock_account(*store, unlock_key); !unlocked) {
        return std::unexpected(sync::vault_error_kind(unlocked.error()));
    }
    // Must follow the successful unlock: a key from a wrong password returns above and never
    // reaches the service.
    service.confirm_master_password(unlock_key);
    read_vault_ahead(*store);
    return std::move(*store);
}

QuickUnlockResult unlock_with_hello(sync::AccountService& service, const std::string& prompt,
                                    const platform::Clock& clock) {
    const QuickUnlockFailure not_possible{quick_unlock_not_possible};
    const sync::QuickUnlockStore& quick = service.quick_unlock();
    if (!quick_unlock_allowed(quick, unix_seconds(clock))) {
        return std::unexpected(not_possible);
    }
    // quick_unlock_allowed answers only yes or no, so the record is read again for its two sealed
    // fields; it may have gone in between.
    const std::optional<sync::Enrollment> record = quick.read_quick_unlock();
    if (!record) {
        return std::unexpected(not_possible);
    }
    auto key = vault::decode_base64(record->key);
    auto sealed = vault::decode_base64(record->sealedUnlockKey);
    if (!key || !sealed) {
        return std::unexpected(not_possible);
    }
    // The person is prompted only after the record has passed its checks and decoded, so an
    // unusable record shows no prompt. This is the one failure whose own code is passed on.
    auto unlock_key = quick.protector().open(*key, *sealed, prompt);
    if (!unlock_key) {
        return std::unexpected(QuickUnlockFailure{unlock_key.error().code});
    }
    if (unlock_key->size() != sync::unlock_key_bytes) {
        return std::unexpected(not_possible);
    }
    auto store = vault::VaultStore::open(service.vault_path());
    if (!store) {
        platform::log_failure("could not open the vault", store.error().message());
        return std::unexpected(not_possible);
    }
    const std::span<const std::uint8_t, sync::unlock_key_bytes> key_view(unlock_key->data(),
                                                                         sync::unlock_key_bytes);
    // The protector gave up a key this vault does not accept. Without expiring the record, each
    // later try would prompt the person and fail again.
    if (!vault::unlock_account(*store, key_view)) {
        // The store closes as it goes out of scope; the record stays until the next password.
        expire_quick_unlock(quick);
        return std::unexpected(not_possible);
    }
    // The password path calls confirm_master_password at this point; no master password was
    // entered here, so the key is just remembered.
    service.remember_unlock_key(key_view);
    read_vault_ahead(*store);
    return std::move(*store);
}

void unlock_with_password(const sync::Accounts& accounts, vault::SecretString password,
                          std::move_only_function<void(PasswordUnlockResult)> deliver) {
    // No wrapper type is needed as in quick_unlock, because PasswordUnlockResult already carries
    // an AccountErrorKind as its error.
    run_delivered<PasswordUnlockResult>(
        accounts,
        [service = accounts, password = std::move(password)]() mutable -> PasswordUnlockResult {
            return open_vault_with_password(*service, std::move(password));
        },
        std::move(deliver));
}

void quick_unlock(const sync::Accounts& accounts, std::string prompt, const platform::Clock& clock,
                  std::move_only_function<void(QuickUnlockResult)> deliver) {
    // The hop's own failure (a throw, work dropped unrun) arrives as the outer error.
    using Hop = std::expected<QuickUnlockResult, sync::AccountErrorKind>;
    // The clock is captured by reference and read on the pool, so it must outlive the work; the
    // prompt is moved into the closure.
    run_delivered<Hop>(
        accounts,
        [service = accounts, prompt = std::move(prompt), &clock]() -> Hop {
            return unlock_with_hello(*service, prompt, clock);
        },
        [deliver = std::move(deliver)](Hop hop) mutable {
            if (!hop) {
                deliver(std::unexpected(QuickUnlockFailure{quick_unlock_not_possible}));
                return;
            }
            // The hop succeeded, but the inner result may still be a failure, such as code 0 from
            // the protector; it is passed on unchanged.
            deliver(std::move(*hop));
        });
}

}  // namespace vorlamen
