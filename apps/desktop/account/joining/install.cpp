#include "account/joining/install.h"

#include <array>
#include <span>

#include "platform/host_name.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "vault/base/unicode.h"
#include "vault/base/vault_error.h"

namespace vorlamen::account::joining {

std::string device_name_for(const std::optional<std::string>& host) {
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
    const vault::PublicKey public_key = signing_key.public_key();
    return DeviceIdentity{std::move(name), id, std::move(secret), std::move(signing_key),
                          public_key};
}

sync::JoiningDevice joining_device(const DeviceIdentity& device) {
    return sync::JoiningDevice{device.id, device.name, std::string(device_platform),
                               device.public_key};
}

}  // namespace vorlamen::account::joining
