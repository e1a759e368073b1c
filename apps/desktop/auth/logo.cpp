/*
 * Loads an SVG once at construction and paints it scaled into a fixed box, at the left edge and
 * centred vertically.
 */
#include "auth/logo.h"

#include <QPainter>

#include "design/app_assets.h"

namespace vorlamen::auth {

QRectF logo_target(QSizeF view_box, QSizeF box) noexcept {
    if (view_box.isEmpty() || box.isEmpty()) {
        return {};
    }
    // The smaller scale wins: a 200 × 20 view box in 160 × 24 becomes 160 × 16 at y 4, and a 100 ×
    // 20 one becomes 120 × 24 at y 0.
    const QSizeF fitted = view_box.scaled(box, Qt::KeepAspectRatio);
    return {0, (box.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

BrandLogo::BrandLogo(std::string_view path, QWidget* parent) : QWidget(parent), path_(path) {
    setObjectName(QStringLiteral("logo"));
    setFixedSize(logo_width, logo_height);
    if (auto bytes = design::app_assets().load(path); bytes && *bytes) {
        renderer_.load(**bytes);
    }
}

void BrandLogo::paintEvent(QPaintEvent*) {
    if (!renderer_.isValid()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&painter, logo_target(renderer_.viewBoxF().size(), QSizeF(size())));
}

}  // namespace vorlamen::auth
