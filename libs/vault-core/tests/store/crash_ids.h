#pragma once

// The ids of the items the crash writer saves, which the crash tests recompute to look for them:
// mode tag, batch number, index in the batch.

#include <array>
#include <cstdint>

#include "vault/base/item_id.h"

namespace vorlamen::vault::testing {

inline ItemId crash_id(std::uint8_t tag, std::uint32_t n, std::uint8_t k = 0) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = tag;
    bytes[1] = static_cast<std::uint8_t>(n >> 24);
    bytes[2] = static_cast<std::uint8_t>(n >> 16);
    bytes[3] = static_cast<std::uint8_t>(n >> 8);
    bytes[4] = static_cast<std::uint8_t>(n);
    bytes[5] = k;
    return ItemId(bytes);
}

}  // namespace vorlamen::vault::testing
