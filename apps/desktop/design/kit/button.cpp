/*
 * Paints a push button by hand and lets a row layout place the child widgets that form its
 * content. The event handlers only change small flags (focus shown, loading, spinner angle) and
 * ask for a repaint; `paintEvent` then derives the whole look from those flags and Qt's own
 * enabled, down and hover states. While loading, a timer turns the spinner.
 */
#include "design/kit/button.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

#include "design/icon_pixmap.h"

namespace vorlamen::design::kit {

Button::Button(QWidget* parent) : QAbstractButton(parent), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(12, 0, 12, 0);
    row_->setSpacing(8);
    row_->setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void Button::set_colors(const ButtonColors& enabled, const ButtonColors& disabled) {
    enabled_ = enabled;
    disabled_ = disabled;
    update();
}

void Button::set_radius(double radius) {
    radius_ = radius;
    update();
}

void Button::set_focus_ring(const QColor& colour) {
    focus_ring_ = colour;
    update();
}

// Layout items without a widget, such as spacers, are passed over. `timer_` is 0 while no timer
// runs, so a repeated call with the same value neither starts a second timer nor kills one twice.
void Button::set_loading(bool loading) {
    loading_ = loading;
    for (int i = 0; i < row_->count(); ++i) {
        if (QWidget* child = row_->itemAt(i)->widget()) {
            child->setVisible(!loading);
        }
    }
    if (loading && timer_ == 0) {
        timer_ = startTimer(50);
    } else if (!loading && timer_ != 0) {
        killTimer(timer_);
        timer_ = 0;
    }
    update();
}

void Button::timerEvent(QTimerEvent*) {
    // 30 degrees every 50 ms makes a full turn in 12 ticks, about 600 ms; the remainder keeps the
    // angle below 360.
    turn_ = (turn_ + 30) % 360;
    update();
}

// The order decides when several states hold: disabled wins over pressed, and pressed over hover,
// as a pressed button is normally under the mouse too.
QColor Button::current_background() const {
    if (!isEnabled()) {
        return disabled_.background;
    }
    if (isDown()) {
        return enabled_.pressed;
    }
    if (underMouse()) {
        return enabled_.hover;
    }
    return enabled_.background;
}

// Width comes from the row with its margins, height from the button's present height, or 36 if
// that is zero; neither goes below the minimum size.
QSize Button::sizeHint() const {
    return QSize(row_->sizeHint().width(), height() > 0 ? height() : 36).expandedTo(minimumSize());
}

QSize Button::minimumSizeHint() const {
    return QSize(row_->minimumSize().width(), minimumHeight());
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonColors& colors = isEnabled() ? enabled_ : disabled_;
    QPainterPath plate;
    // Half a pixel in, the 1 px border lies on whole pixels and isn't cut at the widget's edge.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(plate, current_background());
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(plate);
    if (focus_shown_ && hasFocus() && focus_ring_.isValid()) {
        // On a plate of nearly the ring's colour (the accent button) the ring would not show:
        // it is drawn a little inside, in the label's colour, instead.
        const QColor plate_colour = current_background();
        // Sum of the channel differences, 0 to 765. A plate of (10, 20, 30) and a ring of (40, 50,
        // 60) differ by 90, so they count as alike. A mostly transparent plate never does, since
        // what shows is the colour behind it.
        const int distance = std::abs(plate_colour.red() - focus_ring_.red()) +
                             std::abs(plate_colour.green() - focus_ring_.green()) +
                             std::abs(plate_colour.blue() - focus_ring_.blue());
        const bool alike = plate_colour.alpha() > 128 && distance < 120;
        const double inset = alike ? 3 : 1;
        painter.setPen(QPen(alike ? colors.label : focus_ring_, 2));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks with the inset so that the curves stay parallel: 12 becomes 11 or 9.
        // It stops at 0 for nearly square plates.
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                std::max(0.0, radius_ - inset), std::max(0.0, radius_ - inset));
    }
    if (loading_) {
        const QPixmap loader = icon_pixmap("icons/loader-circle.svg", QSize(18, 18), colors.label,
                                           devicePixelRatioF());
        // The origin moves to the centre before rotating, so the 18 px icon, drawn from -9, spins
        // about its own middle.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(turn_);
        painter.drawPixmap(QPointF(-9, -9), loader);
    }
}

void Button::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void Button::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void Button::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !loading_ &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::focusInEvent(QFocusEvent* event) {
    // A press focuses the button too; only the keyboard's way there (or the program's) shows.
    focus_shown_ = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void Button::focusOutEvent(QFocusEvent* event) {
    focus_shown_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

// The base class never sees a press made while loading, so the button doesn't go down. Accepting
// the event keeps it from passing on to the parent widget.
void Button::mousePressEvent(QMouseEvent* event) {
    if (loading_) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

}  // namespace vorlamen::design::kit
