/*
 * Draws the menu that the window record has open and turns keys and presses into calls of the
 * owner's handlers. `refresh` compares what the boxes show with what the record asks for, rebuilds
 * or merely re-highlights them, and ends in `place`, which also runs when the parent is resized.
 * One box is used again for whichever menu is open; a second one holds the app menu's rows beside
 * a submenu. The layer only reads the record: a key or press reaches the handlers, and the result
 * becomes visible at the next `refresh`.
 */
#include "command/menus/command_menu_layer.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

#include "base/actions/actions.h"
#include "command/menus/command_menus.h"
#include "framework/key_context.h"

namespace vorlamen::command {

namespace {

constexpr double rem = 16.0;

// The box's height at the width its kind gives it.
double box_height(const design::menu::MenuView& box, CommandMenuKind kind, QSizeF window) {
    // The heights are passed as zero because only the width is read from this rectangle; the real
    // height is what is being worked out.
    const double width = menu_box_rect(kind, window, rem, 0, 0).width();
    return box.fitting_height(static_cast<int>(width));
}

// A box taller than the window holds keeps 0.75 rem clear of the window's edges, its anchored
// edge in place; its rows scroll.
QRect within(QRectF box, QSizeF window) {
    // 12 pixels. Each setter moves one edge alone, so the box shrinks instead of shifting: in a
    // window 400 high, a box from 40 to 500 becomes 40 to 388.
    const double margin = 0.75 * rem;
    box.setTop(std::max(box.top(), margin));
    box.setBottom(std::min(box.bottom(), window.height() - margin));
    return box.toRect();
}

}  // namespace

// Equality here means that the built rows can stay. The `has_value` comparison comes before the
// fields, so `other.bulk` is known to be set when it is dereferenced.
bool CommandMenuLayer::Shown::operator==(const Shown& other) const {
    return kind == other.kind && item == other.item && spaces == other.spaces &&
           scope == other.scope && bulk.has_value() == other.bulk.has_value() &&
           (!bulk || (bulk->entry_indexes == other.bulk->entry_indexes &&
                      bulk->all_favorite == other.bulk->all_favorite &&
                      bulk->all_archived == other.bulk->all_archived));
}

// `context` and `window` are kept by reference and must outlive the layer. Both boxes are children
// of the layer, so Qt deletes them with it. `parent` must not be null.
CommandMenuLayer::CommandMenuLayer(framework::AppContext& context, const CommandWindow& window,
                                   Handlers handlers, QWidget* parent)
    : QWidget(parent), context_(context), window_(window), handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("command-menu-layer"));
    parent_box_ = new design::menu::MenuView(context.globals(), {}, this);
    parent_box_->setObjectName(QStringLiteral("command-menu-parent"));
    box_ = new design::menu::MenuView(context.globals(), {}, this);
    box_->setObjectName(QStringLiteral("command-menu"));
    box_->setFocusPolicy(Qt::StrongFocus);
    framework::set_key_context(box_, "CommandMenu");
    // Hiding the parent box as its submenu closes makes the row under the pointer report a leave
    // the user never made, which would clear the highlight the switch just set.
    parent_rows_.click = handlers_.rows.click;
    parent_rows_.hover = [this](CommandMenuKind kind, std::size_t row, bool entered) {
        if (parent_box_->isVisible() && handlers_.rows.hover) {
            handlers_.rows.hover(kind, row, entered);
        }
    };
    // The filter sees a press before the box does, which keeps it from climbing to the layer and
    // counting as a press outside.
    for (QWidget* watched : {static_cast<QWidget*>(box_), static_cast<QWidget*>(parent_box_)}) {
        watched->installEventFilter(this);
    }
    // Qt does not resize a child along with its parent, so the parent's resize events are watched.
    parent->installEventFilter(this);
    framework::KeyDispatcher& keys = context.keys();
    // `move`, `confirm` and `dismiss` are called without a test and must be set; `press_outside`
    // and the rows' hover handler may be empty.
    keys.on_action<command_window::SelectNext>(box_, [this](const command_window::SelectNext&) {
        handlers_.move(+1);
        return framework::Handling::Handled;
    });
    keys.on_action<command_window::SelectPrevious>(box_,
                                                   [this](const command_window::SelectPrevious&) {
                                                       handlers_.move(-1);
                                                       return framework::Handling::Handled;
                                                   });
    keys.on_action<command_window::Confirm>(box_, [this](const command_window::Confirm&) {
        handlers_.confirm();
        return framework::Handling::Handled;
    });
    keys.on_action<command_window::Dismiss>(box_, [this](const command_window::Dismiss&) {
        handlers_.dismiss();
        return framework::Handling::Handled;
    });
    hide();
}

void CommandMenuLayer::refresh() {
    if (!window_.open_menu) {
        // Forgotten on closing, so that the same menu opened again is built anew.
        shown_.reset();
        hide();
        return;
    }
    const CommandMenuKind kind = *window_.open_menu;
    const bool submenu = kind == CommandMenuKind::LearnMore || kind == CommandMenuKind::Transfer;
    // The scope is recorded for the scope menu alone; a change of scope does not rebuild another
    // menu.
    Shown wanted{
        kind, window_.item_subject, window_.bulk_subject, window_.spaces.size(),
        kind == CommandMenuKind::Scope ? std::optional<ListScope>(window_.scope) : std::nullopt};
    if (shown_ != wanted) {
        // Read before `shown_` is overwritten. Going from one submenu straight to the other keeps
        // the parent box's rows, and only its highlighted row changes further down.
        const bool was_submenu = shown_ && (shown_->kind == CommandMenuKind::LearnMore ||
                                            shown_->kind == CommandMenuKind::Transfer);
        shown_ = wanted;
        // Rebuilt hidden, so that its size counts the new rows.
        box_->hide();
        box_->set_menu(
            command_menu(window_, context_.keymap(), kind, window_.menu_highlight, handlers_.rows));
        if (submenu && !was_submenu) {
            parent_box_->set_menu(command_menu(window_, context_.keymap(), CommandMenuKind::App,
                                               std::nullopt, parent_rows_));
        }
    } else {
        box_->set_selected(window_.menu_highlight);
    }
    if (submenu) {
        // The parent row stays highlighted while its submenu shows.
        parent_box_->set_selected(kind == CommandMenuKind::LearnMore ? learn_more_row
                                                                     : transfer_row);
    }
    // Set before `place`, which lays out the parent box only when it is not hidden.
    parent_box_->setVisible(submenu);
    box_->show();
    place();
    show();
    raise();
}

// Needs an open menu, as it dereferences `open_menu`; both callers test for one first.
void CommandMenuLayer::place() {
    if (parentWidget() != nullptr) {
        setGeometry(parentWidget()->rect());
    }
    const QSizeF size = QSizeF(this->size());
    // The app menu's rows are in `box_` when it is the open menu and in `parent_box_` beside a
    // submenu. Its height is measured from the matching box and goes into the rectangle of the
    // open menu too.
    const double app_height = window_.open_menu == CommandMenuKind::App
                                  ? box_height(*box_, CommandMenuKind::App, size)
                                  : box_height(*parent_box_, CommandMenuKind::App, size);
    // `isHidden` asks for the box's own flag, so it is right even while the layer itself is not
    // yet shown; `isVisible` would be false then.
    if (!parent_box_->isHidden()) {
        parent_box_->setGeometry(
            within(menu_box_rect(CommandMenuKind::App, size, rem, app_height, app_height), size));
    }
    const double height = box_height(*box_, *window_.open_menu, size);
    box_->setGeometry(
        within(menu_box_rect(*window_.open_menu, size, rem, height, app_height), size));
}

// Presses of other buttons are accepted too, without closing the menu, so none of them climbs to
// the parent widget.
void CommandMenuLayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && handlers_.press_outside) {
        handlers_.press_outside();
    }
    event->accept();
}

bool CommandMenuLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        // Laid out again whenever the window is: a menu opened before the window showed waits
        // for its size.
        if (event->type() == QEvent::Resize && !isHidden() && window_.open_menu) {
            place();
        }
        return false;
    }
    // A press inside a box goes no further than the box.
    if (event->type() == QEvent::MouseButtonPress) {
        // Returning true keeps the press from the box's own handler, and accepting it keeps Qt
        // from offering it to the layer next.
        event->accept();
        return true;
    }
    return false;
}

}  // namespace vorlamen::command
