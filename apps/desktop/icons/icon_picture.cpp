/*
 * Turns stored icon bytes into a `QImage` the caller can keep, giving a null image at the first
 * check that fails. The type, length and SVG checks come before any decoding.
 */
#include "icons/icon_picture.h"

#include <optional>
#include <string>

#include "icons/icon_choice.h"
#include "icons/normalize_icon.h"

namespace vorlamen::icons {

QImage icon_picture(std::span<const std::uint8_t> data, std::string_view media_type) {
    using command::form::PictureFormat;
    const std::optional<PictureFormat> format = command::form::picture_format_of(media_type);
    if (!format || data.empty() || data.size() > command::form::max_picture_bytes) {
        return {};
    }
    if (*format == PictureFormat::Svg && !command::form::svg_is_self_contained(data)) {
        return {};
    }
    const std::optional<RgbaImage> pixels = decode_icon_pixels(data, std::string(media_type));
    if (!pixels || !pixels->valid()) {
        return {};
    }
    // This constructor wraps the buffer without copying; rows are packed at four bytes a pixel, so
    // a width of 128 gives 512 bytes a line.
    const QImage image(pixels->pixels.data(), pixels->width, pixels->height, pixels->width * 4,
                       QImage::Format_RGBA8888);
    // A deep copy: the decoded pixels go with this scope.
    return image.copy();
}

}  // namespace vorlamen::icons
