#pragma once

// Sealing of the values a device keeps without the master password. Each value is sealed with
// HPKE (base mode, X25519 / HKDF-SHA256 / ChaCha20-Poly1305) to the public half of a device key,
// with the one-field transcript "vorlamen device secret v1" as info and empty associated data.
// The device key itself lives in a key store of the system; callers hold only its key text.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random_bytes.h"
#include "platform/secret_service.h"
#include "sync/account/account_error.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::sync {

inline constexpr std::string_view device_secret_label = "vorlamen device secret v1";
// A sealed value is the 32-byte encapsulated key, then the ciphertext with its 16-byte tag.
inline constexpr std::size_t device_sealed_overhead = 48;
// "secret-service:" and the key id's 32 hexadecimal digits.
inline constexpr std::string_view secret_service_key_prefix = "secret-service:";
inline constexpr std::size_t secret_service_key_text_bytes = 47;

class DeviceSealer {
  public:
    virtual ~DeviceSealer() = default;
    // A new device key; gives its key text, which names the key and holds nothing secret.
    [[nodiscard]] virtual std::expected<vault::Bytes, DeviceKeyError> create_key() = 0;
    // `plaintext` sealed to the key of `key_text`: 48 bytes longer than the plaintext.
    [[nodiscard]] virtual std::expected<vault::Bytes, DeviceKeyError> seal(
        vault::ByteView key_text, vault::ByteView plaintext) = 0;
    // The plaintext of `sealed`, or `Failed` for a damaged value, another key's value or a key
    // that is gone.
    [[nodiscard]] virtual std::expected<vault::SecretBytes, DeviceKeyError> open(
        vault::ByteView key_text, vault::ByteView sealed) = 0;
    // Deletes the key of `key_text` from the key store; quiet for a text that is not this
    // sealer's, a missing key or no key store.
    virtual void forget_key(vault::ByteView key_text) noexcept = 0;
};

// Device keys kept in the desktop's Secret Service: 32 random bytes under a random 16-byte key id
// (`Unavailable` when no service answers or its default collection is locked; it never prompts).
// The key text is "secret-service:" and the id in lower-case hex. Every copy of a key is wiped
// before a call returns. `service` and `random` outlive the sealer. Keys are made in `scope`, the
// data folder whose files name them, so that `retire_unused_device_keys` can find them.
class SecretServiceSealer final : public DeviceSealer {
  public:
    explicit SecretServiceSealer(platform::SecretService& service,
                                 platform::RandomSource& random = platform::system_random())
        : service_(service), random_(random) {}
    SecretServiceSealer(platform::SecretService& service, std::string scope,
                        platform::RandomSource& random = platform::system_random())
        : service_(service), random_(random), scope_(std::move(scope)) {}

    std::expected<vault::Bytes, DeviceKeyError> create_key() override;
    std::expected<vault::Bytes, DeviceKeyError> seal(vault::ByteView key_text,
                                                     vault::ByteView plaintext) override;
    std::expected<vault::SecretBytes, DeviceKeyError> open(vault::ByteView key_text,
                                                           vault::ByteView sealed) override;
    void forget_key(vault::ByteView key_text) noexcept override;

  private:
    // The 32-byte key of `key_text`, or `Failed` (`Unavailable` without a service).
    std::expected<vault::SecretBytes, DeviceKeyError> device_key(vault::ByteView key_text);

    platform::SecretService& service_;
    platform::RandomSource& random_;
    std::string scope_;
};

// The scope of the keys whose files live in `data_dir`: its absolute path, lexically normal.
[[nodiscard]] std::string device_key_scope(const std::filesystem::path& data_dir);

// The key text of a Secret Service key of `key_id`.
[[nodiscard]] vault::Bytes secret_service_key_text(std::string_view key_id);

// Retires the keys of `scope` in `service` that no text `in_use` gives names and that no sealer
// of this process made (the file that names such a key may still be on its way). `in_use` is
// asked after the keys are listed, so a file written meanwhile still counts; when it gives
// nothing (a file that could not be read) or the listing fails, nothing is retired. Gives the
// number of keys retired.
std::size_t retire_unused_device_keys(
    platform::SecretService& service, std::string_view scope,
    const std::function<std::optional<std::vector<vault::Bytes>>()>& in_use);

}  // namespace vorlamen::sync
