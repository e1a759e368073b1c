#pragma once

// Stored site icons turned into pictures for drawing. The data comes from items that other
// people share and from the icon cache, so it is decoded with the same bounds as fetched files.

#include <QImage>

#include <cstdint>
#include <span>
#include <string_view>

namespace vorlamen::icons {

// The picture of icon data of type `media_type`: only "image/png", "image/jpeg", "image/webp" and
// self-contained "image/svg+xml" data of at most 1 MiB is decoded, by the bounded decoder of
// `decode_icon_pixels`. A null image for anything else (an empty, oversized or undecodable icon,
// another type), never a failure. The image owns its pixels.
[[nodiscard]] QImage icon_picture(std::span<const std::uint8_t> data, std::string_view media_type);

}  // namespace vorlamen::icons
