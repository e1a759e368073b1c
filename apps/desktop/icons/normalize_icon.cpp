/*
 * Turns downloaded or stored icon bytes into plain RGBA pixels, and those into a square PNG tile.
 * A sniff of the bytes and content type sends them either to the SVG path, which renders onto a
 * canvas of bounded size, or to the raster path, which checks declared dimensions before Qt
 * decodes anything. Both paths end in the same conversion to straight-alpha pixels with packed
 * rows. Failure at any step comes back as an empty optional.
 */
#include "icons/normalize_icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <cstring>

#include "framework/picture_bound.h"
#include "icons/icon_choice.h"
#include "icons/tile_png.h"

namespace vorlamen::icons {
namespace {

// Wraps the bytes without copying them, so `bytes` must outlive the returned array and everything
// that reads from it.
QByteArray view_of(std::span<const std::uint8_t> bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

std::optional<RgbaImage> to_rgba(QImage image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    // In place where the layout allows it; the pixels are then copied once, never zeroed first.
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull() || image.format() != QImage::Format_RGBA8888) {
        return std::nullopt;
    }
    RgbaImage out;
    out.width = image.width();
    out.height = image.height();
    const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
    out.pixels.reserve(row * static_cast<std::size_t>(image.height()));
    // Copying line by line leaves out any padding QImage may keep at the end of a row, so `pixels`
    // holds exactly width * height * 4 bytes.
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        out.pixels.insert(out.pixels.end(), line, line + row);
    }
    return out;
}

std::optional<RgbaImage> draw_svg(std::span<const std::uint8_t> bytes) {
    if (!command::form::svg_is_self_contained(bytes)) {
        return std::nullopt;
    }
    // The XML reader wants its declaration first; the byte order marks and white space that the
    // sniff skipped would make it refuse a drawing it took for SVG.
    QSvgRenderer renderer(view_of(bytes.subspan(svg_head_offset(bytes))));
    if (!renderer.isValid()) {
        return std::nullopt;
    }
    const QSize size = renderer.defaultSize();
    const auto canvas = svg_canvas_size(size.width(), size.height());
    if (!canvas) {
        return std::nullopt;
    }
    QImage image(canvas->width, canvas->height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    // A new QImage holds uninitialised pixels, so without this fill whatever the drawing leaves
    // uncovered would show garbage.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved away; a QImage must not be
        // handed on while a painter is still active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The render rectangle stays in the drawing's own units and the scale maps it to the
        // canvas: a 256 by 64 drawing on a 128 by 32 canvas has scale 0.5.
        painter.scale(canvas->scale, canvas->scale);
        renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    }
    return to_rgba(std::move(image));
}

std::optional<RgbaImage> decode_raster(std::span<const std::uint8_t> bytes) {
    if (!png_chunks_within(bytes)) {
        return std::nullopt;
    }
    QByteArray data = view_of(bytes);
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    // The format is taken from the bytes alone; the declared content type is not even passed to
    // this function.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!framework::is_raster_format(format)) {
        return std::nullopt;
    }
    const auto fits = [](QSize size) {
        return size.isValid() && size.width() <= max_decoded_side &&
               size.height() <= max_decoded_side;
    };
    // Qt's own limit is the whole program's, wider than this one.
    const auto within_bytes = [&reader] {
        // Measures the image the reader currently stands on, so after `jumpToImage` it judges that
        // entry. An unknown decoded size counts as too large.
        const auto bytes = framework::decoded_bytes(reader);
        return bytes && *bytes <= max_decoded_bytes;
    };
    if (format == "gif") {
        // The screen size is read from the raw bytes in addition to the general test further down,
        // which a GIF must pass as well.
        const auto screen = gif_screen(bytes);
        if (!screen || !fits(QSize(screen->width, screen->height))) {
            return std::nullopt;
        }
    }
    if (format == "ico") {
        // Qt sizes an entry by the directory, and a PNG entry may declare more itself.
        if (!ico_pngs_within(bytes, max_decoded_side, max_decoded_bytes)) {
            return std::nullopt;
        }
        // The entry with the largest area; of equal ones the first.
        int best = -1;
        qint64 best_area = -1;
        const int count = reader.imageCount();
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i)) {
                continue;
            }
            const QSize size = reader.size();
            // The product is 64-bit because it is taken before `fits` has bounded the sides.
            const qint64 area = qint64{size.width()} * size.height();
            // Entries of 16, 48 and 48 pixels square give areas 256, 2304 and 2304; the strict
            // comparison keeps the second. An entry over a limit is passed over, not fatal to the
            // file.
            if (fits(size) && within_bytes() && area > best_area) {
                best = i;
                best_area = area;
            }
        }
        // The loop leaves the reader on the last entry it reached, so it has to go back to the
        // chosen one before reading.
        if (best < 0 || !reader.jumpToImage(best)) {
            return std::nullopt;
        }
    } else if (!fits(reader.size()) || !within_bytes()) {
        return std::nullopt;
    }
    QImage image;
    // The earlier tests relied on declared sizes; this one checks what was really decoded.
    if (!reader.read(&image) || !fits(image.size())) {
        return std::nullopt;
    }
    return to_rgba(std::move(image));
}

}  // namespace

std::optional<RgbaImage> decode_icon_pixels(std::span<const std::uint8_t> bytes,
                                            const std::optional<std::string>& content_type) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    return is_svg_bytes(bytes, content_type) ? draw_svg(bytes) : decode_raster(bytes);
}

std::optional<NormalizedIcon> normalize_icon(std::span<const std::uint8_t> bytes,
                                             const std::optional<std::string>& content_type) {
    const auto pixels = decode_icon_pixels(bytes, content_type);
    if (!pixels) {
        return std::nullopt;
    }
    const auto prepared = prepare_pixels(std::move(*pixels));
    if (!prepared) {
        return std::nullopt;
    }
    // Decoding and preparing happen once, and each size is composed from the same prepared pixels.
    // A size whose PNG exceeds the cap gives way to the next one.
    for (const int size : tile_sizes) {
        auto png = encode_tile_png(compose_tile(*prepared, size), max_tile_bytes);
        if (png) {
            return NormalizedIcon{std::string(tile_media_type), std::move(*png)};
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::icons
