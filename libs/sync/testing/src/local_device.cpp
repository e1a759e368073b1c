/*
 * Builds a device for tests out of a finished sign-in: a sealer, a vault file, saved device
 * secrets and an account service on top, with the files in the directory owned by the returned
 * LocalDevice. The vault is handed to the hooks and device.json is written before the service is
 * created. Null comes back when the vault or the service cannot be made.
 */
#include "sync/testing/local_device.h"

#include <gtest/gtest.h>

#include "vault/store/vault_store.h"

namespace vorlamen::sync::testing {

std::unique_ptr<LocalDevice> make_local_device(const ApiClient& api, const SignedIn& signed_in,
                                               const vault::SecretBytes& secret_key,
                                               const Device& device,
                                               std::shared_ptr<DeviceSealer> sealer) {
    auto local = std::make_unique<LocalDevice>();
    if (!sealer) {
        auto memory = std::make_shared<MemorySealer>();
        // The raw pointer does not own the sealer. It is taken before the move empties memory.
        local->memory_sealer = memory.get();
        sealer = std::move(memory);
    }
    local->sealer = sealer;

    const auto path = local->dir / "vault.sqlite";
    EXPECT_TRUE(vault::create_vault_file(path));
    auto store = vault::finish_create(
        vault::VaultStore::create(path, account_row_from_server(signed_in.account, device.id),
                                  signed_in.keyset),
        path);
    EXPECT_TRUE(store) << store.error().debug();
    // EXPECT_TRUE records a failure and goes on, so this check keeps the empty store from being
    // dereferenced.
    if (!store) {
        return nullptr;
    }
    local->vault = std::make_shared<SharedVault>(std::move(*store));
    local->hooks->give_open_vault(local->vault);

    const DeviceSecretsStore secrets(local->dir / "device.json", sealer);
    EXPECT_EQ(secret_key.size(), account_key_bytes);
    auto saved = secrets.save_device_secrets(
        std::span<const std::uint8_t, account_key_bytes>(secret_key.data(), account_key_bytes),
        device.key.seed(), std::nullopt);
    EXPECT_TRUE(saved) << AccountErrorKind(saved.error()).debug();

    AccountServiceParts parts{api, local->dir.path(), sealer,
                              std::make_shared<UnsupportedProtector>()};
    parts.hooks = local->hooks;
    // The weak-parameter floor, so that a changed password still signs in and tests stay quick.
    parts.new_password_cost = NewPasswordCost{19456, 2, 1};
    // The service gets the address of a member, which stays valid when the unique_ptr is moved,
    // but not after the LocalDevice is destroyed.
    parts.monotonic = &local->clock;
    auto made = AccountService::create(std::move(parts));
    EXPECT_TRUE(made) << made.error().message();
    if (!made) {
        return nullptr;
    }
    local->accounts = std::move(*made);
    return local;
}

}  // namespace vorlamen::sync::testing
