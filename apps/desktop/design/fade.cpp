/*
 * Paints a vertical fade into the theme's background colour, either over a rectangle or inside a
 * path. Both painting functions take their brush from one helper, and FadeArea calls one or the
 * other on paint, depending on whether a shape function was set.
 */
#include "design/fade.h"

#include <QLinearGradient>

#include <utility>

#include "design/kit/theme_set.h"
#include "design/layout_roles.h"

namespace vorlamen::design {

namespace {

QLinearGradient fade_over(const QRectF& area, const framework::AppGlobals& globals) {
    const QColor back = kit::kit_color(globals, "background");
    QColor clear = back;
    // Both stops share one RGB value, so only the opacity changes down the area: halfway it is
    // about 50 %.
    clear.setAlpha(0);
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0, clear);
    fade.setColorAt(1, back);
    return fade;
}

}  // namespace

void paint_fade_to_background(QPainter& painter, const QRectF& area,
                              const framework::AppGlobals& globals) {
    painter.fillRect(area, fade_over(area, globals));
}

void paint_fade_to_background(QPainter& painter, const QPainterPath& area,
                              const framework::AppGlobals& globals) {
    // Saved and restored so that antialiasing does not stay on for the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(area, fade_over(area.boundingRect(), globals));
    painter.restore();
}

FadeArea::FadeArea(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    mark_overlay(*this);
}

void FadeArea::set_faded(bool faded) {
    if (faded_ != faded) {
        faded_ = faded;
        update();
    }
}

void FadeArea::set_shape(std::function<QPainterPath(const QWidget&)> shape) {
    shape_ = std::move(shape);
    update();
}

void FadeArea::paintEvent(QPaintEvent*) {
    if (!faded_) {
        return;
    }
    QPainter painter(this);
    if (shape_) {
        // Asked again at each paint, so the shape can follow the area's current size.
        paint_fade_to_background(painter, shape_(*this), globals_);
    } else {
        paint_fade_to_background(painter, rect(), globals_);
    }
}

}  // namespace vorlamen::design
