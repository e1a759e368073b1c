#include "design/slim_scroll_bar.h"

#include <QPainter>

#include <algorithm>

#include "design/kit/theme_set.h"

namespace vorlamen::design {

SlimScrollBar::SlimScrollBar(const framework::AppGlobals& globals, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), thumb_(kit::kit_color(globals, "muted.foreground")) {
    thumb_.setAlphaF(0.5);
}

void SlimScrollBar::paintEvent(QPaintEvent*) {
    const int span = maximum() - minimum();
    if (span <= 0) {
        return;
    }
    const double whole = span + pageStep();
    const double length = std::max(24.0, height() * pageStep() / whole);
    const double top = (height() - length) * (value() - minimum()) / span;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb_);
    painter.drawRoundedRect(QRectF(2, top, width() - 4, length), 2, 2);
}

}  // namespace vorlamen::design
