#pragma once

// device.json: the secrets a device keeps without the master password (the account key, the
// device's signing seed and, when given, the recovery code), each sealed by a `DeviceSealer`
// under one device key per file. Compact JSON, standard base64 with "=" padding:
// {"key":"…","sealedSecretKey":"…","sealedDeviceKey":"…","sealedRecoveryCode":null}.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sync/account/account_error.h"
#include "sync/account/device_sealer.h"
#include "vault/base/secret.h"

namespace vorlamen::sync {

inline constexpr std::string_view device_secrets_file_name = "device.json";
inline constexpr std::size_t account_key_bytes = 16;
inline constexpr std::size_t device_seed_bytes = 32;
inline constexpr std::size_t recovery_code_bytes = 16;

// The record of device.json, its texts still in base64.
struct Stored {
    std::string key;
    std::string sealedSecretKey;
    std::string sealedDeviceKey;
    std::optional<std::string> sealedRecoveryCode;
    friend bool operator==(const Stored&, const Stored&) = default;
};

// The record that is the whole of `text`: an object (keys in any order, unknown keys skipped,
// none twice, the first three required texts, the last a text, null or absent) or an array of
// the four values in order; only white space after it. Nothing for anything else.
[[nodiscard]] std::optional<Stored> read_stored(std::string_view text);
// The compact form, members in field order.
[[nodiscard]] std::string write_stored(const Stored& stored);

// The value of device.json to open.
enum class DeviceSecret : std::uint8_t {
    SecretKey,     // the 16-byte account key
    DeviceKey,     // the 32-byte signing seed
    RecoveryCode,  // the UTF-8 text of the recovery code ("R1-…", 33 characters)
};

// The store of one device.json; keeps nothing between calls and takes no lock.
class DeviceSecretsStore {
  public:
    DeviceSecretsStore(std::filesystem::path path, std::shared_ptr<DeviceSealer> sealer)
        : path_(std::move(path)), sealer_(std::move(sealer)) {}

    const std::filesystem::path& path() const noexcept { return path_; }
    DeviceSealer& sealer() const noexcept { return *sealer_; }

    // Replaces device.json as a whole under a new device key. The sealer's error when the key
    // cannot be made or a value sealed; `Failed` when the file cannot be written (logged as
    // "vorlamen: could not save the device secrets: <error>"). On failure the new key is
    // forgotten and the old file is untouched; on success the old file's key is forgotten.
    [[nodiscard]] std::expected<void, DeviceKeyError> save_device_secrets(
        std::span<const std::uint8_t, account_key_bytes> account_key,
        std::span<const std::uint8_t, device_seed_bytes> device_seed,
        std::optional<std::span<const std::uint8_t, recovery_code_bytes>> recovery_code) const;

    // The record of device.json; nothing when it is missing, unreadable or invalid (quietly).
    [[nodiscard]] std::optional<Stored> read_device_secrets() const;

    // The plaintext of one value: `Failed` without a record, without that value or for bad
    // base64; else what the sealer's `open` gives.
    [[nodiscard]] std::expected<vault::SecretBytes, DeviceKeyError> open_device_secret(
        DeviceSecret which) const;

    // Forgets the file's device key, then deletes the file; a missing file is no failure, any
    // other is logged "vorlamen: could not remove the device secrets: <error>".
    void remove_device_secrets() const;

  private:
    std::filesystem::path path_;
    std::shared_ptr<DeviceSealer> sealer_;
};

// The text lookup of the user interface: the text of a translation key in the current language.
class TextLookup {
  public:
    virtual ~TextLookup() = default;
    [[nodiscard]] virtual std::string translate(std::string_view key) const = 0;
};

// The translation key of the device-key failure text.
inline constexpr std::string_view device_keys_error_key = "errors.deviceKeysWindows";

// The message shown for `DeviceKeys` errors, looked up under "errors.deviceKeysWindows".
[[nodiscard]] std::string device_keys_error_text(const TextLookup& texts);

}  // namespace vorlamen::sync
