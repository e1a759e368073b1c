#include "settings/elements/person_rows.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

#include "design/kit/theme_set.h"

namespace vorlamen::settings::person_rows {

OneLine::OneLine(design::TextStyle style, QString text)
    : style_(std::move(style)), text_(std::move(text)) {
    setFixedHeight(static_cast<int>(std::ceil(style_.line_height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void OneLine::set_text(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void OneLine::set_color(const QColor& color) {
    if (color == style_.color) {
        return;
    }
    style_.color = color;
    update();
}

QSize OneLine::sizeHint() const {
    const QFontMetricsF metrics(design::design_font(style_));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), height()};
}

QSize OneLine::minimumSizeHint() const {
    return {0, height()};
}

void OneLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = design::design_font(style_);
    painter.setFont(font);
    painter.setPen(style_.color);
    const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

OneLine* caption_text(const framework::AppGlobals& globals, const QString& text) {
    return new OneLine({.family = QStringLiteral("Rubik"),
                        .size_px = 14,
                        .weight = 500,
                        .line_height = 20,
                        .color = design::kit::kit_color(globals, "foreground")},
                       text);
}

}  // namespace vorlamen::settings::person_rows
