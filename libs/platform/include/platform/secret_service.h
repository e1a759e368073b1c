#pragma once

// Keys kept in the desktop's Secret Service (org.freedesktop.secrets), in its default collection:
// each one a 32-byte binary secret found by its application and key id. Nothing is ever kept
// elsewhere: no file, environment variable or fallback store. No call ever prompts the user; a
// locked collection is reported as unavailable.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::platform {

inline constexpr std::size_t secret_service_key_bytes = 32;
// A key id is 32 lower-case hexadecimal digits.
inline constexpr std::size_t secret_service_key_id_chars = 32;

// The attribute every key of this application carries ("application"), and its schema name.
inline constexpr std::string_view secret_service_application = "com.dunmorvel.vorlamen";
inline constexpr std::string_view secret_service_schema = "com.dunmorvel.vorlamen.DeviceKey";
// The attribute that names the data folder a key serves.
inline constexpr std::string_view secret_service_scope_attribute = "folder";

enum class SecretServiceError : std::uint8_t {
    // No session bus, nothing owns or can start the service, or its default collection is
    // missing or locked.
    Unavailable = 0,
    // No key of that id, or one that is not 32 bytes.
    NotFound = 1,
    // The service refused or failed the call, or the id is not 32 lower-case hex digits.
    Failed = 2,
};

class SecretService {
  public:
    virtual ~SecretService() = default;

    // Stores `key` as the item of `key_id`, replacing one of the same id. A non-empty `scope`
    // (the data folder the key serves) is kept with it, so that `scoped_key_ids` finds it.
    [[nodiscard]] virtual std::expected<void, SecretServiceError> store(
        std::string_view key_id, std::span<const std::uint8_t, secret_service_key_bytes> key,
        std::string_view scope) = 0;
    // Copies the key of `key_id` into `out`; on failure `out` is zeroed. A stored secret of any
    // other length is `NotFound`, and the service's copy of it is wiped.
    [[nodiscard]] virtual std::expected<void, SecretServiceError> lookup(
        std::string_view key_id, std::span<std::uint8_t, secret_service_key_bytes> out) = 0;
    // Deletes the item of `key_id`; a missing item is success.
    [[nodiscard]] virtual std::expected<void, SecretServiceError> clear(
        std::string_view key_id) = 0;
    // The ids of every key of ours stored with `scope` (none for an empty scope), locked ones
    // included; no secret is read.
    [[nodiscard]] virtual std::expected<std::vector<std::string>, SecretServiceError>
    scoped_key_ids(std::string_view scope) = 0;
};

// True for 32 lower-case hexadecimal digits.
[[nodiscard]] bool is_secret_service_key_id(std::string_view key_id) noexcept;

// Whether `service` answers at all: a lookup of a key nobody stores finds nothing rather than
// no service (a locked default collection counts as none). Blocks as the lookup does.
[[nodiscard]] bool secret_service_answers(SecretService& service);

// The session bus's Secret Service through libsecret; one instance for the process, safe to call
// from any thread (calls are serialised). Every call blocks on D-Bus.
[[nodiscard]] SecretService& desktop_secret_service() noexcept;

}  // namespace vorlamen::platform
