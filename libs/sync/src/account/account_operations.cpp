/*
 * Carries out the account steps that need the password or end the account on this device. The
 * password is first tried against the local vault, which yields a proof with the account row and
 * the login key; the calls that remove another device or delete the account show that proof to the
 * server before they ask for the change. Signing out takes no password and uses the device's own
 * session. Local data goes last, after the server has been asked, and shares of the open vault
 * must be dropped before that, as the clean-up waits for them.
 */
#include "sync/account/account_operations.h"

#include <optional>
#include <utility>

#include "platform/log.h"
#include "sync/account/account_changes.h"
#include "sync/client/answer.h"
#include "sync/client/api_client.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {
namespace {

class Argon2KeyDeriver final : public KeyDeriver {
  public:
    std::expected<vault::AccountKeys, vault::VaultError> derive(
        std::string_view password, const vault::KdfParams& params,
        std::span<const std::uint8_t, account_key_bytes> secret_key,
        const vault::IdBytes& account_id) const override {
        return vault::derive_account_keys(password, params, secret_key, account_id);
    }
};

}  // namespace

const KeyDeriver& argon2_key_deriver() noexcept {
    static const Argon2KeyDeriver deriver;
    return deriver;
}

std::expected<SharedProof, AccountErrorKind> unlock_account_keys(AccountService& service,
                                                                 SharedVault& vault,
                                                                 vault::SecretString password,
                                                                 const KeyDeriver& deriver) {
    // Copied out under the lock, which ends with the block, so that the slow key derivation does
    // not hold up other users of the vault.
    std::optional<vault::AccountRow> account;
    {
        auto guard = vault.lock();
        if (!guard) {
            // Only a wrong password keeps its own kind in vault_error_kind(), so a vault that
            // cannot be locked is reported as Internal.
            return std::unexpected(
                vault_error_kind(vault::VaultError(vault::VaultErrorKind::Locked)));
        }
        account.emplace(guard->store().account());
    }
    auto secret_key = service.device_secrets().open_device_secret(DeviceSecret::SecretKey);
    if (!secret_key) {
        return std::unexpected(AccountErrorKind(secret_key.error()));
    }
    // The fixed-size span below requires exactly this many bytes; any other size would be
    // undefined behaviour.
    if (secret_key->size() != account_key_bytes) {
        return std::unexpected(AccountErrorKind(DeviceKeyError::Failed));
    }
    auto keys = deriver.derive(
        password.view(), account->kdf,
        std::span<const std::uint8_t, account_key_bytes>(secret_key->data(), account_key_bytes),
        account->id);
    // Both secrets are cleared before the result is looked at, so the failure path drops them too.
    secret_key->clear();
    password.clear();
    if (!keys) {
        return std::unexpected(vault_error_kind(keys.error()));
    }
    // Opening the keyset is the password check, made on this device before the server hears of
    // anything. The opened keys themselves are not needed and are wiped just below; the proof
    // keeps the login key.
    auto opened = vault::unlock_keyset(
        *account, vault::KeyView(keys->unlock_key.data(), keys->unlock_key.size()));
    keys->unlock_key.clear();
    if (!opened) {
        return std::unexpected(vault_error_kind(opened.error()));
    }
    vault::wipe_key_material(*opened);
    return std::make_shared<const PasswordProof>(
        PasswordProof{std::move(*account), std::move(keys->login_key)});
}

ApiTask<std::expected<SharedProof, AccountErrorKind>> with_unlocked_account(
    const Accounts& accounts, std::shared_ptr<SharedVault> vault, vault::SecretString password,
    std::move_only_function<void(std::expected<SharedProof, AccountErrorKind>)> deliver) {
    // The work gets a plain pointer and so does not keep the service alive; the service's
    // destructor ends the runtime before its other members go. The share of the vault moves into
    // the work and lasts as long as the closure does.
    AccountService* service = accounts.get();
    return run_on_api_runtime(
        accounts,
        [service, vault = std::move(vault), password = std::move(password)]() mutable {
            return unlock_account_keys(*service, *vault, std::move(password));
        },
        std::move(deliver));
}

std::expected<void, AccountErrorKind> remove_device_call(AccountService& service,
                                                         const SharedProof& proof,
                                                         const vault::IdBytes& device_id) {
    return authorized(
        service,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            const std::string_view token = session.token.view();
            // The proof goes to the server first, under the same token as the deletion; if it is
            // refused, the deletion is never sent.
            if (auto proved = reauthenticate(client, token, proof->account, proof->login_key);
                !proved) {
                return proved;
            }
            return delete_device(client, token, device_id);
        });
}

std::expected<void, AccountErrorKind> delete_account_call(AccountService& service,
                                                          const SharedProof& proof) {
    return authorized(
        service,
        [&](ApiClient client, const ServerSession& session) -> std::expected<void, ClientError> {
            const std::string_view token = session.token.view();
            if (auto proved = reauthenticate(client, token, proof->account, proof->login_key);
                !proved) {
                return proved;
            }
            auto request = client.authorized_request(Method::Delete, "v1/account", token);
            if (!request) {
                return std::unexpected(std::move(request.error()));
            }
            // Any 2xx is the deletion; its body is not read.
            auto answer = detail::exchange(client, *request, {});
            if (!answer) {
                return std::unexpected(std::move(answer.error()));
            }
            return {};
        });
}

std::expected<void, AccountErrorKind> remove_this_device_call(AccountService& service,
                                                              const vault::IdBytes& device_id) {
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return delete_device(client, session.token.view(), device_id);
    });
}

std::expected<void, AccountErrorKind> remove_other_device(AccountService& service,
                                                          std::shared_ptr<SharedVault> vault,
                                                          vault::SecretString password,
                                                          const vault::IdBytes& device_id,
                                                          const KeyDeriver& deriver) {
    auto proof = unlock_account_keys(service, *vault, std::move(password), deriver);
    // The proof holds all that is still needed, so the vault is let go before the network calls
    // rather than after them.
    vault.reset();
    if (!proof) {
        return std::unexpected(std::move(proof.error()));
    }
    return remove_device_call(service, *proof, device_id);
}

namespace {

// Forgets the account on this device, then resets the program around it.
std::expected<void, AccountErrorKind> forget_and_reset(AccountService& service) {
    // Only a successful clean-up is followed by the reset hook; a failure goes back to the caller
    // without it.
    if (auto forgotten = service.forget_account_locally(); !forgotten) {
        return forgotten;
    }
    service.hooks().reset_after_sign_out();
    return {};
}

}  // namespace

std::expected<void, AccountErrorKind> delete_account(AccountService& service,
                                                     std::shared_ptr<SharedVault> vault,
                                                     vault::SecretString password,
                                                     const KeyDeriver& deriver) {
    auto proof = unlock_account_keys(service, *vault, std::move(password), deriver);
    // The clean-up waits for every holder of the open vault to let go, this one included.
    vault.reset();
    if (!proof) {
        return std::unexpected(std::move(proof.error()));
    }
    // A refusal leaves the local data untouched. Past this point the server has deleted the
    // account, so an error from the clean-up concerns this device alone.
    if (auto deleted = delete_account_call(service, *proof); !deleted) {
        return deleted;
    }
    return forget_and_reset(service);
}

std::expected<void, SignOutError> sign_out(AccountService& service, bool still_registered) {
    // The block below closes the store before the network call and before the clean-up deletes its
    // file; only the copied id outlives it.
    vault::IdBytes device_id{};
    {
        auto store = vault::VaultStore::open(service.vault_path());
        if (!store) {
            return std::unexpected(SignOutError(vault_error_kind(store.error())));
        }
        device_id = store->account().device_id;
    }
    auto removed = remove_this_device_call(service, device_id);
    if (!removed) {
        const std::string* code = removed.error().server_code();
        // Either code means that the server no longer counts this device, so the goal is already
        // reached. An error with no server code leaves gone false.
        const bool gone = code != nullptr && (*code == "device_revoked" || *code == "not_found");
        if (!gone) {
            // With still_registered false, the failure stops here with nothing deleted locally,
            // and the caller can call again with true to sign out regardless. With true, the
            // failure is only logged.
            if (!still_registered) {
                platform::log_failure("could not remove this device", removed.error().debug());
                return std::unexpected(SignOutError(SignOutError::StillRegistered{}));
            }
            platform::log_failure("signing out with this device still registered",
                                  removed.error().debug());
        }
    }
    if (auto forgotten = forget_and_reset(service); !forgotten) {
        return std::unexpected(SignOutError(std::move(forgotten.error())));
    }
    return {};
}

}  // namespace vorlamen::sync
