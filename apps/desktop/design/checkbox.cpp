/*
 * Paints a checkbox with its label and reports clicks on it. The value given at construction is
 * not changed afterwards: a click hands the opposite of `checked` to the callback, and showing the
 * new state takes a new view. The empty nextCheckState keeps Qt from toggling its own flag, which
 * would otherwise drift from what is painted. Size hint and painting share the same two
 * rectangles, so box, ring and label line up.
 */
#include "design/checkbox.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include <utility>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"

namespace vorlamen::design {

namespace {

constexpr double label_gap = 10;
constexpr double check_px = 14;

TextStyle label_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = 400,
            .line_height = 20,
            .color = kit::kit_color(globals, "foreground")};
}

}  // namespace

// The box starts at (5, 5) and is 20 px wide, leaving room for the ring on every side.
QRectF checkbox_box_rect() noexcept {
    return {checkbox_ring_overhang, checkbox_ring_overhang, checkbox_box, checkbox_box};
}

QRectF checkbox_ring_rect() noexcept {
    return {0, 0, checkbox_box + 2 * checkbox_ring_overhang,
            checkbox_box + 2 * checkbox_ring_overhang};
}

// The globals are held by reference and read on each paint, so they must outlive the view.
CheckboxView::CheckboxView(const framework::AppGlobals& globals, Checkbox value, QWidget* parent)
    : QAbstractButton(parent), globals_(globals), value_(std::move(value)) {
    setObjectName(value_.id);
    setCheckable(true);
    setChecked(value_.checked);
    setEnabled(!value_.disabled);
    setText(value_.label);
    setAccessibleName(value_.label);
    setFocusPolicy(value_.focusable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!value_.disabled) {
        setCursor(Qt::PointingHandCursor);
    }
    setFont(design_font(label_style(globals_)));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (value_.on_click && !value_.disabled) {
            value_.on_click(!value_.checked);
        }
    });
}

// The ring's right overhang is subtracted because the label gap is measured from the box: 30 - 5 +
// 10 puts the text at 35. A text of 60.3 px gives 95.3, rounded up to 96 so the last glyph is not
// cut.
QSize CheckboxView::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double text = metrics.horizontalAdvance(value_.label);
    return {static_cast<int>(std::ceil(checkbox_ring_rect().width() - checkbox_ring_overhang +
                                       label_gap + text)),
            static_cast<int>(checkbox_ring_rect().height())};
}

bool CheckboxView::focus_ring_shown() const {
    return value_.focusable && !value_.disabled && hasFocus();
}

// The ring depends on hasFocus(), so gaining or losing focus needs a repaint.
void CheckboxView::focusInEvent(QFocusEvent* event) {
    update();
    QAbstractButton::focusInEvent(event);
}

void CheckboxView::focusOutEvent(QFocusEvent* event) {
    update();
    QAbstractButton::focusOutEvent(event);
}

void CheckboxView::paintEvent(QPaintEvent*) {
    const palette::Palette& colors = palette::palette(globals_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (value_.disabled) {
        // The opacity applies to everything drawn after it, label included.
        painter.setOpacity(0.5);
    }
    const QRectF box = checkbox_box_rect();
    if (value_.checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.key);
        painter.drawRoundedRect(box, 6, 6);
        // Passing the device pixel ratio keeps the icon sharp on scaled screens.
        const QPixmap check = icon_pixmap("icons/check-bold.svg", QSize(check_px, check_px),
                                          colors.key_foreground, devicePixelRatioF());
        painter.drawPixmap(
            QPointF(box.center().x() - check_px / 2, box.center().y() - check_px / 2), check);
    } else {
        painter.setPen(QPen(kit::kit_color(globals_, "input.border"), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the 1.5 px pen keeps the stroke inside the box. The radius shrinks by
        // the same 0.75, so the outer corner still measures 6 like the filled box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 5.25, 5.25);
    }
    if (focus_ring_shown()) {
        painter.setPen(QPen(kit::kit_color(globals_, "ring"), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(checkbox_ring_rect().adjusted(1, 1, -1, -1), 10, 10);
    }
    const TextStyle style = label_style(globals_);
    painter.setPen(style.color);
    painter.setFont(font());
    // QRectF::right() is the true edge, 5 + 20 = 25, so the label starts at 35 as sizeHint
    // assumes.
    const double left = box.right() + label_gap;
    // Plain text: drawText never reads markup.
    painter.drawText(QRectF(left, 0, width() - left, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, value_.label);
}

}  // namespace vorlamen::design
