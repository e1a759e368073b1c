#pragma once

// The pictures of people's avatars as the server hands them out: any bytes, decoded only within
// bounds on their sides, their area and the decoder's memory.

#include <QImage>

#include <optional>

#include "vault/base/bytes.h"

namespace vorlamen::settings {

// Pictures larger than this on a side are refused before decoding.
inline constexpr int max_avatar_side = 4096;
// A picture is decoded scaled down to at most this on a side.
inline constexpr int avatar_decode_side = 256;

// The picture of `bytes`: PNG or JPEG by signature only, its declared size at most
// `max_avatar_side` a side, decoded scaled to fit `avatar_decode_side`. None for anything else,
// logging nothing. Any thread.
[[nodiscard]] std::optional<QImage> avatar_image(vault::ByteView bytes);

}  // namespace vorlamen::settings
