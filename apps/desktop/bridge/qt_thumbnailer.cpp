#include "bridge/qt_thumbnailer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

#include "framework/picture_bound.h"
#include "icons/tile_rules.h"

namespace vorlamen::desktop_bridge {

// The program's limit must let through every picture within the bounds.
static_assert(max_avatar_decoded_bytes <= framework::picture_allocation_limit_bytes);

std::optional<std::string> QtAvatarThumbnailer::thumbnail_data_url(
    std::string_view, std::span<const std::uint8_t> bytes) {
    // An ICO's directory sizes its entries itself, and its PNG entries go to libpng as they are.
    if (bytes.empty() || bytes.size() > max_avatar_bytes || !icons::png_chunks_within(bytes) ||
        !icons::ico_pngs_within(bytes, max_avatar_side, max_avatar_decoded_bytes)) {
        return std::nullopt;
    }
    // Borrowed, not copied: the avatar's bytes are the vault's.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer input(&data);
    if (!input.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&input);
    const QSize size = reader.size();
    const auto decoded = framework::decoded_bytes(reader);
    if (!size.isValid() || size.width() < 1 || size.height() < 1 ||
        size.width() > max_avatar_side || size.height() > max_avatar_side || !decoded ||
        *decoded > max_avatar_decoded_bytes) {
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    const double factor =
        std::max(double(thumbnail_side) / image.width(), double(thumbnail_side) / image.height());
    const int width = std::max(thumbnail_side, int(std::lround(image.width() * factor)));
    const int height = std::max(thumbnail_side, int(std::lround(image.height() * factor)));
    const QImage scaled =
        image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage square = scaled
                              .copy((width - thumbnail_side) / 2, (height - thumbnail_side) / 2,
                                    thumbnail_side, thumbnail_side)
                              .convertToFormat(QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer output(&jpeg);
    if (!output.open(QIODevice::WriteOnly)) {
        return std::nullopt;
    }
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(thumbnail_quality);
    if (!writer.write(square)) {
        return std::nullopt;
    }
    std::string url = "data:image/jpeg;base64,";
    url.append(jpeg.toBase64().toStdString());
    return url;
}

}  // namespace vorlamen::desktop_bridge
