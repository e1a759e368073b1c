#include "design/fade.h"

#include <QLinearGradient>

#include "design/kit/theme_set.h"

namespace vorlamen::design {

void paint_fade_to_background(QPainter& painter, const QRectF& area,
                              const framework::AppGlobals& globals) {
    const QColor back = kit::kit_color(globals, "background");
    QColor clear = back;
    clear.setAlpha(0);
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0, clear);
    fade.setColorAt(1, back);
    painter.fillRect(area, fade);
}

FadeArea::FadeArea(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals) {}

void FadeArea::set_faded(bool faded) {
    if (faded_ != faded) {
        faded_ = faded;
        update();
    }
}

void FadeArea::paintEvent(QPaintEvent*) {
    if (faded_) {
        QPainter painter(this);
        paint_fade_to_background(painter, rect(), globals_);
    }
}

}  // namespace vorlamen::design
