/*
 * Measures and draws key hints, straight onto a caller's painter or through a small widget.
 * Measuring and drawing share `keycap_size` and one text style, so the plate fits its text. The
 * widget keeps only a reference to the globals, which must outlive it, and colours are looked up
 * at each paint.
 */
#include "design/keycap.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"

namespace vorlamen::design {

namespace {

TextStyle keycap_style() {
    return TextStyle{QStringLiteral("Rubik"), 12, 500, 16, {}};
}

}  // namespace

QSize keycap_size(const Keycap& keycap) {
    const QFontMetricsF metrics(design_font(keycap_style()));
    const double text = keycap.text.isEmpty() ? 0 : metrics.horizontalAdvance(keycap.text);
    // Rounding up keeps a fractional width from being cut: 17.2 px gives 18 + 12 = 30, while text
    // up to 12 px wide stays at the minimum of 24.
    return QSize(std::max(24, static_cast<int>(std::ceil(text)) + 12), 24);
}

void paint_keycap(QPainter& painter, QPointF origin, const Keycap& keycap,
                  const framework::AppGlobals& globals) {
    const QSize size = keycap_size(keycap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(origin, QSizeF(size)), 6, 6);
    painter.fillPath(plate,
                     kit::kit_color(globals, keycap.selected ? "border" : "muted.background"));
    painter.setFont(design_font(keycap_style()));
    painter.setPen(palette::palette(globals).subtle_foreground);
    painter.drawText(QRectF(origin, QSizeF(size)), Qt::AlignCenter, keycap.text);
    painter.restore();
}

KeycapView::KeycapView(const framework::AppGlobals& globals, Keycap keycap, QWidget* parent)
    : QWidget(parent), globals_(globals), keycap_(std::move(keycap)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(keycap_size(keycap_));
}

void KeycapView::set_keycap(Keycap keycap) {
    keycap_ = std::move(keycap);
    // The widget's size is fixed, so a new text needs a new size as well as a repaint.
    setFixedSize(keycap_size(keycap_));
    update();
}

void KeycapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_keycap(painter, QPointF(0, 0), keycap_, globals_);
}

}  // namespace vorlamen::design
