/*
 * Draws a row's menu button and links it to the window's record of which menu is open. The button
 * keeps no open flag: painting and `set` compare its key with the window state, and a click only
 * passes the key to the window, which decides what opens or closes.
 */
#include "settings/pages/row_controls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {

RowMoreButton::RowMoreButton(SettingsWindow& window, const QString& id, OpenMenu key, int side)
    : window_(window), key_(std::move(key)) {
    setObjectName(id);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::IconView(
                          "icons/ellipsis-vertical.svg", 16,
                          design::kit::kit_color(window.context().globals(), "muted.foreground")),
                      0, Qt::AlignCenter);
}

void RowMoreButton::set(const QString& menu_id, std::vector<MenuChoice> choices, int offset) {
    // Comes before the early return so that a button whose menu has just closed is repainted
    // without its plate.
    update();
    if (window_.state().open_menu != key_) {
        return;
    }
    choices_ = std::move(choices);
    window_.show_popup(
        *this, menu_id,
        settings_popup_menu(window_, window_.state().menu_highlight, menu_id, choices_), offset);
}

void RowMoreButton::paintEvent(QPaintEvent*) {
    if (window_.state().open_menu != key_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(plate,
                     design::kit::kit_color(window_.context().globals(), "muted.background"));
}

void RowMoreButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release counts only inside the button, so a press can be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        window_.menu_key_action(key_);
    }
}

}  // namespace vorlamen::settings
