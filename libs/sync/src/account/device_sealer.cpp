#include "sync/account/device_sealer.h"

#include <optional>
#include <string>

#include "vault/base/encoding.h"
#include "vault/base/transcript.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::sync {
namespace {

DeviceKeyError from_service(platform::SecretServiceError error) {
    return error == platform::SecretServiceError::Unavailable ? DeviceKeyError::Unavailable
                                                              : DeviceKeyError::Failed;
}

// The key id inside a key text of ours, or nothing.
std::optional<std::string> key_id_of(vault::ByteView key_text) {
    if (key_text.size() != secret_service_key_text_bytes) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(key_text.data()), key_text.size());
    if (!text.starts_with(secret_service_key_prefix)) {
        return std::nullopt;
    }
    std::string id(text.substr(secret_service_key_prefix.size()));
    if (!platform::is_secret_service_key_id(id)) {
        return std::nullopt;
    }
    return id;
}

const vault::Transcript& info() {
    static const vault::Transcript transcript(device_secret_label);
    return transcript;
}

}  // namespace

std::expected<vault::Bytes, DeviceKeyError> SecretServiceSealer::create_key() {
    vault::SecretBytes key(platform::secret_service_key_bytes);
    std::uint8_t id_bytes[16];
    if (!platform::random_bytes(key.span(), random_) ||
        !platform::random_bytes(id_bytes, random_)) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    const std::string id = vault::encode_hex(id_bytes);
    if (auto stored =
            service_.store(id, std::span<const std::uint8_t, platform::secret_service_key_bytes>(
                                   key.data(), platform::secret_service_key_bytes));
        !stored) {
        return std::unexpected(from_service(stored.error()));
    }
    const std::string text = std::string(secret_service_key_prefix) + id;
    return vault::Bytes(text.begin(), text.end());
}

std::expected<vault::SecretBytes, DeviceKeyError> SecretServiceSealer::device_key(
    vault::ByteView key_text) {
    const auto id = key_id_of(key_text);
    if (!id) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    vault::SecretBytes key(platform::secret_service_key_bytes);
    if (auto found =
            service_.lookup(*id, std::span<std::uint8_t, platform::secret_service_key_bytes>(
                                     key.data(), platform::secret_service_key_bytes));
        !found) {
        return std::unexpected(from_service(found.error()));
    }
    return key;
}

std::expected<vault::Bytes, DeviceKeyError> SecretServiceSealer::seal(vault::ByteView key_text,
                                                                      vault::ByteView plaintext) {
    auto key = device_key(key_text);
    if (!key) {
        return std::unexpected(key.error());
    }
    const vault::PublicKey public_key =
        vault::x25519_public_key(vault::KeyView(key->data(), vault::key_bytes));
    auto sealed = vault::hpke_seal(public_key, info(), plaintext, random_);
    if (!sealed) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    return sealed->to_blob();
}

std::expected<vault::SecretBytes, DeviceKeyError> SecretServiceSealer::open(
    vault::ByteView key_text, vault::ByteView sealed) {
    auto key = device_key(key_text);
    if (!key) {
        return std::unexpected(key.error());
    }
    if (sealed.size() < device_sealed_overhead) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    auto split = vault::split_wrapped_key(sealed);
    if (!split) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    auto plaintext =
        vault::hpke_open(vault::KeyView(key->data(), vault::key_bytes), info(), *split);
    if (!plaintext) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    return std::move(*plaintext);
}

void SecretServiceSealer::forget_key(vault::ByteView key_text) noexcept {
    if (const auto id = key_id_of(key_text)) {
        (void)service_.clear(*id);
    }
}

}  // namespace vorlamen::sync
