/*
 * Seals device secrets with a private key that is kept in the secret service under a random id.
 * What callers hold is a key text, a fixed prefix followed by that id; seal() and open() turn it
 * back into the id, look the key up and use it for HPKE, the first through its public half. Keys
 * that nothing names any more are swept by retire_unused_device_keys(), which spares those made by
 * this process by means of a shared set of ids.
 */
#include "sync/account/device_sealer.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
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
    // The exact length is checked first, then the prefix, then the id itself, so a text that is
    // not ours yields nothing instead of a made-up id.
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

// The ids of the keys this process made; guarded by `made_mutex`.
std::mutex made_mutex;
std::set<std::string>& made_here() {
    static std::set<std::string> ids;
    return ids;
}

// Bound into the HPKE context: sealing and opening must use the same label, and a changed label
// would make stored secrets impossible to open.
const vault::Transcript& info() {
    static const vault::Transcript transcript(device_secret_label);
    return transcript;
}

}  // namespace

std::expected<vault::Bytes, DeviceKeyError> SecretServiceSealer::create_key() {
    // These random bytes serve as the X25519 private key; the id is 16 more, written as 32 hex
    // digits.
    vault::SecretBytes key(platform::secret_service_key_bytes);
    std::uint8_t id_bytes[16];
    if (!platform::random_bytes(key.span(), random_) ||
        !platform::random_bytes(id_bytes, random_)) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    const std::string id = vault::encode_hex(id_bytes);
    {
        // Noted before it exists, so that no sweep running meanwhile can take it.
        const std::lock_guard lock(made_mutex);
        made_here().insert(id);
    }
    if (auto stored =
            service_.store(id,
                           std::span<const std::uint8_t, platform::secret_service_key_bytes>(
                               key.data(), platform::secret_service_key_bytes),
                           scope_);
        !stored) {
        return std::unexpected(from_service(stored.error()));
    }
    return secret_service_key_text(id);
}

std::expected<vault::SecretBytes, DeviceKeyError> SecretServiceSealer::device_key(
    vault::ByteView key_text) {
    const auto id = key_id_of(key_text);
    if (!id) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    vault::SecretBytes key(platform::secret_service_key_bytes);
    // Looked up anew for each call and written straight into memory that is wiped on release, so
    // the sealer keeps no copy between calls.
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
    // Sealing needs only the public half. It is derived from the stored key, whose buffer must
    // hold at least vault::key_bytes.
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
    // A wrong key, a changed blob and another label all fail here and look alike to the caller.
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

namespace vorlamen::sync {

std::string device_key_scope(const std::filesystem::path& data_dir) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(data_dir, error);
    if (error) {
        absolute = data_dir;
    }
    // lexically_normal() works on the text alone: /a/./b/../c/ becomes /a/c/, and the loop then
    // gives /a/c. Links are not resolved, and the root stays as it is.
    std::string scope = absolute.lexically_normal().string();
    // "/a/b/" and "/a/b" are one folder.
    while (scope.size() > 1 && scope.back() == '/') {
        scope.pop_back();
    }
    return scope;
}

vault::Bytes secret_service_key_text(std::string_view key_id) {
    const std::string text = std::string(secret_service_key_prefix) + std::string(key_id);
    return vault::Bytes(text.begin(), text.end());
}

std::size_t retire_unused_device_keys(
    platform::SecretService& service, std::string_view scope,
    const std::function<std::optional<std::vector<vault::Bytes>>()>& in_use) {
    // Listed before in_use() is asked, so a key that becomes named in between is kept rather than
    // cleared.
    auto listed = service.scoped_key_ids(scope);
    if (!listed || listed->empty()) {
        return 0;
    }
    const std::optional<std::vector<vault::Bytes>> named = in_use();
    // Not knowing the names is different from having none: nothing is cleared then.
    if (!named) {
        return 0;
    }
    std::set<std::string> kept;
    for (const vault::Bytes& text : *named) {
        if (auto id = key_id_of(text)) {
            kept.insert(std::move(*id));
        }
    }
    std::size_t retired = 0;
    for (const std::string& id : *listed) {
        bool made = false;
        {
            const std::lock_guard lock(made_mutex);
            made = made_here().contains(id);
        }
        // With a, b and c listed, b named and c made here, only a is cleared and the result is 1.
        // A key that could not be cleared is not counted.
        if (!made && !kept.contains(id) && service.clear(id)) {
            ++retired;
        }
    }
    return retired;
}

}  // namespace vorlamen::sync
