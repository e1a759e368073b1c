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

namespace {

// The centred `side` x `side` square of `image` (half the excess, rounded down, from the left and
// the top), sharing its pixels where they are whole bytes; valid while `image` is.
QImage centred_square(const QImage& image, int side) {
    const int left = (image.width() - side) / 2;
    const int top = (image.height() - side) / 2;
    if (image.depth() < 8) {
        return image.copy(left, top, side, side);
    }
    QImage view(image.constScanLine(top) + std::ptrdiff_t{left} * (image.depth() / 8), side, side,
                image.bytesPerLine(), image.format());
    view.setColorTable(image.colorTable());
    return view;
}

}  // namespace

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
    reader.setDecideFormatFromContent(true);
    if (!framework::is_raster_format(reader.format())) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    const auto decoded = framework::decoded_bytes(reader);
    if (const auto screen = icons::gif_screen(bytes);
        screen && (screen->width > max_avatar_side || screen->height > max_avatar_side)) {
        return std::nullopt;
    }
    if (!size.isValid() || size.width() < 1 || size.height() < 1 ||
        size.width() > max_avatar_side || size.height() > max_avatar_side || !decoded ||
        *decoded > max_avatar_decoded_bytes) {
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    // Cut first, then scale: scaling a long strip to cover the square first would make an image
    // up to 128 times the picture's size.
    const int side = std::min(image.width(), image.height());
    const QImage square =
        centred_square(image, side)
            .scaled(thumbnail_side, thumbnail_side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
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
