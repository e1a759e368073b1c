/*
 * Paints a label's text itself from a cached static layout, cut with an ellipsis to the widget's
 * width, while QLabel keeps the whole string.
 */
#include "design/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include "design/layout_roles.h"

namespace vorlamen::design {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, bool elided) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    if (elided) {
        // With the size hint ignored and a 1 px minimum, a layout can make the label narrower than
        // its text.
        setMinimumWidth(1);
        mark_elided(*this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    // Cut and laid out again only when the text or the width changed.
    if (laid_for_ != text() || laid_width_ != width()) {
        laid_for_ = text();
        laid_width_ = width();
        const QFontMetricsF metrics(font());
        laid_ = QStaticText(metrics.elidedText(text(), Qt::ElideRight, width()));
        laid_.setTextFormat(Qt::PlainText);
        laid_.prepare(QTransform(), font());
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    // Centred vertically: a 16 px high text in a 20 px label starts at y = 2.
    painter.drawStaticText(QPointF(0, (height() - laid_.size().height()) / 2), laid_);
}

}  // namespace vorlamen::design
