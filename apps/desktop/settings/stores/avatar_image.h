#pragma once

// The pictures of people's avatars as the server hands them out: any bytes, decoded only within
// bounds on their sides and their area.

#include <QImage>

#include <cstdint>
#include <optional>

#include "vault/base/bytes.h"

namespace vorlamen::settings {

// Pictures larger than this on a side, or in area, are refused before decoding: a PNG is
// decoded whole before it is scaled, and a small file can declare millions of pixels.
inline constexpr int max_avatar_side = 4096;
inline constexpr std::int64_t max_avatar_pixels = std::int64_t{2048} * 2048;
// A picture is decoded scaled down to at most this on a side.
inline constexpr int avatar_decode_side = 256;

// The picture of `bytes`: PNG or JPEG by signature only, its declared size at most
// `max_avatar_side` a side and `max_avatar_pixels` in all, decoded scaled to fit
// `avatar_decode_side`. None for anything else, logging nothing. Any thread.
[[nodiscard]] std::optional<QImage> avatar_image(vault::ByteView bytes);

}  // namespace vorlamen::settings
