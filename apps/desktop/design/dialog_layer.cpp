#include "design/dialog_layer.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "shell/globals/standard_frame.h"

namespace vorlamen::design {

int dialog_layer_radius(const QWidget& window) {
    if (is_standard_frame_window(&window)) {
        return 0;
    }
    return std::min(window.width(), window.height()) >= 96 ? 47 : 31;
}

DialogLayer::DialogLayer(framework::AppContext& context, QWidget* window) : QWidget(window) {
    fill_ = kit::kit_color(context.globals(), "background");
    fill_.setAlphaF(fill_.alphaF() * 0.8f);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    mark_overlay(*this);
    if (window != nullptr) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    raise();
}

int DialogLayer::radius() const {
    return parentWidget() == nullptr ? 0 : dialog_layer_radius(*parentWidget());
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void DialogLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = radius();
    QPainterPath path;
    // Circular arcs; the large radius pairs with the frame's smoothed corners once those exist.
    path.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(path, fill_);
}

DialogLayer* dialog_layer(framework::AppContext& context, QWidget* window) {
    return new DialogLayer(context, window);
}

DialogCard::DialogCard(const framework::AppGlobals& globals, QWidget* parent)
    : QFrame(parent), card_(palette::palette(globals).card) {
    setFixedWidth(400);
}

void DialogCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 32, 32);
    painter.fillPath(path, card_);
}

void DialogCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace vorlamen::design
