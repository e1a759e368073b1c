#include "framework/picture_bound.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <string_view>

namespace vorlamen::framework {

void set_picture_allocation_limit() {
    QImageReader::setAllocationLimit(picture_allocation_limit_mib);
}

std::optional<std::int64_t> decoded_bytes(QImageReader& reader) {
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    // GIF and WebP name no format before decoding; both decode to 32 bits.
    const QImage::Format format = reader.imageFormat();
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const std::int64_t row = (std::int64_t{size.width()} * depth + 31) / 32 * 4;
    return row * size.height();
}

bool is_raster_format(const QByteArray& format) noexcept {
    static constexpr std::array<std::string_view, 6> raster = {"png",  "jpeg", "gif",
                                                               "webp", "ico",  "bmp"};
    const std::string_view name(format.constData(), static_cast<std::size_t>(format.size()));
    return std::ranges::find(raster, name) != raster.end();
}

}  // namespace vorlamen::framework
