#pragma once

// The identity this device presents when it joins an account, and the install that turns an
// accepted join into the local account: device.json, vault.sqlite, the cached server session and
// the remembered unlock key. Both run on the account service's run time, never on the UI thread.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random_bytes.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/account/recovery.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::joining {

// The "platform" of this device's record in login, creation and recovery bodies.
inline constexpr std::string_view device_platform = "linux";
// The device name when the host name is unusable.
inline constexpr std::string_view default_device_name = "Linux PC";

using sync::vault_path_taken;

// A joining device: its name, a random UUID version 4, and the Ed25519 key of its 32-byte seed.
// The seed is wiped when the identity is dropped.
struct DeviceIdentity {
    std::string name;
    vault::IdBytes id{};
    vault::SecretBytes secret;  // 32 bytes, the signing seed
    vault::SigningKey signing_key;
    vault::PublicKey public_key{};
};

// The name a device with the host name `host` is given: `host` without White_Space at either
// end, or `default_device_name` when there is none, it is not UTF-8 or it is blank.
[[nodiscard]] std::string device_name_for(const std::optional<std::string>& host);

// A new identity named after `platform::host_name()`: 16 random bytes made a UUID version 4
// (RFC 4122 variant), then 32 random bytes of seed. `Internal` when `random` fails, after the
// line "vorlamen: vault error: the system random number generator failed".
[[nodiscard]] std::expected<DeviceIdentity, sync::AccountErrorKind> new_device_identity(
    platform::RandomSource& random = platform::system_random());

// The device record the recovery calls send for `device`.
[[nodiscard]] sync::JoiningDevice joining_device(const DeviceIdentity& device);

// Installs the account that `joined` names on this device, which presented `device` to the
// server: creates the vault's folder ("vorlamen: could not create <folder>: <error>", Internal),
// checks the row's key-derivation bounds (Internal), opens the keyset with the unlock key
// (WrongPassword) and compares its public keys with the row's (Internal), reserves the vault
// file exclusively (a vault already there is Internal and neither it nor device.json is touched),
// saves the device secrets (DeviceKeys with the sealer's reason; the reserved file is removed),
// builds the store (Internal; the device secrets are removed again), then caches the session,
// forgets recovery.json (a failure is only logged) and confirms the master password. Vault
// errors other than WrongPassword are logged "vorlamen: vault error: <text>". Gives the open,
// unlocked store. Blocks.
[[nodiscard]] std::expected<vault::VaultStore, sync::AccountErrorKind> install_joined_account(
    sync::AccountService& service, sync::JoinedAccount joined, const DeviceIdentity& device);

}  // namespace vorlamen::account::joining
