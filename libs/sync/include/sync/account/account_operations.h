#pragma once

// Account operations that prove the master password again, and those that take this device or
// the account off the server: removing another device, signing this device out, deleting the
// account. Each blocks: the program runs it on the account service's run time
// (`run_on_api_runtime`) and waits for its outcome there.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/account/device_secrets.h"
#include "sync/records/shared_vault.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/account_row.h"

namespace vorlamen::sync {

// The master-password derivation the operations run: `vault::derive_account_keys` unless a
// caller hands another (to watch when and where it runs). Called without the vault's lock held.
class KeyDeriver {
  public:
    virtual ~KeyDeriver() = default;
    [[nodiscard]] virtual std::expected<vault::AccountKeys, vault::VaultError> derive(
        std::string_view password, const vault::KdfParams& params,
        std::span<const std::uint8_t, account_key_bytes> secret_key,
        const vault::IdBytes& account_id) const = 0;
};
// Argon2id through `vault::derive_account_keys`.
[[nodiscard]] const KeyDeriver& argon2_key_deriver() noexcept;

// What a check of the typed master password gives: the account row it was checked against and
// the login key pair derived from it. The unlock key is not kept. Never changed once made;
// shared by every attempt of the call that uses it.
struct PasswordProof {
    vault::AccountRow account;
    vault::SigningKey login_key;
};
using SharedProof = std::shared_ptr<const PasswordProof>;

// Proves that `password` is the account's master password: copies the account row under the
// vault's lock, opens the Secret Key of device.json, derives the account keys with the lock
// released and opens the row's keyset with them (wiping it at once). DeviceKeys with the store's
// reason (Failed for a Secret Key that is not 16 bytes); WrongPassword; Internal for any other
// vault error or a closed vault (logged "vorlamen: vault error: …"). The password, the Secret
// Key and the unlock key are wiped on every path.
[[nodiscard]] std::expected<SharedProof, AccountErrorKind> unlock_account_keys(
    AccountService& service, SharedVault& vault, vault::SecretString password,
    const KeyDeriver& deriver = argon2_key_deriver());

// `unlock_account_keys` on the run time's blocking pool; the outcome goes to `deliver` (or to
// `wait`). Dropping the handle drops only the outcome; the password is wiped either way.
[[nodiscard]] ApiTask<std::expected<SharedProof, AccountErrorKind>> with_unlocked_account(
    const Accounts& accounts, std::shared_ptr<SharedVault> vault, vault::SecretString password,
    std::move_only_function<void(std::expected<SharedProof, AccountErrorKind>)> deliver = {});

// Under `authorized`: re-authenticates with the proof's login key, then DELETE
// "v1/devices/<device_id>". A failed re-authentication sends no DELETE; a 401 "unauthorized"
// repeats both once with a new session.
[[nodiscard]] std::expected<void, AccountErrorKind> remove_device_call(
    AccountService& service, const SharedProof& proof, const vault::IdBytes& device_id);
// The same shape with DELETE "v1/account"; any 2xx answer is success, its body unread.
[[nodiscard]] std::expected<void, AccountErrorKind> delete_account_call(AccountService& service,
                                                                        const SharedProof& proof);
// Under `authorized`, with no re-authentication: DELETE "v1/devices/<device_id>".
[[nodiscard]] std::expected<void, AccountErrorKind> remove_this_device_call(
    AccountService& service, const vault::IdBytes& device_id);

// Proves `password`, then `remove_device_call` for `device_id`. A failed proof sends nothing.
[[nodiscard]] std::expected<void, AccountErrorKind> remove_other_device(
    AccountService& service, std::shared_ptr<SharedVault> vault, vault::SecretString password,
    const vault::IdBytes& device_id, const KeyDeriver& deriver = argon2_key_deriver());

// Proves `password`, `delete_account_call`, then lets go of `vault` and forgets the account on
// this device (`forget_account_locally`, which closes the vault before it removes files) and
// runs the reset-after-sign-out hook. A failed proof or a refused deletion leaves everything as
// it was; a failed clean-up after the deletion is its error (the account stays deleted).
[[nodiscard]] std::expected<void, AccountErrorKind> delete_account(
    AccountService& service, std::shared_ptr<SharedVault> vault, vault::SecretString password,
    const KeyDeriver& deriver = argon2_key_deriver());

// The failure of `sign_out`: an account error, or the device is still registered on the server
// and the user has not chosen to sign out anyway.
class SignOutError {
  public:
    struct StillRegistered {
        friend bool operator==(const StillRegistered&, const StillRegistered&) = default;
    };
    // Implicit, so that an account error converts where a sign-out error is due.
    SignOutError(AccountErrorKind error) : value_(std::move(error)) {}
    SignOutError(StillRegistered error) : value_(error) {}

    [[nodiscard]] bool still_registered() const noexcept {
        return std::holds_alternative<StillRegistered>(value_);
    }
    // The account error, or nullptr for StillRegistered.
    [[nodiscard]] const AccountErrorKind* account_error() const noexcept {
        return std::get_if<AccountErrorKind>(&value_);
    }
    friend bool operator==(const SignOutError&, const SignOutError&) = default;

  private:
    std::variant<AccountErrorKind, StillRegistered> value_;
};

// Signs this device out: reads this device's id from vault.sqlite (opened without keys and
// closed again; its error through `vault_error_kind`), then `remove_this_device_call`. Success,
// "device_revoked" and "not_found" count as removed, quietly. Any other failure logs "vorlamen:
// could not remove this device: <debug form>" and gives StillRegistered with nothing changed,
// unless `still_registered` is set: it then logs "vorlamen: signing out with this device still
// registered: <debug form>" and goes on. Then `forget_account_locally` (its error is the
// result) and the reset-after-sign-out hook.
[[nodiscard]] std::expected<void, SignOutError> sign_out(AccountService& service,
                                                         bool still_registered);

}  // namespace vorlamen::sync
