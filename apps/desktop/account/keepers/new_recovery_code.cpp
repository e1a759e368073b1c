/*
 * Replaces the account's recovery code: makes new keys, registers them with the server, then
 * writes the code into the vault's items and the device's secrets. `start_new_recovery_code`
 * prepares the items and reads the other secrets before the PUT, so a failure up to there leaves
 * the server's code as it was. From the PUT on, every failure but a clear refusal is reported as
 * unconfirmed. The vault's lock is taken in short blocks and let go before each request.
 */
#include "account/keepers/new_recovery_code.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "account/joining/account_items.h"
#include "platform/log.h"
#include "sync/account/account_changes.h"
#include "sync/engine/sync_round.h"
#include "vault/crypto/code_text.h"
#include "vault/store/account_code.h"
#include "vault/store/items.h"

namespace vorlamen::account::keepers {
namespace {

// One error for two cases: the PUT got no clear answer, or the server took the code but a local
// save failed.
sync::AccountErrorKind unconfirmed() {
    return sync::AccountErrorKind::Server{std::string(code_unconfirmed)};
}

// One value of device.json, which must be `size` bytes long.
std::expected<vault::SecretBytes, sync::AccountErrorKind> open_sized(
    const sync::DeviceSecretsStore& store, sync::DeviceSecret which, std::size_t size) {
    auto opened = store.open_device_secret(which);
    if (!opened) {
        return std::unexpected(sync::AccountErrorKind(opened.error()));
    }
    // Callers later lay spans of a fixed size over these bytes, so a shorter value let through
    // here would be read past its end.
    if (opened->size() != size) {
        return std::unexpected(sync::AccountErrorKind(sync::DeviceKeyError::Failed));
    }
    return std::move(*opened);
}

// True when the live items keep both of the account's codes for `email`.
bool both_code_items(const std::vector<vault::SharedItem>& live, std::string_view email) {
    // Having an account code is not enough: its text must also parse under the given prefix. A
    // list with only one of the two codes gives false.
    const auto keeps = [&](std::string_view prefix) {
        return std::any_of(live.begin(), live.end(), [&](const vault::SharedItem& item) {
            const auto code = vault::account_code_for(*item, email);
            // The parsed bytes are wiped when they go out of scope.
            return code && vault::parse_code_text(code->view(), prefix).has_value();
        });
    };
    return keeps(vault::secret_key_prefix) && keeps(vault::recovery_code_prefix);
}

// A refusal the server is sure of; anything else may or may not have reached it.
bool is_refusal(const sync::ClientError& error) {
    // The range is 400 to 499 inclusive. A 409 is a refusal; a 503 or a lost connection is not,
    // since the server may have stored the keys before it failed. A 401 is a refusal too, which
    // lets `authorized` see it.
    const auto* api = error.get_if<sync::ClientError::Api>();
    return api != nullptr && api->status >= 400 && api->status <= 499;
}

}  // namespace

// Builds everything the later save needs but writes nothing: the items come back changed only in
// memory. It takes the vault's lock itself, so the caller must not hold it.
std::expected<KeptRecoveryCode, sync::AccountErrorKind> keep_new_recovery_code(
    sync::AccountService& service, sync::SharedVault& vault,
    std::span<const std::uint8_t, sync::recovery_code_bytes> recovery_code, bool english) {
    const sync::DeviceSecretsStore& secrets = service.device_secrets();
    auto account_key = open_sized(secrets, sync::DeviceSecret::SecretKey, sync::account_key_bytes);
    if (!account_key) {
        return std::unexpected(std::move(account_key.error()));
    }
    std::string email;
    std::vector<vault::SharedItem> live;
    {
        // The items and the address are read in one hold, so they belong to the same state of the
        // vault. Both are kept outside the block for use after the lock is released.
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(sync::client_error_code(guard.error()));
        }
        auto listed = joining::list_account_items(guard->store());
        if (!listed) {
            return std::unexpected(sync::vault_error_kind(listed.error()));
        }
        live = std::move(*listed);
        email = guard->store().account().email;
    }
    const joining::AccountCodes codes{
        joining::CodeBytes(account_key->data(), sync::account_key_bytes),
        joining::CodeBytes(recovery_code.data(), recovery_code.size())};
    auto made = joining::make_account_code_items(email, codes, english ? "en" : "pt-BR");
    if (!made) {
        return std::unexpected(sync::vault_error_kind(made.error()));
    }
    std::vector<vault::Item> found = joining::find_account_code_item(live, email, std::move(*made));
    live.clear();
    KeptRecoveryCode kept;
    // Keeps the first item for each id, so an item found for both codes is saved once: ids A, A, B
    // become A, B.
    for (vault::Item& item : found) {
        const bool seen = std::any_of(kept.items.begin(), kept.items.end(),
                                      [&](const vault::Item& k) { return k.id == item.id; });
        if (!seen) {
            kept.items.push_back(std::move(item));
        }
    }
    // The seed does not change, but `save_device_secrets` takes all three secrets together.
    // Reading it now means that an unreadable seed ends the work before the server has been given
    // a new code.
    auto seed = open_sized(secrets, sync::DeviceSecret::DeviceKey, sync::device_seed_bytes);
    if (!seed) {
        return std::unexpected(std::move(seed.error()));
    }
    kept.account_key = std::move(*account_key);
    kept.device_seed = std::move(*seed);
    return kept;
}

std::expected<void, sync::ClientError> register_recovery_code(const sync::ApiClient& client,
                                                              std::string_view token,
                                                              const sync::RecoveryKeys& keys) {
    // Only success or failure matters here, and the body of a good answer is dropped.
    auto sent = sync::send_json(client, sync::Method::Put, "v1/account/recovery-code", token,
                                sync::recovery_keyset_json(keys));
    if (!sent) {
        return std::unexpected(std::move(sent.error()));
    }
    return {};
}

// The two layers of the result steer `authorized`. An outer error is the step's failure, and a 401
// "unauthorized" there runs the whole step again. An inner error counts as a finished step, so it
// is handed to the caller without another run.
std::expected<std::expected<void, sync::AccountErrorKind>, sync::ClientError>
start_new_recovery_code(const sync::ApiClient& client, const sync::ServerSession& session,
                        sync::AccountService& service, sync::SharedVault& vault,
                        const sync::PasswordProof& proof, bool english,
                        platform::RandomSource& random) {
    using Local = std::expected<void, sync::AccountErrorKind>;
    bool items_present = false;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto live = joining::list_account_items(guard->store());
        if (!live) {
            return std::unexpected(sync::ClientError(std::move(live.error())));
        }
        items_present = both_code_items(*live, guard->store().account().email);
    }
    // The account's code items may exist on the server but not here yet, and a round can bring
    // them in. Their presence is not checked again afterwards; `keep_new_recovery_code` lists the
    // items anew and so sees what the round brought.
    if (!items_present) {
        if (auto round = sync::engine_sync(vault, client, session); !round) {
            return std::unexpected(std::move(round.error()));
        }
    }
    // Declared outside the block because the keys are needed long after the lock is gone: for the
    // PUT, and for the final save through `new_code`.
    std::optional<sync::RecoveryKeys> keys;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto keyset = guard->store().keyset();
        if (!keyset) {
            return std::unexpected(sync::ClientError(std::move(keyset.error())));
        }
        // The keyset is used while the guard is still held, and only the keys made from it leave
        // the block.
        auto made = sync::make_recovery_keys(**keyset, guard->store().account().id,
                                             session.identity_epoch, random);
        if (!made) {
            return std::unexpected(sync::ClientError(std::move(made.error())));
        }
        keys.emplace(std::move(*made));
    }
    // The password is proved before anything is prepared or registered, so a failed proof leaves
    // both the old code and the local data as they were.
    if (auto proved =
            sync::reauthenticate(client, session.token.view(), proof.account, proof.login_key);
        !proved) {
        return std::unexpected(std::move(proved.error()));
    }
    // A view into `keys`, not a copy, so `keys` must stay unchanged until the device's secrets are
    // saved at the end.
    const std::span<const std::uint8_t, sync::recovery_code_bytes> new_code(
        keys->recovery_secret.data(), sync::recovery_code_bytes);
    // Its error is already of the account's kind, so it travels in the inner layer and the step is
    // not run again.
    auto kept = keep_new_recovery_code(service, vault, new_code, english);
    if (!kept) {
        return Local(std::unexpected(std::move(kept.error())));
    }
    if (auto registered = register_recovery_code(client, session.token.view(), *keys);
        !registered) {
        // After a refusal the old code still stands, so the error may go out to `authorized` and a
        // 401 may start over. After any other failure the new code may already be in force, and a
        // second run would make yet another one, so that failure goes into the inner layer.
        if (is_refusal(registered.error())) {
            return std::unexpected(std::move(registered.error()));
        }
        platform::log_failure("the new recovery code was not confirmed",
                              registered.error().message());
        return Local(std::unexpected(unconfirmed()));
    }
    // The server holds the new code now: write it down here, the items first.
    bool written = true;
    {
        // A failed save only clears `written` and does not return, so the device's secrets are
        // still written below. The new code is then kept in one of the two places even when the
        // other cannot be written.
        auto guard = vault.lock();
        if (!guard) {
            platform::log_failure("the new recovery code was not saved", guard.error().message());
            written = false;
        } else if (auto saved = vault::save_new_item_to_space(guard->store(), kept->items,
                                                              std::nullopt, random);
                   !saved) {
            platform::log_failure("the new recovery code was not saved", saved.error().message());
            written = false;
        }
    }
    const std::span<const std::uint8_t, sync::account_key_bytes> account_key(
        kept->account_key.data(), sync::account_key_bytes);
    const std::span<const std::uint8_t, sync::device_seed_bytes> seed(kept->device_seed.data(),
                                                                      sync::device_seed_bytes);
    // The account key and the seed are the values read before the PUT, written back unchanged;
    // only the recovery code is new.
    if (auto saved = service.device_secrets().save_device_secrets(account_key, seed, new_code);
        !saved) {
        platform::log_failure("the new recovery code was not saved on this device",
                              sync::AccountErrorKind(saved.error()).debug());
        written = false;
    }
    // The server's code is already replaced at this point, so the error goes into the inner layer:
    // running the step again would replace it once more.
    if (!written) {
        return Local(std::unexpected(unconfirmed()));
    }
    return Local();
}

std::expected<void, sync::AccountErrorKind> new_recovery_code_call(
    sync::AccountService& service, std::shared_ptr<sync::SharedVault> vault,
    sync::SharedProof proof, bool english, platform::RandomSource& random) {
    // Both pointers are dereferenced inside the lambda, so they are checked before `authorized`
    // can run it.
    if (!vault || !proof) {
        return std::unexpected(sync::AccountErrorKind::Internal{});
    }
    // A second run after a 401 starts from the beginning and draws on `random` again, so it
    // registers keys of its own and reuses nothing from the first run.
    auto outcome = sync::authorized(service, [&](sync::ApiClient client,
                                                 const sync::ServerSession& session) {
        return start_new_recovery_code(client, session, service, *vault, *proof, english, random);
    });
    // Only the outer layer is unwrapped here. The inner result, success or error, is already what
    // this call returns.
    if (!outcome) {
        return std::unexpected(std::move(outcome.error()));
    }
    return std::move(*outcome);
}

}  // namespace vorlamen::account::keepers
