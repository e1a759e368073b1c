#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "icons/tile_png.h"
#include "icons/tile_rules.h"

namespace vorlamen::icons {

inline constexpr std::string_view tile_media_type = "image/png";
// Raster images larger than this on either side, or whose header says they take more than this
// decoded, are not decoded.
inline constexpr int max_decoded_side = 2048;
inline constexpr std::int64_t max_decoded_bytes = std::int64_t{16} << 20;

struct NormalizedIcon {
    std::string media_type = std::string(tile_media_type);
    std::vector<std::uint8_t> png;  // a square RGBA PNG of at most `max_tile_bytes`
};

// The tile of an icon file: an SVG (see `is_svg_bytes`) that is self-contained is drawn with its
// longest side 128; other bytes are decoded as PNG, JPEG, GIF (first frame), WebP, ICO (the
// largest entry) or BMP, whatever `content_type` says, only when they declare at most
// `max_decoded_side` on each side and `max_decoded_bytes` decoded (an ICO's PNG entries and a GIF's
// screen too). Opaque images fill the square, transparent ones are trimmed and centred at 0.625 of
// it; the first of `tile_sizes` whose PNG fits `max_tile_bytes` wins. Nothing for bytes that are
// none of these, fail to decode, show no pixel or fit no size. Pure, CPU-heavy, safe on any thread;
// never on the main thread.
[[nodiscard]] std::optional<NormalizedIcon> normalize_icon(
    std::span<const std::uint8_t> bytes, const std::optional<std::string>& content_type);

// The decoded pixels `normalize_icon` starts from, or nothing; exposed for its checks.
[[nodiscard]] std::optional<RgbaImage> decode_icon_pixels(
    std::span<const std::uint8_t> bytes, const std::optional<std::string>& content_type);

}  // namespace vorlamen::icons
