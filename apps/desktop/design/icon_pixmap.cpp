/*
 * Loads icons and images from the app assets, renders them at device resolution and keeps the
 * results in one process-wide cache. `icon_pixmap` and `image_pixmap` both go through `cached`,
 * which looks up the key, and on a miss loads the bytes, has `render` fit them into a transparent
 * image, tints that if asked and stores the pixmap. `IconView` asks for its pixmap at every paint
 * and so relies on the cache being quick to hit. `rounded_rect_image` and the tile behind
 * `icon_tile` draw their shapes directly and do not use the cache.
 */
#include "design/icon_pixmap.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "design/app_assets.h"

namespace vorlamen::design {

namespace {

// What a cached pixmap was made for. A hit builds no text: the path is looked up as a view.
struct IconKeyView {
    // Borrowed, so a view key is for lookups only; stored entries use `IconKey`, which owns its
    // path.
    std::string_view path;
    int width = 0;
    int height = 0;
    QRgb color = 0;  // 0 when untinted
    qreal ratio = 1;
    // Needed beside `color`, since a fully transparent black tint also has the value 0.
    bool tinted = false;
};

struct IconKey {
    std::string path;
    int width = 0;
    int height = 0;
    QRgb color = 0;
    qreal ratio = 1;
    bool tinted = false;

    [[nodiscard]] IconKeyView view() const noexcept {
        return {path, width, height, color, ratio, tinted};
    }
};

// Heterogeneous lookup in `unordered_map` needs `is_transparent` on both the hash and the equality
// type. Both overloads hash the same view, so a stored key and a lookup key with equal fields land
// in the same bucket.
struct IconKeyHash {
    using is_transparent = void;
    std::size_t operator()(const IconKeyView& key) const noexcept {
        std::size_t hash = std::hash<std::string_view>{}(key.path);
        const auto mix = [&hash](std::size_t value) {
            hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        };
        // The casts to unsigned stop a negative width or height from spreading sign bits over the
        // other half of the packed value.
        mix(static_cast<std::size_t>(static_cast<unsigned>(key.width)) << 32 |
            static_cast<unsigned>(key.height));
        mix(static_cast<std::size_t>(key.color) << 1 | (key.tinted ? 1U : 0U));
        mix(std::hash<qreal>{}(key.ratio));
        return hash;
    }
    std::size_t operator()(const IconKey& key) const noexcept { return (*this)(key.view()); }
};

struct IconKeyEqual {
    using is_transparent = void;
    static bool same(const IconKeyView& a, const IconKeyView& b) noexcept {
        // The path comes last, so its characters are compared only when all the cheap fields
        // already match. A new key field must be added here, in the hash and in `view`.
        return a.width == b.width && a.height == b.height && a.color == b.color &&
               a.ratio == b.ratio && a.tinted == b.tinted && a.path == b.path;
    }
    bool operator()(const IconKey& a, const IconKey& b) const noexcept {
        return same(a.view(), b.view());
    }
    bool operator()(const IconKey& a, const IconKeyView& b) const noexcept {
        return same(a.view(), b);
    }
    bool operator()(const IconKeyView& a, const IconKey& b) const noexcept {
        return same(a, b.view());
    }
};

using PixmapCache = std::unordered_map<IconKey, QPixmap, IconKeyHash, IconKeyEqual>;

// Created on first use and shared by all callers without a lock. Entries stay until
// `clear_pixmap_cache`.
PixmapCache& pixmap_cache() {
    static PixmapCache cache;
    return cache;
}

// Returns an image of exactly `pixels` with the content centred and its aspect kept, or a null
// image when the bytes cannot be decoded.
QImage render(const QByteArray& bytes, std::string_view path, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The suffix picks the decoder, not the content, and the match is case-sensitive.
    if (path.ends_with(".svg")) {
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid()) {
            return {};
        }
        QSizeF natural = renderer.defaultSize();
        // An SVG without a usable size of its own takes the target's, which also avoids scaling
        // from an empty size.
        if (natural.isEmpty()) {
            natural = pixels;
        }
        // A 24 × 12 drawing in 40 × 40 pixels becomes 40 × 20 and starts 10 pixels down.
        QSizeF fitted = natural.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target((pixels.width() - fitted.width()) / 2,
                            (pixels.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        QPainter painter(&image);
        renderer.render(&painter, target);
        return image;
    }
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        return {};
    }
    const QImage scaled = decoded.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.drawImage(
        QPointF((pixels.width() - scaled.width()) / 2.0, (pixels.height() - scaled.height()) / 2.0),
        scaled);
    return image;
}

// `tint` may be null for an image in its own colours. The ratio is part of the key, so screens of
// different density get separate pixmaps.
QPixmap cached(std::string_view path, QSize size, const QColor* tint, qreal ratio) {
    const IconKeyView key{path,  size.width(),   size.height(), tint ? tint->rgba() : 0,
                          ratio, tint != nullptr};
    auto& cache = pixmap_cache();
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    auto loaded = app_assets().load(path);
    // Two checks: the load itself may fail, or succeed without holding an asset. Neither this nor
    // a failed decode is cached, so the next call tries again.
    if (!loaded || !*loaded) {
        return {};
    }
    // Rounded up so that a fractional ratio does not cut the size short: 14 px at 1.25 is 17.5,
    // giving 18 device pixels.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    QImage image = render(**loaded, path, pixels);
    if (image.isNull()) {
        return {};
    }
    if (tint != nullptr) {
        QPainter painter(&image);
        // SourceIn keeps the alpha already drawn and replaces the colour, so an icon's shape and
        // soft edges survive; a translucent tint thins them further. The block ends the painter
        // before the image is moved from.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Set before the insert, so the cached copy carries the ratio and is drawn at its logical
    // size.
    pixmap.setDevicePixelRatio(ratio);
    cache.insert_or_assign(
        IconKey{std::string(path), key.width, key.height, key.color, key.ratio, key.tinted},
        pixmap);
    return pixmap;
}

}  // namespace

QPixmap icon_pixmap(std::string_view path, QSize size, const QColor& color,
                    qreal device_pixel_ratio) {
    return cached(path, size, &color, device_pixel_ratio);
}

QPixmap image_pixmap(std::string_view path, QSize size, qreal device_pixel_ratio) {
    return cached(path, size, nullptr, device_pixel_ratio);
}

// Pixmaps already handed out stay valid, because `QPixmap` is a shared value type.
void clear_pixmap_cache() {
    pixmap_cache().clear();
}

IconView::IconView(std::string_view path, int size_px, QColor color, Look look, QWidget* parent)
    : QWidget(parent),
      path_(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))),
      color_(std::move(color)),
      look_(look) {
    setFixedSize(size_px, size_px);
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::string path = path_.toStdString();
    // Size and ratio are read on each paint, so a move to a screen of another density picks a
    // matching pixmap. A missing asset gives a null pixmap, which draws nothing.
    const QPixmap pixmap = look_ == Look::Tinted
                               ? icon_pixmap(path, size(), color_, devicePixelRatioF())
                               : image_pixmap(path, size(), devicePixelRatioF());
    painter.drawPixmap(0, 0, pixmap);
}

QImage rounded_rect_image(QSizeF size, const QColor& fill, qreal radius, qreal device_pixel_ratio) {
    QImage image(QSize(int(std::ceil(size.width() * device_pixel_ratio)),
                       int(std::ceil(size.height() * device_pixel_ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // Must come before the painter is made: from then on it works in logical units, and `size` and
    // `radius` need no scaling.
    image.setDevicePixelRatio(device_pixel_ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return image;
}

namespace {

// Paints its own rounded background; the icon on top is a child widget placed by `icon_tile`.
class Tile final : public QWidget {
  public:
    Tile(QColor background, int radius) : background_(std::move(background)), radius_(radius) {
        setFixedSize(40, 40);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(tile, background_);
    }

  private:
    QColor background_;
    int radius_;
};

}  // namespace

QWidget* icon_tile(std::string_view icon, const QColor& background, const QColor& icon_color,
                   int radius) {
    // Returned without a parent, so the caller has to place or delete it. The layout makes the
    // icon view a child of the tile, which deletes it.
    auto* tile = new Tile(background, radius);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    // Centring 20 px in 40 leaves 10 px on each side.
    layout->addWidget(new IconView(icon, 20, icon_color), 0, Qt::AlignCenter);
    return tile;
}

}  // namespace vorlamen::design
