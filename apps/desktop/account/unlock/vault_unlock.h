#pragma once

// Opening the locked vault: with the master password, or by quick unlock with the unlock key the
// quick-unlock protector keeps. The blocking steps run on the account service's blocking pool;
// the asynchronous calls hand their results to the main thread through the account hooks.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "sync/account/account_service.h"
#include "sync/account/quick_unlock.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen {

// Why a quick unlock did not open the vault: the protector's own code, or
// `quick_unlock_not_possible` for every other cause. Code 0 means the person turned the
// verification down and the way stays offered.
struct QuickUnlockFailure {
    std::uint8_t code = 2;
    friend bool operator==(const QuickUnlockFailure&, const QuickUnlockFailure&) = default;
};
inline constexpr std::uint8_t quick_unlock_not_possible = 2;

using PasswordUnlockResult = std::expected<vault::VaultStore, sync::AccountErrorKind>;
using QuickUnlockResult = std::expected<vault::VaultStore, QuickUnlockFailure>;

// The current time in Unix seconds as the quick-unlock record stores it: 0 before 1970.
[[nodiscard]] std::uint64_t unix_seconds(const platform::Clock& clock) noexcept;

// Whether the quick-unlock record may open the vault at `now` (Unix seconds): the protector has
// an enrolment, the record reads, its `enrolled` is the enrolment's base64 byte for byte, and
// `passwordConfirmedAt` is neither 0 nor later than `now` and lies strictly less than the
// store's period before it. Never fails.
[[nodiscard]] bool quick_unlock_allowed(const sync::QuickUnlockStore& store, std::uint64_t now);

// Makes the record useless until the next master-password unlock: writes it back with
// `passwordConfirmedAt` 0, or removes it when that write fails. A record that does not read is
// left alone.
void expire_quick_unlock(const sync::QuickUnlockStore& store);

// Lists the trashed items, the live items and the site icons of the unlocked `store` once, so
// that its caches hold them. All three run; the first failure is logged as "vorlamen: could not
// read the vault ahead: <error>".
void read_vault_ahead(vault::VaultStore& store);

// Opens vault.sqlite, unseals the Secret Key from device.json, derives the account keys from
// `password`, unlocks the store, confirms the master password with the account service and reads
// the vault ahead. Fails with `DeviceKeys` (the store's kind; `Failed` for a key that is not 16
// bytes) before any derivation, `WrongPassword` (nothing logged, nothing remembered or written)
// or `Internal` after the line "vorlamen: vault error: <error>"; on failure the store is closed
// and nothing is written. The password, the Secret Key and the derived keys are wiped on every
// path. Blocks for the derivation: run it on the blocking pool.
[[nodiscard]] PasswordUnlockResult open_vault_with_password(sync::AccountService& service,
                                                            vault::SecretString password);

// The quick unlock itself: checks `quick_unlock_allowed` at `clock`'s time, decodes the record,
// asks the protector to open the unlock key showing `prompt`, opens vault.sqlite (a failure is
// logged as "vorlamen: could not open the vault: <error>"), unlocks it, remembers the key and
// reads the vault ahead. A key that does not unlock expires the record. The protector's refusal
// gives its code; every other failure gives `quick_unlock_not_possible`. Blocks: run it on the
// blocking pool.
[[nodiscard]] QuickUnlockResult unlock_with_hello(sync::AccountService& service,
                                                  const std::string& prompt,
                                                  const platform::Clock& clock);

// `open_vault_with_password` on the blocking pool; `deliver` gets its result through the account
// hooks' executor, always once, also when the pool drops the work unrun or it throws
// (`Internal`). The password moves in and is wiped even when the work never runs.
void unlock_with_password(const sync::Accounts& accounts, vault::SecretString password,
                          std::move_only_function<void(PasswordUnlockResult)> deliver);

// `unlock_with_hello` on the blocking pool, delivered the same way (a throw or unrun work gives
// `quick_unlock_not_possible`).
void quick_unlock(const sync::Accounts& accounts, std::string prompt, const platform::Clock& clock,
                  std::move_only_function<void(QuickUnlockResult)> deliver);

}  // namespace vorlamen
