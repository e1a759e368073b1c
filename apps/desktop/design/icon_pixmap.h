#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <string_view>

namespace vorlamen::design {

// A monochrome icon of the asset source rendered at `size` logical px and tinted with `color`
// (its shape kept, every pixel in that colour). Null when the asset is missing. Rendered
// pixmaps are kept by (path, size, colour, device pixel ratio); main thread.
[[nodiscard]] QPixmap icon_pixmap(std::string_view path, QSize size, const QColor& color,
                                  qreal device_pixel_ratio);

// An image of the asset source (SVG or PNG) in its own colours, scaled to fit `size` keeping
// its aspect. Null when missing. Cached likewise.
[[nodiscard]] QPixmap image_pixmap(std::string_view path, QSize size, qreal device_pixel_ratio);

// A transparent image of `size` logical px at `device_pixel_ratio` holding one antialiased
// rounded rectangle of `fill` over all of it, for rows that draw the same shape many times.
[[nodiscard]] QImage rounded_rect_image(QSizeF size, const QColor& fill, qreal radius,
                                        qreal device_pixel_ratio);

// Drops every rendered pixmap, for instance after the theme's colours changed.
void clear_pixmap_cache();

// A fixed-size widget showing one icon (tinted) or image (own colours).
class IconView final : public QWidget {
    Q_OBJECT

  public:
    enum class Look { Tinted, OwnColors };

    IconView(std::string_view path, int size_px, QColor color, Look look = Look::Tinted,
             QWidget* parent = nullptr);

    [[nodiscard]] const QString& path() const noexcept { return path_; }
    [[nodiscard]] const QColor& color() const noexcept { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString path_;
    QColor color_;
    Look look_;
};

// A 40 px tile of `background` with corners of `radius` px and `icon` centred on it at 20 px in
// `icon_color`.
[[nodiscard]] QWidget* icon_tile(std::string_view icon, const QColor& background,
                                 const QColor& icon_color, int radius);

}  // namespace vorlamen::design
