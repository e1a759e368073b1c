/*
 * Draws a `StripState` as a row of buttons and sends each click back as the button's id through
 * one callback. `set_state` compares the new state with the one shown and calls `rebuild` only
 * when something visible differs, so ordinary refreshes keep the widgets. The widget decides
 * nothing about which buttons appear or what they do.
 */
#include "command/row_actions/row_action_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "command/details/item_actions.h"
#include "design/fade.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "window/frameless_window.h"

namespace vorlamen::command {

namespace {

constexpr double rem = 16.0;

}  // namespace

RowActionStrip::RowActionStrip(const framework::AppGlobals& globals, Clicked clicked,
                               QWidget* parent)
    : QWidget(parent), globals_(globals), clicked_(std::move(clicked)) {
    setObjectName(QStringLiteral("row-actions"));
    // 6 rem of 16 pixels make a height of 96; the top margin takes 32 of them, leaving 64 for the
    // buttons, with 12 free at either side.
    setFixedHeight(static_cast<int>(6 * rem));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(0.75 * rem), static_cast<int>(2 * rem),
                            static_cast<int>(0.75 * rem), 0);
    row->setSpacing(8);
}

void RowActionStrip::set_state(StripState state) {
    // The entry "fill" runs is not drawn: a move to an entry with the same buttons keeps them.
    const bool same_look = built_ && state.buttons == state_.buttons &&
                           state.count_text == state_.count_text &&
                           state.count_at == state_.count_at;
    // Must follow the comparison, which needs the old state. It is stored even when the look is
    // the same, so `state()` hands out the current `fill_entry`.
    state_ = std::move(state);
    if (!same_look) {
        rebuild();
    }
}

void RowActionStrip::set_plain(bool plain) {
    if (plain != plain_) {
        plain_ = plain;
        update();
    }
}

void RowActionStrip::rebuild() {
    // Until this is set no state counts as looking the same, so the first `set_state` builds even
    // when given an empty state.
    built_ = true;
    ++builds_;
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleted later, not at once, because a rebuild can be the result of a click on one of
            // these very buttons, whose handler is then still running. Hiding it keeps the old
            // button from showing beside the new ones until the event loop deletes it.
            widget->deleteLater();
            widget->hide();
        }
        // `takeAt` hands the layout item to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    const auto click = [this](std::string id) {
        // Each handler owns a copy of its id, since `state_` can be replaced while the button is
        // still alive.
        return [this, id = std::move(id)](bool keyboard) {
            if (clicked_) {
                clicked_(id, keyboard);
            }
        };
    };
    for (std::size_t i = 0; i < state_.buttons.size(); ++i) {
        // The count stands just before the button at `count_at`. With 1 it follows the first
        // button and the stretch, and so opens the group at the far end.
        if (state_.count_text && i == state_.count_at) {
            auto* count = new QLabel(*state_.count_text, this);
            count->setObjectName(QStringLiteral("selected-count"));
            QFont font(QStringLiteral("Rubik"));
            font.setPixelSize(14);
            count->setFont(font);
            row->addWidget(count, 0, Qt::AlignVCenter);
        }
        const StripButton& button = state_.buttons[i];
        const QString id = QString::fromStdString(button.id);
        QWidget* widget = nullptr;
        if (button.id == "app-menu") {
            widget = details::action_button(globals_, id, QString(), {}, click(button.id), this);
            auto* icon = new QLabel(widget);
            icon->setPixmap(design::icon_pixmap("icons/ellipsis.svg", QSize(16, 16),
                                                design::kit::kit_color(globals_, "foreground"),
                                                devicePixelRatioF()));
            widget->layout()->addWidget(icon);
            // This button shows only an icon, so its label is given as the tooltip and as the name
            // for screen readers.
            widget->setToolTip(button.label);
            widget->setAccessibleName(button.label);
        } else {
            widget = details::action_button(globals_, id, button.label, button.keys,
                                            click(button.id), this);
        }
        widget->setProperty("pressed", button.pressed);
        row->addWidget(widget, 0, Qt::AlignVCenter);
        // The stretch after the first button keeps that one at the start and pushes the rest to
        // the far end.
        if (i == 0) {
            row->addStretch(1);
        }
    }
}

void RowActionStrip::paintEvent(QPaintEvent*) {
    if (plain_) {
        return;
    }
    QPainter painter(this);
    // Cut to the window's rounded corners, which the bar reaches.
    design::paint_fade_to_background(painter, window::window_outline_in(*this), globals_);
}

}  // namespace vorlamen::command
