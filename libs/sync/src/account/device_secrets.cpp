/*
 * Keeps the account's Secret Key, the device key and an optional recovery code in one small JSON
 * file, each sealed under a key that the sealer creates anew for every save. Saving seals
 * everything in memory, replaces the file and only then forgets the key of the previous record.
 * Opening reads the file again each time, picks one sealed text and has the sealer open it with
 * the key stored beside it. The store caches nothing between calls, so the file is the state its
 * methods share.
 */
#include "sync/account/device_secrets.h"

#include <nlohmann/json.hpp>

#include "local_files.h"
#include "platform/files.h"
#include "platform/log.h"
#include "sync/client/record_reader.h"
#include "vault/base/encoding.h"
#include "vault/crypto/code_text.h"

namespace vorlamen::sync {
namespace {

using detail::field;
using detail::FieldSpec;
using detail::RecordSpec;

// These names must agree with the ones write_stored puts into the JSON, or a saved record could
// not be read back.
constexpr FieldSpec stored_fields[] = {
    field<&Stored::key>("key", detail::required),
    field<&Stored::sealedSecretKey>("sealedSecretKey", detail::required),
    field<&Stored::sealedDeviceKey>("sealedDeviceKey", detail::required),
    field<&Stored::sealedRecoveryCode>("sealedRecoveryCode", detail::optional),
};
const RecordSpec stored_spec{"struct Stored", stored_fields};

}  // namespace

std::optional<Stored> read_stored(std::string_view text) {
    auto read = detail::read_record<Stored>(text, stored_spec);
    if (!read) {
        return std::nullopt;
    }
    return std::move(*read);
}

std::string write_stored(const Stored& stored) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["key"] = stored.key;
    json["sealedSecretKey"] = stored.sealedSecretKey;
    json["sealedDeviceKey"] = stored.sealedDeviceKey;
    // A missing recovery code is written as an explicit null, so the file has the same four names
    // either way. Both arms are spelled as ordered_json because the conditional needs one common
    // type.
    json["sealedRecoveryCode"] = stored.sealedRecoveryCode
                                     ? nlohmann::ordered_json(*stored.sealedRecoveryCode)
                                     : nlohmann::ordered_json(nullptr);
    return json.dump();
}

std::optional<Stored> DeviceSecretsStore::read_device_secrets() const {
    const auto text = detail::read_small_file(path_);
    if (!text) {
        return std::nullopt;
    }
    return read_stored(*text);
}

std::expected<void, DeviceKeyError> DeviceSecretsStore::save_device_secrets(
    std::span<const std::uint8_t, account_key_bytes> account_key,
    std::span<const std::uint8_t, device_seed_bytes> device_seed,
    std::optional<std::span<const std::uint8_t, recovery_code_bytes>> recovery_code) const {
    // Read before the file is replaced, since the old key's text is needed at the end and the
    // write below overwrites it.
    const std::optional<Stored> old = read_device_secrets();

    auto key_text = sealer_->create_key();
    if (!key_text) {
        return std::unexpected(key_text.error());
    }
    // Every failure after this point must call it, or a key that no file refers to would stay with
    // the sealer.
    const auto discard_new = [&] { sealer_->forget_key(*key_text); };

    Stored stored;
    stored.key = vault::encode_base64(*key_text);
    auto sealed_key = sealer_->seal(*key_text, account_key);
    if (!sealed_key) {
        discard_new();
        return std::unexpected(sealed_key.error());
    }
    stored.sealedSecretKey = vault::encode_base64(*sealed_key);
    auto sealed_seed = sealer_->seal(*key_text, device_seed);
    if (!sealed_seed) {
        discard_new();
        return std::unexpected(sealed_seed.error());
    }
    stored.sealedDeviceKey = vault::encode_base64(*sealed_seed);
    if (recovery_code) {
        // The recovery code is sealed as its formatted text with the prefix, not as raw bytes, so
        // open_device_secret yields text for it and raw bytes for the other two.
        const vault::SecretString code =
            vault::format_secret_key(*recovery_code, vault::recovery_code_prefix);
        auto sealed_code = sealer_->seal(*key_text, code.bytes());
        if (!sealed_code) {
            discard_new();
            return std::unexpected(sealed_code.error());
        }
        stored.sealedRecoveryCode = vault::encode_base64(*sealed_code);
    }

    if (auto written = platform::write_file_replacing(path_, write_stored(stored)); !written) {
        platform::log_failure("could not save the device secrets", written.error().message());
        discard_new();
        return std::unexpected(DeviceKeyError::Failed);
    }
    // Only a written file makes the old key superfluous: a failed write returns earlier and leaves
    // that key alone. An old key text that does not decode is skipped, and the save still
    // succeeds.
    if (old) {
        if (auto old_key = vault::decode_base64(old->key)) {
            sealer_->forget_key(*old_key);
        }
    }
    return {};
}

std::expected<vault::SecretBytes, DeviceKeyError> DeviceSecretsStore::open_device_secret(
    DeviceSecret which) const {
    const std::optional<Stored> stored = read_device_secrets();
    if (!stored) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    // Stays null when the recovery code is asked for and the record has none; that ends in Failed,
    // just like a missing file.
    const std::string* text = nullptr;
    switch (which) {
        case DeviceSecret::SecretKey:
            text = &stored->sealedSecretKey;
            break;
        case DeviceSecret::DeviceKey:
            text = &stored->sealedDeviceKey;
            break;
        case DeviceSecret::RecoveryCode:
            if (stored->sealedRecoveryCode) {
                text = &*stored->sealedRecoveryCode;
            }
            break;
    }
    if (text == nullptr) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    auto key_text = vault::decode_base64(stored->key);
    auto sealed = vault::decode_base64(*text);
    if (!key_text || !sealed) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    return sealer_->open(*key_text, *sealed);
}

void DeviceSecretsStore::remove_device_secrets() const {
    // The key goes first because its text is found only in the file; with the file deleted there
    // would be nothing left to tell the sealer which key to forget.
    if (const std::optional<Stored> stored = read_device_secrets()) {
        if (auto key_text = vault::decode_base64(stored->key)) {
            sealer_->forget_key(*key_text);
        }
    }
    if (auto removed = detail::remove_if_present(path_); !removed) {
        platform::log_failure("could not remove the device secrets", removed.error().message());
    }
}

std::string device_keys_error_text(const TextLookup& texts) {
    return texts.translate(device_keys_error_key);
}

}  // namespace vorlamen::sync
