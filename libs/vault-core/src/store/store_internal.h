#pragma once

// Shared by the store's sources: early returns on errors, and small row checks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"

// `auto name = value of expr`, or return its error.
#define STORE_TRY(name, expr)                                       \
    auto name##_or_error = (expr);                                  \
    if (!name##_or_error) {                                         \
        return std::unexpected(std::move(name##_or_error).error()); \
    }                                                               \
    auto name = std::move(*name##_or_error)

// Return the error of a void result.
#define STORE_CHECK(expr)                                            \
    do {                                                             \
        if (auto check_result = (expr); !check_result) {             \
            return std::unexpected(std::move(check_result).error()); \
        }                                                            \
    } while (false)

namespace vorlamen::vault::store {

inline constexpr std::int64_t max_stored = std::numeric_limits<std::int64_t>::max();

// Exactly N bytes, else Corrupted.
template <std::size_t N>
[[nodiscard]] std::expected<std::array<std::uint8_t, N>, VaultError> fixed_bytes(ByteView bytes) {
    if (bytes.size() != N) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    std::array<std::uint8_t, N> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

[[nodiscard]] inline std::expected<ItemId, VaultError> item_id_of(ByteView bytes) {
    auto fixed = fixed_bytes<item_id_bytes>(bytes);
    if (!fixed) {
        return std::unexpected(fixed.error());
    }
    return ItemId(*fixed);
}

// A stored signed value read as unsigned: a negative one is Corrupted.
[[nodiscard]] inline std::expected<std::uint64_t, VaultError> unsigned_of(std::int64_t value) {
    if (value < 0) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return static_cast<std::uint64_t>(value);
}

// An unsigned value for a signed column: above INT64_MAX is Corrupted.
[[nodiscard]] inline std::expected<std::int64_t, VaultError> storable(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(max_stored)) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace vorlamen::vault::store
