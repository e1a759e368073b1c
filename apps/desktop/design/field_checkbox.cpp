/*
 * Draws a checkbox row from a small painted box and a text label, both of which let mouse events
 * through to the row. A left click or a plain Space calls `on_change` with the opposite of the
 * stored state; the stored state itself does not change here, so showing a new one takes a new
 * view. The row also tracks how it got the focus, to decide whether to paint the ring.
 */
#include "design/field_checkbox.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/tracked_text.h"

namespace vorlamen::design::field {

namespace {

constexpr int box_px = 20;
constexpr int check_px = 14;

// Painted from the `checked` value it was built with; the member is not changed afterwards.
class Box final : public QWidget {
  public:
    Box(const framework::AppGlobals& globals, bool checked, QWidget* parent)
        : QWidget(parent), globals_(globals), checked_(checked) {
        setFixedSize(box_px, box_px);
        // A click on the box has to reach the row, which handles the release.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const palette::Palette& colors = palette::palette(globals_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF edge = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(checked_ ? colors.key : kit::kit_color(globals_, "input.border"), 1.5));
        painter.setBrush(checked_ ? colors.key : colors.card);
        painter.drawRoundedRect(edge, 5.25, 5.25);
        if (checked_) {
            const QPixmap check = icon_pixmap("icons/check.svg", QSize(check_px, check_px),
                                              colors.key_foreground, devicePixelRatioF());
            // Centred: (20 - 14) / 2 leaves 3 px on each side.
            painter.drawPixmap((box_px - check_px) / 2, (box_px - check_px) / 2, check);
        }
    }

  private:
    const framework::AppGlobals& globals_;
    bool checked_;
};

}  // namespace

CheckboxView::CheckboxView(const framework::AppGlobals& globals, Checkbox value, QWidget* parent)
    : QWidget(parent), value_(std::move(value)) {
    setObjectName(value_.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ring_ = kit::kit_color(globals, "ring");
    auto* row = new QHBoxLayout(this);
    // Room on the left for the focus ring around the box.
    row->setContentsMargins(3, 4, 0, 0);
    row->setSpacing(10);
    box_ = new Box(globals, value_.checked, this);
    auto* text = new TextLabel(value_.label,
                               {.family = QStringLiteral("Rubik"),
                                .size_px = 14,
                                .weight = 400,
                                .line_height = 19,
                                .color = palette::palette(globals).subtle_foreground},
                               this);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text's own width must not widen the row: it takes what the box leaves over.
    text->setMinimumWidth(0);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_ = text;
    row->addWidget(box_, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
}

void CheckboxView::keyPressEvent(QKeyEvent* event) {
    // Space with a modifier goes to the base class. A plain Space is accepted even without a
    // callback, so it does not travel on to the parent.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (value_.on_change) {
            value_.on_change(!value_.checked);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckboxView::focusInEvent(QFocusEvent* event) {
    // Focus from a mouse click shows no ring; focus by Tab does.
    focus_shown_ = event->reason() != Qt::MouseFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void CheckboxView::focusOutEvent(QFocusEvent* event) {
    focus_shown_ = false;
    QWidget::focusOutEvent(event);
    update();
}

void CheckboxView::paintEvent(QPaintEvent*) {
    if (focus_shown_ && hasFocus()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ring_, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box_->geometry()).adjusted(-3, -3, 3, 3), 8, 8);
    }
}

void CheckboxView::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside changes nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        value_.on_change) {
        value_.on_change(!value_.checked);
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vorlamen::design::field
