#include "design/icon_pixmap.h"

#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <utility>

#include "design/app_assets.h"

namespace vorlamen::design {

namespace {

QString cache_key(std::string_view path, QSize size, QRgb color, qreal ratio) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())) + u'|' +
           QString::number(size.width()) + u'x' + QString::number(size.height()) + u'|' +
           QString::number(color, 16) + u'|' + QString::number(ratio);
}

QHash<QString, QPixmap>& pixmap_cache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

QImage render(const QByteArray& bytes, std::string_view path, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (path.ends_with(".svg")) {
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid()) {
            return {};
        }
        QSizeF natural = renderer.defaultSize();
        if (natural.isEmpty()) {
            natural = pixels;
        }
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

QPixmap cached(std::string_view path, QSize size, const QColor* tint, qreal ratio) {
    const QString key = cache_key(path, size, tint ? tint->rgba() : 0, tint ? ratio : -ratio);
    auto& cache = pixmap_cache();
    if (auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    auto loaded = app_assets().load(path);
    if (!loaded || !*loaded) {
        return {};
    }
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    QImage image = render(**loaded, path, pixels);
    if (image.isNull()) {
        return {};
    }
    if (tint != nullptr) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(key, pixmap);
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
    const QPixmap pixmap = look_ == Look::Tinted
                               ? icon_pixmap(path, size(), color_, devicePixelRatioF())
                               : image_pixmap(path, size(), devicePixelRatioF());
    painter.drawPixmap(0, 0, pixmap);
}

namespace {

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
    auto* tile = new Tile(background, radius);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(icon, 20, icon_color), 0, Qt::AlignCenter);
    return tile;
}

}  // namespace vorlamen::design
