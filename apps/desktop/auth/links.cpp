/*
 * Draws and drives a clickable text link and lays a plain text and a link side by side. Mouse and
 * keyboard both end in click(), which runs the stored callback only while the link is enabled.
 * Hover and focus are two separate flags: hover picks the palette colour, and focus decides
 * whether paintEvent adds a strip under the text.
 */
#include "auth/links.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "design/kit/theme_set.h"
#include "design/text_style.h"
#include "design/tracked_text.h"

namespace vorlamen::auth {

TextLink::TextLink(framework::AppContext& context, const QString& id, const QString& label,
                   QWidget* parent)
    : QLabel(label, parent), context_(context) {
    setObjectName(id);
    setTextFormat(Qt::PlainText);
    setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                 .size_px = 14,
                                 .weight = 500,
                                 .line_height = 18,
                                 .color = {}}));
    setFixedHeight(18);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    refresh_colour();
}

// Only unmodified keys count as a click, so Ctrl+Enter or Shift+Space goes on to QLabel. The event
// is accepted before click() and nothing touches the link afterwards, because the callback may
// delete it.
void TextLink::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TextLink::focusInEvent(QFocusEvent* event) {
    // Focus given by a mouse press shows no strip; focus from Tab, a shortcut or code does.
    focus_shown_ = event->reason() != Qt::MouseFocusReason;
    QLabel::focusInEvent(event);
    update();
}

void TextLink::focusOutEvent(QFocusEvent* event) {
    focus_shown_ = false;
    QLabel::focusOutEvent(event);
    update();
}

void TextLink::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (focus_shown_ && hasFocus()) {
        QPainter painter(this);
        // With the fixed height of 18 the strip covers pixel rows 16 and 17, over whatever QLabel
        // drew there.
        painter.fillRect(QRect(0, height() - 2, width(), 2),
                         design::kit::kit_color(context_.globals(), "ring"));
    }
}

void TextLink::click() {
    if (on_click_ && isEnabled()) {
        on_click_();
    }
}

void TextLink::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the link and released outside its rectangle does not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        click();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void TextLink::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refresh_colour();
    QLabel::enterEvent(event);
}

void TextLink::leaveEvent(QEvent* event) {
    hovered_ = false;
    refresh_colour();
    QLabel::leaveEvent(event);
}

// The colour is looked up at each call, from the constructor and on entering or leaving, and goes
// into the palette that QLabel paints its text with.
void TextLink::refresh_colour() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText,
                     design::kit::kit_color(context_.globals(), hovered_ ? "link.hover" : "link"));
    setPalette(colours);
}

TextLink* text_link(framework::AppContext& context, const QString& id, const QString& label,
                    QWidget* parent) {
    return new TextLink(context, id, label, parent);
}

QWidget* link_row(framework::AppContext& context, const QString& text, TextLink* link,
                  QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new design::TextLabel(
        text, {.family = QStringLiteral("Rubik"),
               .size_px = 14,
               .weight = 400,
               .line_height = 18,
               .color = design::kit::kit_color(context.globals(), "foreground")});
    label->setObjectName(QStringLiteral("link-row-text"));
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // Adding the link to the layout makes the row its parent, so deleting the row deletes the link
    // too.
    layout->addWidget(link, 0, Qt::AlignVCenter);
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

}  // namespace vorlamen::auth
