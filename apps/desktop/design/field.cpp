/*
 * Builds the framed input: FieldView lays out the input, the trailing widget and the reveal toggle
 * in one row and paints the rounded frame behind them. Text changes in the input and clicks on the
 * toggle both lead to refresh_toggle, which renews the toggle and the right padding. Focus changes
 * only repaint, since the border is worked out from the current state at paint time.
 * labelled_field wraps such a view in a column with its label.
 */
#include "design/field.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/reveal_toggle.h"
#include "design/tracked_text.h"

namespace vorlamen::design::field {

namespace {

constexpr int frame_height = 48;
constexpr int padding = 14;
constexpr int padding_with_toggle = 6;

}  // namespace

FieldBorder field_border(bool invalid, bool focused) noexcept {
    if (invalid) {
        return FieldBorder::Error;
    }
    return focused ? FieldBorder::Ring : FieldBorder::Input;
}

// `field.input` must not be null: it is used at once without a check. `field` is moved into
// `field_` first, so everything below reads the member.
FieldView::FieldView(const framework::AppGlobals& globals, Field field, QWidget* parent)
    : QWidget(parent), globals_(globals), field_(std::move(field)) {
    if (field_.id) {
        setObjectName(*field_.id);
    }
    setFixedHeight(frame_height);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(padding, 0, padding, 0);
    field_.input->setFont(design_font({.family = QStringLiteral("JetBrains Mono"),
                                       .size_px = 14,
                                       .weight = 400,
                                       .line_height = 20,
                                       .color = {}}));
    field_.input->setFrame(false);
    QPalette input_palette = field_.input->palette();
    // A clear base lets the card colour painted by the frame show through the input.
    input_palette.setColor(QPalette::Base, Qt::transparent);
    input_palette.setColor(QPalette::Text, kit::kit_color(globals, "foreground"));
    field_.input->setPalette(input_palette);
    field_.input->setEnabled(!field_.disabled);
    if (field_.masked) {
        field_.input->set_masked(true);
    }
    row->addWidget(field_.input, 1);
    if (field_.trailing != nullptr) {
        row->addWidget(field_.trailing);
    }
    // The frame is painted by this widget, which gets no event of its own when the input gains or
    // loses focus.
    field_.input->installEventFilter(this);
    connect(field_.input, &QLineEdit::textChanged, this, [this] { refresh_toggle(); });
    // Text already in the input sends no textChanged here, so the first toggle is set up by hand.
    refresh_toggle();
}

FieldBorder FieldView::border() const {
    const bool focused = !field_.disabled && field_.input->hasFocus();
    return field_border(field_.invalid, focused);
}

int FieldView::right_padding() const {
    return layout()->contentsMargins().right();
}

void FieldView::refresh_toggle() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    QWidget* made = nullptr;
    if (field_.masked && !field_.disabled) {
        made = reveal_toggle(globals_, field_.input, field_.id);
    } else if (field_.masked && field_.input->text().isEmpty()) {
        // A disabled field gets no toggle to hide its text again, so once empty it goes back to
        // masked.
        field_.input->set_masked(true);
    }
    toggle_ = replace_reveal_toggle(*row, toggle_, made);
    if (toggle_ != nullptr) {
        // Tab goes from input to input: a toggle between a password and its repeat would take
        // the first press. The toggle is the pointer's.
        toggle_->setFocusPolicy(Qt::ClickFocus);
        // The toggle's icon and tooltip follow the mask it flips.
        connect(static_cast<QAbstractButton*>(toggle_), &QAbstractButton::clicked, this, [this] {
            // Queued, since the refresh can replace the toggle: it runs after the click has been
            // delivered, not inside the toggle's own signal.
            QMetaObject::invokeMethod(
                this, [this] { refresh_toggle(); }, Qt::QueuedConnection);
        });
    }
    // The margin is set at each refresh, so it returns from 6 to 14 px when the toggle goes.
    row->setContentsMargins(padding, 0, toggle_ != nullptr ? padding_with_toggle : padding, 0);
}

bool FieldView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_.input &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    // The events are only watched; passing on the base result leaves the input to handle them.
    return QWidget::eventFilter(watched, event);
}

void FieldView::mousePressEvent(QMouseEvent* event) {
    if (!field_.disabled && event->button() == Qt::LeftButton) {
        field_.input->setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void FieldView::paintEvent(QPaintEvent*) {
    const palette::Palette& colors = palette::palette(globals_);
    QColor edge = kit::kit_color(globals_, "input.border");
    switch (border()) {
        case FieldBorder::Error:
            edge = colors.error;
            break;
        case FieldBorder::Ring:
            edge = kit::kit_color(globals_, "ring");
            break;
        case FieldBorder::Input:
            break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half of the 1.5 px pen falls outside the path, so an inset of 0.75 px keeps the whole stroke
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    painter.fillPath(path, colors.card);
    painter.setPen(QPen(edge, 1.5));
    painter.drawPath(path);
}

QWidget* labelled_field(const framework::AppGlobals& globals, const QString& label, Field field,
                        bool invalid, QWidget* below) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QColor color =
        invalid ? palette::palette(globals).error : kit::kit_color(globals, "foreground");
    // The label goes in first and the field second: LabelledField finds them by these positions, 0
    // and 1.
    column->addWidget(new TrackedText(label,
                                      {.family = QStringLiteral("Rubik"),
                                       .size_px = 14,
                                       .weight = 500,
                                       .line_height = 18,
                                       .color = color},
                                      -0.01));
    // The `invalid` argument overrides the flag in `field`, so label and frame agree.
    field.invalid = invalid;
    column->addWidget(new FieldView(globals, std::move(field)));
    if (below != nullptr) {
        column->addWidget(below);
    }
    return box;
}

}  // namespace vorlamen::design::field
