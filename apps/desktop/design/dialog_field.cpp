/*
 * Builds a labelled text input for dialogs as a column: label, painted frame, optional extra
 * widget, optional message. The frame asks the view for its border colour at each paint, so a
 * focus change needs only a repaint. One event filter on the frame and the input turns presses
 * into focus and focus changes into repaints. Text changes and toggle clicks both end in
 * refresh_toggle, which replaces the reveal toggle and sets the row's right margin to suit.
 */
#include "design/dialog_field.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/reveal_toggle.h"
#include "design/tracked_text.h"

namespace vorlamen::design {

namespace {

TextStyle rubik(int size, int weight, double line_height, QColor color) {
    return TextStyle{QStringLiteral("Rubik"), size, weight, line_height, std::move(color)};
}

class FieldFrame final : public QWidget {
  public:
    FieldFrame(const framework::AppGlobals& globals, const DialogFieldView& field)
        : globals_(globals), field_(field) {
        setObjectName("dialog-field-frame");
        setFixedHeight(44);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The inset is half the 1.5 px pen, so the whole stroke falls inside the widget instead of
        // losing its outer half to clipping.
        path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.fillPath(path, kit::kit_color(globals_, "background"));
        painter.setPen(QPen(field_.border_color(), 1.5));
        painter.drawPath(path);
    }

  private:
    const framework::AppGlobals& globals_;
    const DialogFieldView& field_;
};

}  // namespace

// `field.input` must not be null, as it is used without a check; `trailing` and `below` may be
// null and are then left out.
DialogFieldView::DialogFieldView(const framework::AppGlobals& globals, DialogField field,
                                 QWidget* parent)
    : QWidget(parent), globals_(globals), field_(std::move(field)) {
    const palette::Palette& colors = palette::palette(globals);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* label =
        new TextLabel(field_.label, rubik(14, 500, 20, kit::kit_color(globals, "foreground")));
    label->setObjectName("dialog-field-label");
    column->addWidget(label);

    frame_ = new FieldFrame(globals, *this);
    auto* row = new QHBoxLayout(frame_);
    row->setSpacing(8);
    row->setContentsMargins(12, 0, 12, 0);
    // The style's colour stays empty because the text colour is set through the palette below.
    field_.input->setFont(design_font(rubik(14, 400, 20, {})));
    QPalette input_palette = field_.input->palette();
    // A transparent base lets the frame's own rounded fill show behind the text.
    input_palette.setColor(QPalette::Base, Qt::transparent);
    input_palette.setColor(QPalette::Text, kit::kit_color(globals, "foreground"));
    field_.input->setPalette(input_palette);
    field_.input->set_masked(field_.masked && !field_.revealed);
    row->addWidget(field_.input, 1);
    if (field_.trailing != nullptr) {
        row->addWidget(field_.trailing);
    }
    column->addWidget(frame_);
    if (field_.below != nullptr) {
        column->addWidget(field_.below);
    }
    if (field_.message) {
        const auto& [text, is_error] = *field_.message;
        auto* message = new TextLabel(
            text, rubik(12, 400, 16,
                        is_error ? colors.error : kit::kit_color(globals, "muted.foreground")));
        message->setObjectName("dialog-field-message");
        column->addWidget(message);
    }
    frame_->installEventFilter(this);
    field_.input->installEventFilter(this);
    connect(field_.input, &QLineEdit::textChanged, this, [this] { refresh_toggle(); });
    refresh_toggle();
}

// The order of the tests is the priority: an invalid field keeps the error colour even while
// focused.
QColor DialogFieldView::border_color() const {
    const palette::Palette& colors = palette::palette(globals_);
    if (field_.invalid) {
        return colors.error;
    }
    if (field_.input->hasFocus()) {
        return colors.key_mark;
    }
    return kit::kit_color(globals_, "input.border");
}

void DialogFieldView::refresh_toggle() {
    if (!field_.masked) {
        return;
    }
    // The cast relies on the constructor having given the frame a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(frame_->layout());
    toggle_ =
        field::replace_reveal_toggle(*row, toggle_, field::reveal_toggle(globals_, field_.input));
    if (toggle_ != nullptr) {
        // The toggle's icon and tooltip follow the mask it flips.
        connect(static_cast<QAbstractButton*>(toggle_), &QAbstractButton::clicked, this, [this] {
            // Queued, so the button is replaced only after its own clicked signal has returned,
            // not while it is still emitting.
            QMetaObject::invokeMethod(
                this, [this] { refresh_toggle(); }, Qt::QueuedConnection);
        });
    }
    row->setContentsMargins(12, 0, toggle_ != nullptr ? 4 : 12, 0);
}

// Only watches: the base class's result is returned, so the frame and the input still get their
// events.
bool DialogFieldView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A left press on the frame's padding, outside the input itself, also starts typing.
        field_.input->setFocus(Qt::MouseFocusReason);
    }
    if (watched == field_.input &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        frame_->update();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vorlamen::design
