#pragma once

// Identity avatars as the extension's 128 x 128 thumbnails, through Qt's image reader. Avatars
// arrive through sync and shares, and are decoded on a connection thread under the vault's lock,
// so each one is bounded before it is decoded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/item_summaries.h"

namespace vorlamen::desktop_bridge {

// Larger data, pictures whose header reports a side above the pixel bound, more than the
// decoded bytes (or no size at all), PNGs with a chunk that runs past the data (see
// `icons::png_chunks_within`), ICOs with such a PNG entry (`icons::ico_pngs_within`) and GIFs
// whose screen is past the pixel bound (`icons::gif_screen`) are refused before decoding.
inline constexpr std::size_t max_avatar_bytes = std::size_t{4} << 20;
inline constexpr int max_avatar_side = 4096;
inline constexpr std::int64_t max_avatar_decoded_bytes = std::int64_t{64} << 20;
inline constexpr int thumbnail_side = 128;
inline constexpr int thumbnail_quality = 75;

// The picture's centred square (its shorter side; half the excess, rounded down, from the left
// and the top) scaled to 128 x 128, as 8-bit RGB in a JPEG of quality 75:
// "data:image/jpeg;base64,...". None for a refused, undecodable or unencodable avatar, which shows
// as no icon. The media type is not trusted: the format is read from the data. Any thread.
class QtAvatarThumbnailer final : public bridge::AvatarThumbnailer {
  public:
    std::optional<std::string> thumbnail_data_url(std::string_view media_type,
                                                  std::span<const std::uint8_t> bytes) override;
};

}  // namespace vorlamen::desktop_bridge
