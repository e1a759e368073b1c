#pragma once

// Changing the master password, and bringing the local account row to the keyset the server
// holds. A change is written to table `pending_keyset` before it is sent, so that an answer lost
// on the way (the server may have taken it) is settled later instead of leaving this device and
// the server with different keysets and no way back. Every operation blocks: the program runs it
// on the account service's run time.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "sync/account/account_changes.h"
#include "sync/account/account_error.h"
#include "sync/account/account_operations.h"
#include "sync/account/account_service.h"
#include "sync/records/account.h"
#include "sync/records/shared_vault.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"
#include "vault/store/pending_keyset.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// A master-password change ready to send. The unlock key never leaves the device and is wiped
// with the record.
struct NewKeyset {
    vault::Bytes sealed_keyset;        // the unchanged keyset under the new unlock key
    std::uint64_t keyset_version = 0;  // the row's keyset_version plus one
    vault::PublicKey login_public_key{};
    vault::Signature login_key_signature{};  // login-key statement (id, new version, new key)
    vault::KdfParams kdf;                    // a fresh salt and the service's new-password cost
    vault::SecretBytes unlock_key;           // 32 bytes
};

// The request form of `keyset`.
[[nodiscard]] KeysetChange keyset_change(const NewKeyset& keyset);

// --- the change --------------------------------------------------------------------------------

// Derives the keyset change for `new_password`: opens the Secret Key of device.json (DeviceKeys
// on failure, Failed for one that is not 16 bytes); reads the account id and keyset_version
// under the vault's lock and releases it; draws a 16-byte salt and derives with the service's
// new-password cost outside the lock; retakes the lock, and gives Internal (nothing made) unless
// the vault is still unlocked at the same keyset_version; seals the store's keyset under the new
// unlock key for version + 1 and signs the login-key statement. A failed draw, derivation or
// seal is Server("invalid_response") (logged "vorlamen: server error: …"). Working copies of the
// Secret Key and the signing key are wiped.
[[nodiscard]] std::expected<NewKeyset, AccountErrorKind> derive_new_keyset(
    AccountService& service, SharedVault& vault, const vault::SecretString& new_password,
    const KeyDeriver& deriver = argon2_key_deriver());

// Under `authorized`: `update_keyset` with the proof's current login key and `keyset` (a 401
// "unauthorized" repeats re-authentication and PUT once). Gives the echoed, checked account.
// `refused` is set when the server answered a refusal (a status outside 2xx), so that the change
// is known not to have been taken; left alone when no answer, or no fitting one, came back.
[[nodiscard]] std::expected<ServerAccount, AccountErrorKind> upload_keyset_call(
    AccountService& service, const SharedProof& proof, const NewKeyset& keyset,
    bool* refused = nullptr);

// Changes the master password, in this order: WeakPassword for a new password that
// `estimate_password_strength` does not accept (nothing derived or sent); a pending change is
// settled first (Offline when that cannot be done); the current password is proved
// (`unlock_account_keys`: WrongPassword, DeviceKeys, Internal; the new password is then never
// hashed); `derive_new_keyset`; the change is kept in `pending_keyset` (Internal when it cannot
// be, nothing sent); `upload_keyset_call`. Accepted: the account row takes the change and the
// pending row goes in one transaction, then `confirm_master_password` with the new unlock key.
// Refused by the server: the pending row goes and the refusal is the result, except for
// "version_conflict", which a repeated sending of this same change also meets: the change is then
// settled at once (`settle_pending_keyset`), and succeeds when the server holds it. No answer or
// one that fails its checks (Offline, Server("invalid_response")), or a failed local write
// (Internal): the pending row stays for `settle_pending_keyset`. Both passwords and the new
// unlock key are wiped on every path.
[[nodiscard]] std::expected<void, AccountErrorKind> change_master_password(
    AccountService& service, std::shared_ptr<SharedVault> vault, vault::SecretString current,
    vault::SecretString new_password, const KeyDeriver& deriver = argon2_key_deriver());

// What `settle_pending_keyset` did.
enum class SettledKeyset : std::uint8_t {
    NothingPending,
    Applied,  // the server holds the pending change: the account row took it
    Dropped,  // the server holds another keyset: the pending row is gone
};

// Settles a pending change against the server's account (`fetch_account` and `check_account`
// under `authorized`): the server's keysetVersion and keyset equal to the pending row's apply it
// (`apply_account_keyset`); equal to the account row's, or anything else, drop the pending row
// (another version is left to `adopt_server_keyset`). The lock is never held across the request;
// a fetch that fails keeps the row and is the error. For a sync round, which has its session.
[[nodiscard]] std::expected<SettledKeyset, ClientError> settle_pending_keyset(
    const ApiClient& client, std::string_view token, SharedVault& vault,
    std::stop_token cancel = {});
// The same under `authorized`.
[[nodiscard]] std::expected<SettledKeyset, AccountErrorKind> settle_pending_keyset(
    AccountService& service, SharedVault& vault);

// For a device whose account row kept an older keyset: when `password` does not open the row's
// keyset, fetches the server's account; when its keysetVersion is higher, checks its parameters
// (`check_kdf_params`, then `check_kdf_strength` against the client's minimum), derives with
// them outside the lock and opens the server's keyset for (account id, server version). Its
// public keys must be the row's, else Server("invalid_response") and nothing is adopted. Then the
// six columns are written in one transaction (and a pending row dropped) and the new unlock key
// is given for the caller to unlock with. A password that opens the row's keyset gives its
// unlock key and changes nothing; one that opens neither is WrongPassword. `password` is wiped.
[[nodiscard]] std::expected<vault::SecretBytes, AccountErrorKind> adopt_server_keyset(
    AccountService& service, SharedVault& vault, vault::SecretString password,
    const KeyDeriver& deriver = argon2_key_deriver());

}  // namespace vorlamen::sync
