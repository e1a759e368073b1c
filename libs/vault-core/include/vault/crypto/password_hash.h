#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

inline constexpr std::size_t kdf_salt_bytes = 16;
inline constexpr std::size_t password_hash_bytes = 32;
inline constexpr std::uint32_t min_kdf_parallelism = 1;
inline constexpr std::uint32_t max_kdf_parallelism = 64;
inline constexpr std::uint32_t min_kdf_iterations = 1;
inline constexpr std::uint32_t max_kdf_iterations = 64;
// Memory is at least 8 KiB per lane (RFC 9106) and at most 4 GiB, whoever sent the parameters.
inline constexpr std::uint32_t min_kdf_memory_kib_per_lane = 8;
inline constexpr std::uint32_t max_kdf_memory_kib = 4194304;

// Argon2id parameters of an account (from the server, the account row or a backup file).
struct KdfParams {
    std::array<std::uint8_t, kdf_salt_bytes> salt{};
    std::uint32_t memory_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
    friend bool operator==(const KdfParams&, const KdfParams&) = default;
};

// Checks the bounds in this order: parallelism 1 to 64, iterations 1 to 64, memory from
// 8 x parallelism to 4194304 KiB. InvalidKdfParams when one is out of bounds. Takes no memory.
[[nodiscard]] std::expected<void, VaultError> check_kdf_params(const KdfParams& params) noexcept;

// The bytes a password is hashed over: Unicode NFKD of `password`, as UTF-8. Nothing when the text
// is not valid UTF-8 or too long for the normaliser. Every intermediate copy is wiped.
[[nodiscard]] std::optional<SecretString> normalize_password(std::string_view password);

// Argon2id (RFC 9106, version 0x13) of the NFKD form of `password` with the account's salt and
// parameters, no secret, no associated data; 32 bytes. InvalidKdfParams when the parameters are
// out of bounds (nothing computed), when the password is not valid UTF-8, or when Argon2 cannot
// run (memory not obtainable). Runs for seconds with large parameters: never on the UI thread.
[[nodiscard]] std::expected<SecretBytes, VaultError> derive_password_hash(std::string_view password,
                                                                          const KdfParams& params);

}  // namespace vorlamen::vault
