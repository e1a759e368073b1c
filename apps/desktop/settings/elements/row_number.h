#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlamen::settings {

// The number a row's repeated controls carry in their element ids: the last 8 bytes of the
// row's 16-byte id, read big-endian.
[[nodiscard]] constexpr std::uint64_t row_number(const std::array<std::uint8_t, 16>& id) noexcept {
    std::uint64_t number = 0;
    for (std::size_t i = 8; i < id.size(); ++i) {
        number = (number << 8) | id[i];
    }
    return number;
}

}  // namespace vorlamen::settings
