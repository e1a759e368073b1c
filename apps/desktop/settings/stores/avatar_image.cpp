/*
 * Turns encoded bytes into a small picture, cheapest checks first: signature, PNG chunks, declared
 * size, and only then the scaled decode. A stage that fails ends in none.
 */
#include "settings/stores/avatar_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "icons/tile_rules.h"

namespace vorlamen::settings {
namespace {

bool starts_with(vault::ByteView bytes, std::initializer_list<std::uint8_t> prefix) {
    // The size comparison must come first: `std::equal` reads as many bytes as the prefix has.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<QImage> avatar_image(vault::ByteView bytes) {
    const bool png = starts_with(bytes, {0x89, 'P', 'N', 'G'});
    const bool jpeg = starts_with(bytes, {0xff, 0xd8});
    if ((!png && !jpeg) || !icons::png_chunks_within(bytes)) {
        return std::nullopt;
    }
    // No copy is made: `data` and `buffer` only borrow `bytes`, which has to stay alive until the
    // read below is done.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, png ? "png" : "jpeg");
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The area is computed in 64 bits. 4096 x 1024 is exactly the limit and passes; 4096 x 1025 is
    // refused although each side fits.
    if (!size.isValid() || size.isEmpty() || size.width() > max_avatar_side ||
        size.height() > max_avatar_side ||
        std::int64_t{size.width()} * size.height() > max_avatar_pixels) {
        return std::nullopt;
    }
    if (size.width() > avatar_decode_side || size.height() > avatar_decode_side) {
        // 1000 x 500 becomes 256 x 128. For 4096 x 1 the scaled height rounds down to 0, and
        // `expandedTo` lifts it back to 1.
        reader.setScaledSize(
            size.scaled(avatar_decode_side, avatar_decode_side, Qt::KeepAspectRatio)
                .expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace vorlamen::settings
