/*
 * Creates the identity a device joins with and turns an accepted join into a local account. The
 * identity's public half goes out through `joining_device`; its seed comes back into play in
 * `install_joined_account`, which stores it with the account's secrets. The install checks its
 * input before it writes a file, then reserves the vault file, saves the device secrets and builds
 * the store, in that order, and undoes the earlier steps when a later one fails. The session and
 * the unlock key are handed to the service once the store exists.
 */
#include "account/joining/install.h"

#include <array>
#include <filesystem>
#include <span>
#include <system_error>

#include "account/joining/pending_recovery.h"
#include "platform/host_name.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "vault/base/unicode.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/password_hash.h"

namespace vorlamen::account::joining {

std::string device_name_for(const std::optional<std::string>& host) {
    // The encoding is tested before the trim, which works on code points. A host name of " box "
    // gives "box".
    if (!host || !platform::is_utf8(*host)) {
        return std::string(default_device_name);
    }
    const std::string_view trimmed = vault::trim(*host);
    if (trimmed.empty()) {
        return std::string(default_device_name);
    }
    return std::string(trimmed);
}

std::expected<DeviceIdentity, sync::AccountErrorKind> new_device_identity(
    platform::RandomSource& random) {
    // Both draws from the generator, the id and the seed, report failure through this one helper,
    // so callers see the same error for either.
    const auto random_failed = [] {
        return std::unexpected(
            sync::vault_error_kind(vault::VaultError(vault::VaultErrorKind::Random)));
    };
    vault::IdBytes id{};
    if (!platform::random_bytes(id, random)) {
        return random_failed();
    }
    // RFC 4122: version 4 in the high nibble of byte 6, variant 10 in the top bits of byte 8.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    std::string name = device_name_for(platform::host_name());
    vault::SecretBytes secret(vault::signing_seed_bytes);
    if (!platform::random_bytes(secret.span(), random)) {
        return random_failed();
    }
    auto signing_key =
        vault::SigningKey::from_seed(std::span<const std::uint8_t, vault::signing_seed_bytes>(
            secret.data(), vault::signing_seed_bytes));
    // Read before the return below, which moves the signing key away.
    const vault::PublicKey public_key = signing_key.public_key();
    return DeviceIdentity{std::move(name), id, std::move(secret), std::move(signing_key),
                          public_key};
}

// Carries the public key but neither the seed nor the signing key, which stay on this device.
sync::JoiningDevice joining_device(const DeviceIdentity& device) {
    return sync::JoiningDevice{device.id, device.name, std::string(device_platform),
                               device.public_key};
}

namespace {

sync::AccountErrorKind internal() {
    return sync::AccountErrorKind(sync::AccountErrorKind::Internal{});
}

}  // namespace

std::expected<vault::VaultStore, sync::AccountErrorKind> install_joined_account(
    sync::AccountService& service, sync::JoinedAccount joined, const DeviceIdentity& device) {
    const std::filesystem::path& vault_path = service.vault_path();
    const std::filesystem::path folder = vault_path.parent_path();
    // `create_directories` also returns false when the folder is already there, so false counts as
    // a failure only together with an error code.
    if (std::error_code error; !std::filesystem::create_directories(folder, error) && error) {
        platform::log_failure("could not create " + folder.string(), error.message());
        return std::unexpected(internal());
    }
    // The fixed-size spans built below from bare pointers do not check lengths, so a short buffer
    // would be read past its end. The recovery secret is optional, but when present it must have
    // the exact size too.
    if (joined.unlock_key.size() != vault::key_bytes ||
        joined.secret_key.size() != sync::account_key_bytes ||
        device.secret.size() != sync::device_seed_bytes ||
        (joined.recovery_secret && joined.recovery_secret->size() != sync::recovery_code_bytes)) {
        return std::unexpected(internal());
    }
    const vault::AccountRow& row = joined.account_row;
    // The parameters come with the joined row, so they are checked before anything is stored from
    // it.
    if (auto bounds = vault::check_kdf_params(row.kdf); !bounds) {
        return std::unexpected(sync::vault_error_kind(bounds.error()));
    }
    const vault::KeyView unlock_key(joined.unlock_key.data(), vault::key_bytes);
    // The keyset is opened with the row's account id and keyset version as well as the key, and
    // the result is needed later to build the store.
    auto keyset = vault::open_keyset(row.keyset, unlock_key, row.id, row.keyset_version);
    if (!keyset) {
        return std::unexpected(sync::vault_error_kind(keyset.error()));
    }
    // Opening the keyset does not show that the row's public keys belong to it. The encryption key
    // is derived again from the secret and the signing key is asked for its own, and a difference
    // in either refuses the row before anything is reserved.
    if (vault::x25519_public_key(vault::KeyView(keyset->encryption_secret.data(),
                                                vault::key_bytes)) != row.encryption_public_key ||
        keyset->signing_key.public_key() != row.signing_public_key) {
        return std::unexpected(
            sync::vault_error_kind(vault::VaultError(vault::VaultErrorKind::Corrupted)));
    }
    // Reserved before device.json is written: a vault already there keeps its own secrets.
    if (auto reserved = vault::create_vault_file(vault_path); !reserved) {
        return std::unexpected(sync::vault_error_kind(reserved.error()));
    }
    // Stays empty when the join brought no recovery secret. Otherwise it only views the bytes in
    // `joined`, which lives until the function returns.
    std::optional<std::span<const std::uint8_t, sync::recovery_code_bytes>> recovery;
    if (joined.recovery_secret) {
        recovery.emplace(joined.recovery_secret->data(), sync::recovery_code_bytes);
    }
    if (auto saved = service.device_secrets().save_device_secrets(
            std::span<const std::uint8_t, sync::account_key_bytes>(joined.secret_key.data(),
                                                                   sync::account_key_bytes),
            std::span<const std::uint8_t, sync::device_seed_bytes>(device.secret.data(),
                                                                   sync::device_seed_bytes),
            recovery);
        !saved) {
        // Only the reserved file goes; the error given is not reported.
        (void)vault::finish_create(
            std::unexpected(vault::VaultError(vault::VaultErrorKind::Corrupted)), vault_path);
        // The reason from saving the secrets is passed on inside the error, not reduced to
        // `Internal` as most failures here are.
        return std::unexpected(
            sync::AccountErrorKind(sync::AccountErrorKind::DeviceKeys{saved.error()}));
    }
    auto store = vault::finish_create(
        vault::VaultStore::create(vault_path, row, std::move(*keyset)), vault_path);
    if (!store) {
        // The secrets were saved by this call for a vault that now does not exist. The reservation
        // had shown that no vault was there before, so this takes nothing from an installed
        // account.
        service.device_secrets().remove_device_secrets();
        return std::unexpected(sync::vault_error_kind(store.error()));
    }
    // From here on no step makes the install fail. Doing this earlier would leave a cached session
    // without an account when the store could not be built.
    service.store_session(std::move(joined.session));
    forget_pending_recovery(vault_path);
    // Moving the session out of `joined` leaves the unlock key, a separate member, intact for this
    // call.
    service.confirm_master_password(std::span<const std::uint8_t, sync::unlock_key_bytes>(
        joined.unlock_key.data(), sync::unlock_key_bytes));
    return std::move(*store);
}

}  // namespace vorlamen::account::joining
