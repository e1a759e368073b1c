/*
 * Paints a thin track with a filled part and reports the value to accessibility tools as a
 * percentage. The constructor and `set_value` keep the description current, while painting derives
 * the fill from the raw value and the present width, so a resize needs no stored geometry.
 */
#include "design/progress_bar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::design {

double progress_percentage(float value) {
    // Tested first because std::clamp would pass NaN through. Otherwise 0.25 gives 25, and 1.5
    // gives 100.
    if (std::isnan(value)) {
        return 0;
    }
    return std::clamp(static_cast<double>(value) * 100.0, 0.0, 100.0);
}

ProgressBarView::ProgressBarView(const framework::AppGlobals& globals, ProgressBar bar,
                                 QWidget* parent)
    : QWidget(parent), globals_(globals), bar_(std::move(bar)) {
    setObjectName(bar_.id);
    setAccessibleName(bar_.label);
    setAccessibleDescription(QString::number(percentage()));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBarView::set_value(float value) {
    if (bar_.value != value) {
        bar_.value = value;
        setAccessibleDescription(QString::number(percentage()));
        update();
    }
}

double ProgressBarView::indicator_width() const {
    // Not clamped: 1.5 on a 200 px bar gives 300, and the clip in `paintEvent` cuts the excess.
    return static_cast<double>(bar_.value) * width();
}

void ProgressBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(track, kit::kit_color(globals_, "border"));
    const double width = indicator_width();
    // Zero, negative and NaN widths leave the bare track.
    if (width > 0 && std::isfinite(width)) {
        QPainterPath indicator;
        indicator.addRoundedRect(QRectF(0, 0, std::min(width, 1e6), height()), 3, 3);
        painter.fillPath(indicator, palette::palette(globals_).key_mark);
    }
}

}  // namespace vorlamen::design
