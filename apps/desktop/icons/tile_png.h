#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "icons/tile_rules.h"

namespace vorlamen::icons {

// `tile` as a non-interlaced PNG of 8-bit RGBA (colour type 6) of at most `max_bytes`: written
// first without filtering, which suits the flat colours of logos, then with a filter chosen per
// row, which suits photographs; the first that fits. Each attempt stops as soon as its output
// passes `max_bytes`. Nothing when neither fits or the tile is invalid.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_tile_png(const RgbaImage& tile,
                                                                       std::size_t max_bytes);

}  // namespace vorlamen::icons
