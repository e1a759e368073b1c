#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/random_bytes.h"

namespace vorlamen::vault {

inline constexpr std::size_t item_id_bytes = 16;
inline constexpr std::size_t item_id_text_length = 36;

// An item's identifier: 16 bytes, compared and stored as bytes.
class ItemId {
  public:
    constexpr ItemId() noexcept = default;
    constexpr explicit ItemId(const std::array<std::uint8_t, item_id_bytes>& bytes) noexcept
        : bytes_(bytes) {}
    explicit ItemId(std::span<const std::uint8_t, item_id_bytes> bytes) noexcept;

    constexpr const std::array<std::uint8_t, item_id_bytes>& bytes() const noexcept {
        return bytes_;
    }
    std::span<const std::uint8_t, item_id_bytes> span() const noexcept { return bytes_; }

    // 36 lower-case hex characters, hyphens after the 8th, 12th, 16th and 20th digit.
    std::string to_string() const;

    // As two words: the byte-wise default compiles to a call of memcmp, and ids are compared
    // on every lookup of the maps they key.
    friend constexpr bool operator==(const ItemId& a, const ItemId& b) noexcept {
        const auto x = std::bit_cast<std::array<std::uint64_t, 2>>(a.bytes_);
        const auto y = std::bit_cast<std::array<std::uint64_t, 2>>(b.bytes_);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
    friend constexpr auto operator<=>(const ItemId&, const ItemId&) noexcept = default;

  private:
    std::array<std::uint8_t, item_id_bytes> bytes_{};
};

// A new random id (UUID version 4: version nibble 4, variant bits 10). A failing random generator
// stops the process: an item must never be saved under a predictable id.
[[nodiscard]] ItemId new_item_id(platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
