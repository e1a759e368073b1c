#include "design/switch.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::design {

namespace {

constexpr double inset = 3;
constexpr double thumb = 18;
constexpr double border = 1.5;

}  // namespace

QRectF switch_thumb_rect(bool checked, bool disabled) noexcept {
    const double x = checked && !disabled ? switch_width - inset - thumb : inset;
    return {x, inset, thumb, thumb};
}

SwitchView::SwitchView(const framework::AppGlobals& globals, Switch value, QWidget* parent)
    : QAbstractButton(parent), globals_(globals), value_(std::move(value)) {
    setObjectName(value_.id);
    setCheckable(true);
    setChecked(value_.checked);
    if (value_.disabled) {
        setEnabled(false);
    }
    if (!value_.label.isEmpty()) {
        setAccessibleName(value_.label);
    }
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!value_.disabled) {
        setCursor(Qt::PointingHandCursor);
    }
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (value_.on_click && !value_.disabled) {
            // The owner may set a new value, and with it a new handler, from within the call.
            const std::function<void(bool)> on_click = value_.on_click;
            on_click(!value_.checked);
        }
    });
}

void SwitchView::set_value(Switch value) {
    value_ = std::move(value);
    if (objectName() != value_.id) {
        setObjectName(value_.id);
    }
    if (isChecked() != value_.checked) {
        setChecked(value_.checked);
    }
    if (testAttribute(Qt::WA_ForceDisabled) != value_.disabled) {
        setEnabled(!value_.disabled);
        if (value_.disabled) {
            unsetCursor();
        } else {
            setCursor(Qt::PointingHandCursor);
        }
    }
    if (accessibleName() != value_.label) {
        setAccessibleName(value_.label);
    }
    update();
}

QSize SwitchView::sizeHint() const {
    return {static_cast<int>(switch_width + 2 * switch_ring),
            static_cast<int>(switch_height + 2 * switch_ring)};
}

QRectF SwitchView::track_rect() const noexcept {
    return {switch_ring, switch_ring, switch_width, switch_height};
}

bool SwitchView::hitButton(const QPoint& pos) const {
    return track_rect().contains(pos);
}

void SwitchView::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    ring_shown_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                  reason == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void SwitchView::focusOutEvent(QFocusEvent* event) {
    ring_shown_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void SwitchView::mousePressEvent(QMouseEvent* event) {
    ring_shown_ = false;
    update();
    QAbstractButton::mousePressEvent(event);
}

void SwitchView::paintEvent(QPaintEvent*) {
    const palette::Palette& colors = palette::palette(globals_);
    const bool on = value_.checked && !value_.disabled;
    QColor track = kit::kit_color(globals_, "muted.background");
    QColor knob = value_.disabled ? kit::kit_color(globals_, "input.border")
                                  : (on ? colors.key_foreground : colors.subtle_foreground);
    if (on) {
        track = colors.key;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = track_rect();
    const double radius = pill.height() / 2;
    if (ring_shown_ && hasFocus()) {
        const QRectF outer = pill.adjusted(-4, -4, 4, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::kit_color(globals_, "ring"));
        painter.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
        const QRectF inner = pill.adjusted(-2, -2, 2, 2);
        painter.setBrush(kit::kit_color(globals_, "background"));
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(pill, radius, radius);
    if (!value_.checked && !value_.disabled) {
        const QRectF edge = pill.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(kit::kit_color(globals_, "input.border"), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    painter.drawEllipse(
        switch_thumb_rect(value_.checked, value_.disabled).translated(pill.topLeft()));
}

}  // namespace vorlamen::design
