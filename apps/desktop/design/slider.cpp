#include "design/slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::design {

namespace {

constexpr double thumb = 24;
constexpr double half = thumb / 2;
constexpr double track_height = 8;
constexpr double ring = 34;

}  // namespace

SliderGeometry slider_geometry(double width, double position) noexcept {
    const double rail = std::max(0.0, width - thumb);
    const double centre = half + rail * std::clamp(position, 0.0, 1.0);
    const double track_top = (slider_height - track_height) / 2;
    return {.track = {0, track_top, width, track_height},
            .fill = {0, track_top, centre, track_height},
            .thumb = {centre - half, 0, thumb, thumb},
            .ring = {centre - ring / 2, -slider_ring_overhang, ring, ring}};
}

std::optional<SliderKey> slider_key(int key, Qt::KeyboardModifiers modifiers) noexcept {
    // The keypad flag is not a held modifier.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (held != Qt::NoModifier) {
        return std::nullopt;
    }
    switch (key) {
        case Qt::Key_Left:
            return SliderKey::Left;
        case Qt::Key_Right:
            return SliderKey::Right;
        case Qt::Key_Home:
            return SliderKey::Home;
        case Qt::Key_End:
            return SliderKey::End;
        default:
            return std::nullopt;
    }
}

SliderView::SliderView(const framework::AppGlobals& globals, Slider value, QWidget* parent)
    : QWidget(parent), globals_(globals), value_(std::move(value)) {
    setAccessibleName(value_.label);
    setFocusPolicy(value_.focusable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(0);
    setFixedHeight(static_cast<int>(slider_height + 2 * slider_ring_overhang));
}

QSize SliderView::sizeHint() const {
    return {200, static_cast<int>(slider_height + 2 * slider_ring_overhang)};
}

SliderGeometry SliderView::geometry_now() const noexcept {
    SliderGeometry parts = slider_geometry(width(), value_.state ? value_.state->position() : 0);
    for (QRectF* part : {&parts.track, &parts.fill, &parts.thumb, &parts.ring}) {
        part->translate(0, slider_ring_overhang);
    }
    return parts;
}

void SliderView::set_from_x(double x) {
    if (value_.state == nullptr) {
        return;
    }
    const double rail = std::max(1.0, width() - thumb);
    const double position = std::clamp((x - half) / rail, 0.0, 1.0);
    SliderState& state = *value_.state;
    state.set_value(state.min() + position * (state.max() - state.min()));
    update();
}

void SliderView::keyPressEvent(QKeyEvent* event) {
    const std::optional<SliderKey> key = slider_key(event->key(), event->modifiers());
    if (!key || value_.state == nullptr) {
        event->ignore();
        return;
    }
    value_.state->move_by(slider_key_amount(*value_.state, *key));
    update();
    event->accept();
}

void SliderView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        set_from_x(event->position().x());
    }
}

void SliderView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
        set_from_x(event->position().x());
    }
}

void SliderView::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void SliderView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void SliderView::paintEvent(QPaintEvent*) {
    const palette::Palette& colors = palette::palette(globals_);
    const SliderGeometry parts = geometry_now();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::kit_color(globals_, "border"));
    painter.drawRoundedRect(parts.track, track_height / 2, track_height / 2);
    painter.setBrush(colors.key_mark);
    painter.drawRoundedRect(parts.fill, track_height / 2, track_height / 2);
    painter.setBrush(value_.thumb_border.value_or(colors.card));
    painter.drawEllipse(parts.thumb);
    painter.setBrush(colors.key_mark);
    painter.drawEllipse(parts.thumb.adjusted(4, 4, -4, -4));
    if (hasFocus()) {
        painter.setPen(QPen(kit::kit_color(globals_, "ring"), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(parts.ring.adjusted(1, 1, -1, -1));
    }
}

}  // namespace vorlamen::design
