/*
 * Shows a row of text segments, draws at most one as selected and reports clicks by index. The
 * selection is fixed when the view is built: a click calls the owner's callback and changes
 * neither the checked state nor the painting, so showing another choice takes a new view. The
 * container paints the frame's background, and each segment paints its plate, focus border and
 * label over it.
 */
#include "design/segmented.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <utility>

#include "design/element_id.h"
#include "design/kit/theme_set.h"
#include "design/text_style.h"

namespace vorlamen::design {

namespace {

constexpr int segment_height = 32;
constexpr double segment_padding = 12;
constexpr double segment_border = 2;

// Shared by the constructor, which takes the font from it for measuring, and by `paintEvent`,
// which takes the colour.
TextStyle segment_style(const framework::AppGlobals& globals, bool selected) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = selected ? 500 : 400,
            .line_height = 20,
            .color = kit::kit_color(globals, selected ? "foreground" : "muted.foreground")};
}

}  // namespace

SegmentView::SegmentView(const framework::AppGlobals& globals, const SegmentOption& option,
                         bool selected, QWidget* parent)
    : QAbstractButton(parent), globals_(globals), selected_(selected) {
    setText(option.label);
    // Has to come before setChecked, which Qt ignores on a button that is not checkable. The
    // checked state is for Qt; painting goes by `selected_`.
    setCheckable(true);
    setAutoExclusive(true);
    setChecked(selected);
    setFocusPolicy(option.focusable ? Qt::StrongFocus : Qt::NoFocus);
    setFont(design_font(segment_style(globals, selected)));
    if (!selected) {
        setCursor(Qt::PointingHandCursor);
    }
    // Needs the text and font set above, because `sizeHint` measures them.
    setFixedSize(sizeHint());
}

QSize SegmentView::sizeHint() const {
    const double advance = QFontMetricsF(font()).horizontalAdvance(text());
    // Rounded up so the text is not cut: an advance of 40.3 plus 24 of padding is 64.3, which
    // gives 65 px.
    return {static_cast<int>(std::ceil(advance + 2 * segment_padding)), segment_height};
}

QColor SegmentView::border_color() const {
    return hasFocus() ? kit::kit_color(globals_, "ring") : QColor(Qt::transparent);
}

void SegmentView::focusInEvent(QFocusEvent* event) {
    // The border colour depends on the focus, so a change of focus needs a repaint.
    update();
    QAbstractButton::focusInEvent(event);
}

void SegmentView::focusOutEvent(QFocusEvent* event) {
    update();
    QAbstractButton::focusOutEvent(event);
}

void SegmentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px pen is centred on the outline, so an inset of 1 keeps the whole stroke inside the
    // widget.
    const QRectF plate = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(border_color(), segment_border));
    painter.setBrush(selected_ ? kit::kit_color(globals_, "border") : QColor(Qt::transparent));
    painter.drawRoundedRect(plate, 9, 9);
    const TextStyle style = segment_style(globals_, selected_);
    painter.setPen(style.color);
    painter.setFont(font());
    // Plain text: drawText never reads markup.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

SegmentedView::SegmentedView(const framework::AppGlobals& globals, Segmented value, QWidget* parent)
    : QWidget(parent), globals_(globals), value_(std::move(value)) {
    setObjectName(value_.id);
    // The 32 px segments plus the 2 px margins above and below.
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    const std::string name = (value_.id + QStringLiteral("-segment")).toStdString();
    for (std::size_t i = 0; i < value_.options.size(); ++i) {
        auto* segment = new SegmentView(globals, value_.options[i], i == value_.selected, this);
        segment->setObjectName(element_id(name, i));
        // `i` is captured by value, so each segment reports its own index after the loop has
        // ended.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            if (value_.on_click) {
                value_.on_click(i);
            }
        });
        row->addWidget(segment);
        // Non-owning: the segments are children of this view, and Qt deletes them with it.
        segments_.push_back(segment);
    }
}

void SegmentedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::kit_color(globals_, "background"));
    painter.drawRoundedRect(rect(), 12, 12);
}

}  // namespace vorlamen::design
