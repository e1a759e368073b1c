#include "auth/links.h"

#include <QMouseEvent>

namespace vorlamen::auth {

TextLink::TextLink(framework::AppContext& context, const QString& id, const QString& label,
                   QWidget* parent)
    : QLabel(label, parent), context_(context) {
    setObjectName(id);
    setTextFormat(Qt::PlainText);
}

void TextLink::click() {
    if (on_click_) {
        on_click_();
    }
}

void TextLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
}

void TextLink::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
}

void TextLink::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
}

void TextLink::refresh_colour() {}

TextLink* text_link(framework::AppContext& context, const QString& id, const QString& label,
                    QWidget* parent) {
    return new TextLink(context, id, label, parent);
}

QWidget* link_row(framework::AppContext& context, const QString& text, TextLink* link,
                  QWidget* parent) {
    (void)context;
    (void)text;
    auto* row = new QWidget(parent);
    link->setParent(row);
    return row;
}

}  // namespace vorlamen::auth
