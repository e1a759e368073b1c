/*
 * Builds the small widgets that form rows are made of, and the bordered box that holds an input.
 * The button helpers share one pattern: a kit button gets an object name, transparent resting
 * colours and theme hover colours, and then its label or icon is added to the button's own row
 * layout. `add_link` builds on `text_button`, and `tag_chip` on `icon_button`, each overriding the
 * size the inner helper set. The setters compare before they write, so a refresh may call them
 * again at little cost. `FieldBox` keeps only the focus and error flags it paints from, and
 * forwards presses to its input.
 */
#include "command/form/form_row_widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "command/form/form_rows_view.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::command::form {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// HexArgb keeps the alpha channel, which the default name would drop: half-transparent red becomes
// "#80ff0000", a form Qt style sheets read.
QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

}  // namespace

// Sized in pixels, not points, so that text keeps its proportion to the pixel heights and widths
// fixed in these helpers.
QFont rubik(int px, QFont::Weight weight) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

// Item texts come from other people's shares: never read as markup.
QLabel* plain_label(QWidget* parent, int px, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rubik(px, weight));
    return label;
}

// WindowText stands for both roles in the comparison, because the two are written together here.
// An unchanged colour returns before setPalette, which would send the widget a palette change
// event.
void set_colour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == colour) {
        return;
    }
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void set_text_if(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

// The label is a child named `id` + "-label", so both parts can be found by object name. Callers
// may change the height afterwards, as `add_link` does.
design::kit::Button* text_button(framework::AppContext& context, const QString& id,
                                 const QString& label, const QColor& colour, QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    button->set_radius(8);
    button->setFixedHeight(28);
    const QColor hover = design::kit::kit_color(context.globals(), "muted.background");
    button->set_colors(
        {Qt::transparent, hover, hover, colour, Qt::transparent},
        {Qt::transparent, Qt::transparent, Qt::transparent, colour, Qt::transparent});
    button->set_focus_ring(design::kit::kit_color(context.globals(), "ring"));
    button->setCursor(Qt::PointingHandCursor);
    auto* text = plain_label(button, 14, QFont::Medium);
    text->setObjectName(id + QStringLiteral("-label"));
    text->setText(label);
    // The kit's theme styles labels inside buttons, so a palette alone would not hold.
    text->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    button->row()->setContentsMargins(8, 0, 8, 0);
    button->row()->addWidget(text);
    return button;
}

design::kit::Button* icon_button(framework::AppContext& context, const QString& id,
                                 std::string_view icon, int icon_px, const QString& tooltip,
                                 QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    button->set_radius(8);
    button->setFixedSize(32, 32);
    const QColor hover = design::kit::kit_color(context.globals(), "muted.background");
    const QColor muted = design::kit::kit_color(context.globals(), "muted.foreground");
    button->set_colors({Qt::transparent, hover, hover, muted, Qt::transparent},
                       {Qt::transparent, Qt::transparent, Qt::transparent, muted, Qt::transparent});
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // Without focus by click, pressing the button leaves the keyboard focus where it is, for
    // instance in the input being typed in.
    button->setFocusPolicy(Qt::NoFocus);
    auto* view = new design::IconView(icon, icon_px, muted, design::IconView::Look::Tinted, button);
    view->setObjectName(id + QStringLiteral("-icon"));
    button->row()->setContentsMargins(0, 0, 0, 0);
    button->row()->addWidget(view, 0, Qt::AlignCenter);
    return button;
}

// The icon view is replaced, not altered: the old one is found by type among the button's
// children, deleted, and a new one takes its name and place. Only the path is compared, so
// `icon_px` counts just when the path differs. A button without an icon gets one, since deleting
// null does nothing.
void set_button_icon(framework::AppContext& context, design::kit::Button* button,
                     std::string_view icon, int icon_px) {
    auto* view = button->findChild<design::IconView*>();
    if (view != nullptr && view->path() == qtext(icon)) {
        return;
    }
    delete view;
    const QColor muted = design::kit::kit_color(context.globals(), "muted.foreground");
    auto* fresh =
        new design::IconView(icon, icon_px, muted, design::IconView::Look::Tinted, button);
    fresh->setObjectName(button->objectName() + QStringLiteral("-icon"));
    button->row()->addWidget(fresh, 0, Qt::AlignCenter);
}

design::kit::Button* add_link(framework::AppContext& context, const QString& id,
                              const QString& label, const QColor& colour, QWidget* parent) {
    auto* button = text_button(context, id, label, colour, parent);
    auto* plus =
        new design::IconView("icons/plus.svg", 16, colour, design::IconView::Look::Tinted, button);
    // `text_button` has already put the label in the row, so index 0 places the plus to its left.
    button->row()->insertWidget(0, plus);
    button->row()->setSpacing(4);
    // Must follow `text_button`, which fixes the height at 28.
    button->setFixedHeight(34);
    return button;
}

int measure_text_width(const QString& text, int px, QFont::Weight weight) {
    if (text.isEmpty()) {
        return 0;
    }
    // Rounded up, so a fractional advance is not cut: 41.2 px gives 42.
    return static_cast<int>(std::ceil(QFontMetricsF(rubik(px, weight)).horizontalAdvance(text)));
}

QWidget* tag_chip(FormViewPort& port, const std::string& text, QWidget* parent) {
    const QColor border = design::kit::kit_color(port.context().globals(), "input.border");
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("tag-chip"));
    chip->setFixedHeight(34);
    // The radius is half the fixed height of 34, which makes the ends full half circles. The id
    // selector keeps the border off the label and button inside.
    chip->setStyleSheet(QStringLiteral("#tag-chip { border: 1.5px solid %1; border-radius: 17px; }")
                            .arg(css(border)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(4);
    auto* label = plain_label(chip, 14, QFont::DemiBold);
    label->setText(qtext(text));
    row->addWidget(label);
    auto* remove = icon_button(port.context(), QStringLiteral("remove-tag-") + qtext(text),
                               "icons/x.svg", 14, QString(), chip);
    // Replaces the 32 by 32 that `icon_button` fixed, leaving 6 px above and below within the
    // chip's 34.
    remove->setFixedSize(22, 22);
    // The text is captured by value because the chip outlives the caller's string. The port is
    // captured by reference and so must outlive the chip. With the chip as context, the connection
    // ends when the chip is deleted.
    QObject::connect(remove, &QAbstractButton::clicked, chip, [&port, text] {
        port.form().remove_tag(text);
        port.changed();
    });
    row->addWidget(remove);
    return chip;
}

// --- FieldBox ----------------------------------------------------------------------------------

FieldBox::FieldBox(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals), row_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("field-box"));
    setFixedHeight(box_height);
    row_->setContentsMargins(10, 0, 10, 0);
    row_->setSpacing(8);
    // The whole box shows the text cursor, since a press on its padding also focuses the input.
    setCursor(Qt::IBeamCursor);
}

// An earlier input is taken out of the layout but neither deleted nor hidden, as the box does not
// own it. If it was deleted meanwhile, `input_` already reads null and there is nothing to remove.
void FieldBox::set_input(QWidget* input) {
    if (input_ == input) {
        return;
    }
    if (input_ != nullptr) {
        row_->removeWidget(input_);
    }
    input_ = input;
    row_->addWidget(input, 1);
}

void FieldBox::set_state(bool focused, bool invalid) {
    if (focused_ == focused && invalid_ == invalid) {
        return;
    }
    focused_ = focused;
    invalid_ = invalid;
    update();
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const design::palette::Palette& palette = design::palette::palette(globals_);
    // The error colour wins over focus, so an invalid field being edited still shows as invalid.
    const QColor edge = invalid_   ? palette.error
                        : focused_ ? design::kit::kit_color(globals_, "ring")
                                   : design::kit::kit_color(globals_, "input.border");
    painter.setPen(QPen(edge, 1.5));
    painter.setBrush(palette.card);
    // The pen is centred on the path, so insetting by half its 1.5 px keeps the stroke inside the
    // widget: a 200 by 36 box draws a 198.5 by 34.5 rectangle.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
}

void FieldBox::mousePressEvent(QMouseEvent* event) {
    if (input_ != nullptr && event->button() == Qt::LeftButton) {
        // Taken here: the focus renders the form again, which may delete this box, so the press
        // must not travel on to its parent.
        event->accept();
        // No member may be touched after this call, which is why the return follows at once.
        input_->setFocus(Qt::MouseFocusReason);
        return;
    }
    // Other buttons, and a box with no input, get Qt's default handling.
    QWidget::mousePressEvent(event);
}

}  // namespace vorlamen::command::form
