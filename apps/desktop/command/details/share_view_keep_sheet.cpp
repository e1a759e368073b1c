/*
 * Draws the sheet for an item's keepers: an input with an invite button, an error line, a list of
 * keepers and pending invitations, a hint and a two-entry menu for one row. What is open, targeted
 * or busy is read from the Details that the ShareController returns. KeepSheetView::render reads
 * them, brings the rows into step, places the card, hangs the menu on its row and cuts the layer's
 * mask to fit. Hover and press run the other way, from row and option callbacks to the controller
 * or the hooks. A state change therefore shows only after the next render.
 */
#include "command/details/share_view.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/i18n/translate.h"
#include "command/details/share_view_parts.h"
#include "design/element_id.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::details {

using namespace share_parts;

// The lines take all spare width, which pushes the chip to the right edge. A new row has no text
// or fixed height until set() runs, so it must be filled before its height is read.
KeeperRow::KeeperRow(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent),
      globals_(globals),
      avatar_(new ShareAvatar(globals, this)),
      lines_(new RowLines(globals, this)),
      chip_(new LevelChip(globals, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(10);
    layout->addWidget(avatar_);
    layout->addWidget(lines_, 1);
    layout->addWidget(chip_);
    setCursor(Qt::PointingHandCursor);
}

// Refills a row that may have shown another entry before, so each call overwrites all that an
// earlier one set. The index is the place in the combined list, keepers first and then
// invitations, and the callbacks hand it back.
void KeeperRow::set(std::size_t index, const std::string& email,
                    const std::optional<std::string>& name, bool invitation, bool target) {
    index_ = index;
    target_ = target;
    setObjectName("keep-" + q(email));
    // A blank name counts as none: for a name of one space the email becomes the title, the second
    // line stays empty and the row is 40 px high instead of 48.
    const bool named = name && !vault::is_blank(*name);
    avatar_->set(named ? *name : email, target);
    lines_->set(q(named ? *name : email), named ? q(email) : QString());
    chip_->set_text(q(invitation ? i18n::translate("backup.inviteSent")
                                 : i18n::translate("details.shareLevels.view")));
    setFixedHeight(named ? 48 : 40);
    update();
}

void KeeperRow::paintEvent(QPaintEvent*) {
    fill_background(*this, target_ ? std::optional(kc(globals_, "muted.background")) : std::nullopt,
                    12);
}

// Hover only reports the index. The fill follows once the controller has moved the target and the
// view has rendered again.
void KeeperRow::enterEvent(QEnterEvent*) {
    if (on_hover) {
        on_hover(index_);
    }
}

void KeeperRow::mousePressEvent(QMouseEvent* event) {
    // Presses of the other buttons are accepted too, which keeps Qt from passing them on to the
    // parent widgets.
    event->accept();
    if (event->button() == Qt::LeftButton && on_click) {
        on_click(index_);
    }
}

void keeper_row(KeeperRow& row, const Details& details, std::size_t index, const std::string& email,
                const std::optional<std::string>& name, bool invitation) {
    // An empty target is unequal to every index, so without a sheet or a target the row is drawn
    // plain.
    const bool target = details.keep_sheet && details.keep_sheet->target == index;
    row.set(index, email, name, invitation, target);
}

// Builds the widget tree once and leaves it hidden; render() then changes texts, colours, rows and
// visibility. The closing layer and the menu are children of the view and not of the card, so they
// can reach past the card's edges.
KeepSheetView::KeepSheetView(const framework::AppGlobals& globals,
                             std::shared_ptr<ShareController> share, DetailsHooks& hooks,
                             ShareServices services, QWidget* layer)
    : QWidget(layer),
      globals_(globals),
      share_(std::move(share)),
      hooks_(hooks),
      services_(std::move(services)) {
    setObjectName("keep-panel");
    card_ = new QFrame(this);
    card_->setObjectName("keep-card");
    card_->setFixedWidth(panel_width);
    // The selector names the card, so the border and background do not spread to the widgets
    // inside it. HexArgb keeps the alpha of the palette colours, which a plain name() would drop.
    card_->setStyleSheet(QString("#keep-card { background: %1; border: 1px solid %2; "
                                 "border-radius: 16px; }")
                             .arg(design::palette::palette(globals).card.name(QColor::HexArgb),
                                  kc(globals, "border").name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* input_row = new QWidget(card_);
    auto* input_layout = new QHBoxLayout(input_row);
    input_layout->setContentsMargins(0, 0, 0, 0);
    input_layout->setSpacing(8);
    input_ = new QLineEdit;
    input_->setObjectName("keep-input");
    field_ = recipient_field(globals, input_, kc(globals, "input.border"), input_row);
    input_layout->addWidget(field_, 1);
    invite_ = send_button(globals, "keep-invite", q(i18n::translate("backup.invite")), false, false,
                          input_row);
    invite_->on_click = [this] {
        // The hook is tested at each press, so while it is unset the button does nothing.
        if (hooks_.send_keep_invitation) {
            hooks_.send_keep_invitation();
        }
    };
    input_layout->addWidget(invite_);
    column->addWidget(input_row);
    error_ =
        sheet_error_line(card_, "keep-error", design::palette::palette(globals).attention_border);
    column->addWidget(error_);
    list_separator_ = separator(globals, card_);
    column->addWidget(list_separator_);
    list_ = sheet_row_list(card_, "keep-list", rows_layout_);
    column->addWidget(list_);
    column->addWidget(separator(globals, card_));
    hint_ = new QLabel(card_);
    // QLabel would otherwise guess the format and render a text that looks like markup as rich
    // text.
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setFont(font_px(14, 400));
    hint_->setContentsMargins(4, 0, 4, 4);
    QPalette hp = hint_->palette();
    hp.setColor(QPalette::WindowText, kc(globals, "muted.foreground"));
    hint_->setPalette(hp);
    column->addWidget(hint_);
    closing_layer_ = new PressStop(this, [this] { share_->close_row_menu(); });
    design::mark_overlay(*closing_layer_);
    closing_layer_->hide();
    menu_ = menu_surface(globals, this);
    menu_->setObjectName("keep-menu");
    design::mark_overlay(*menu_);
    // These two options live as long as the view. render_menu() relabels them for a keeper or an
    // invitation, and the callbacks pass on just the position, 0 or 1.
    for (std::size_t i = 0; i < 2; ++i) {
        if (i == 1) {
            QWidget* divider = separator(globals, menu_);
            divider->layout()->setContentsMargins(4, 0, 4, 0);
            menu_->column()->addWidget(divider);
        }
        options_[i] = new MenuOptionRow(globals, menu_);
        options_[i]->setObjectName(design::element_id("keep-option", i));
        options_[i]->on_hover = [this, i] { share_->hover_keep_option(i); };
        options_[i]->on_click = [this, i] {
            // The target is read at the press and not captured, because the same two widgets serve
            // whichever row the menu is open on.
            const auto& sheet = share_->details().keep_sheet;
            if (sheet && sheet->target && hooks_.run_keep_entry_action) {
                hooks_.run_keep_entry_action(*sheet->target, i);
            }
        };
        menu_->column()->addWidget(options_[i]);
    }
    hide();
}

void KeepSheetView::focus_input() {
    input_->setFocus();
}

void KeepSheetView::focus_menu() {
    menu_->setFocus();
}

void KeepSheetView::bind_keys(framework::KeyDispatcher& keys) {
    // Two entries: either step moves the highlight to the other one.
    bind_menu_keys(keys, menu_,
                   {[this](int) {
                        const auto& sheet = share_->details().keep_sheet;
                        if (sheet) {
                            share_->hover_keep_option(sheet->menu_choice == 0 ? 1 : 0);
                        }
                    },
                    [this] {
                        // Confirming runs the same hook as a press, with the highlighted entry in
                        // place of the pressed one.
                        const auto& sheet = share_->details().keep_sheet;
                        if (sheet && sheet->target && hooks_.run_keep_entry_action) {
                            hooks_.run_keep_entry_action(*sheet->target, sheet->menu_choice);
                        }
                    },
                    [this] { share_->close_row_menu(); }});
}

// Needs an existing keep_sheet, which render() has checked, and rows_ already matched to the
// entries, since the target indexes them.
void KeepSheetView::render_menu(std::size_t entries) {
    const DetailsKeepSheet& sheet = *share_->details().keep_sheet;
    // The target can outlive its entry: with 3 entries left, a target of 3 fails the test and the
    // menu is hidden.
    const bool open = sheet.row_menu_open && sheet.target && *sheet.target < entries &&
                      *sheet.target < rows_.size();
    closing_layer_->setVisible(sheet.row_menu_open);
    closing_layer_->setGeometry(rect());
    // The layer is raised before the menu is, so the menu ends up on top and can still be pressed.
    closing_layer_->raise();
    if (!open) {
        menu_->hide();
        return;
    }
    const std::size_t keepers =
        services_.keepers ? services_.keepers(share_->details().item_id).keepers.size() : 0;
    // Keepers come first in the list. With 2 keepers, targets 0 and 1 are keepers and target 2 is
    // the first invitation.
    const bool invitation = *sheet.target >= keepers;
    const design::palette::Palette& palette = design::palette::palette(globals_);
    const QColor foreground = kc(globals_, "foreground");
    if (invitation) {
        // option_label, if set, supplies the first entry's text for this row; otherwise the plain
        // resend text is used.
        options_[0]->set(
            q(option_label ? option_label(*sheet.target, 0) : i18n::translate("backup.resend")),
            foreground, false, sheet.menu_choice == 0, false);
        options_[1]->set(q(i18n::translate("backup.cancelInvite")), palette.error, false,
                         sheet.menu_choice == 1, false);
    } else {
        // Keepers can view only: the entry is checked and does nothing.
        options_[0]->set(q(i18n::translate("details.shareLevels.view")), foreground, true,
                         sheet.menu_choice == 0, false);
        options_[1]->set(q(i18n::translate("details.shareRemove")), palette.error, false,
                         sheet.menu_choice == 1, false);
    }
    const QWidget* row = rows_[*sheet.target];
    // The width depends on the labels just set, so the menu is resized before its right edge is
    // lined up with the row's. A row ending at x 400 and a menu 180 px wide give a left edge of
    // 220.
    menu_->adjustSize();
    const QPoint right = row->mapTo(this, QPoint(row->width(), row->height()));
    menu_->move(right.x() - menu_->width(), right.y());
    keep_inside(*menu_);
    menu_->show();
    menu_->raise();
}

// The order matters: texts, rows and list height decide the card's size, the card's place decides
// where the menu hangs, and the mask is cut from the card's final geometry.
void KeepSheetView::render(const QWidget* anchor) {
    const Details& d = share_->details();
    QWidget* layer = parentWidget();
    if (!d.keep_sheet) {
        // A view that is already hidden leaves the layer's mask and visibility alone.
        if (isVisible()) {
            hide();
            layer->clearMask();
            layer->hide();
        }
        return;
    }
    const DetailsKeepSheet& sheet = *d.keep_sheet;
    const design::palette::Palette& palette = design::palette::palette(globals_);
    // An error wins over focus. An open menu counts as focus because focus_menu() takes the
    // keyboard from the input, and the ring would go out otherwise.
    field_->set_border(sheet.error                                 ? palette.attention_border
                       : input_->hasFocus() || sheet.row_menu_open ? kc(globals_, "ring")
                                                                   : kc(globals_, "input.border"));
    invite_->set_state(sheet.sending, sheet.busy);
    error_->setText(sheet.error ? q(*sheet.error) : QString());
    // A hidden line takes no room in the column, so this must be settled before the card is
    // resized.
    error_->setVisible(sheet.error.has_value());
    hint_->setText(q(d.model.keep_hint != 0 ? i18n::translate("backup.shareHint")
                                            : i18n::translate("backup.shareKeyHint")));
    const backup::ItemKeepers entries =
        services_.keepers ? services_.keepers(d.item_id) : backup::ItemKeepers{};
    const std::size_t count = entries.keepers.size() + entries.invitations.size();
    // Rows are reused by position. Going from 4 entries to 3 deletes the last widget, and the loop
    // further down refills the others.
    while (rows_.size() > count) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < count) {
        auto* row = new KeeperRow(globals_, list_->widget());
        row->on_hover = [this](std::size_t i) { share_->hover_keep_row(i); };
        row->on_click = [this](std::size_t i) { share_->open_keep_entry_menu(i); };
        rows_layout_->insertWidget(static_cast<int>(rows_.size()), row);
        rows_.push_back(row);
    }
    int height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < entries.keepers.size()) {
            const auto& keeper = entries.keepers[i];
            keeper_row(*rows_[i], d, i, keeper.email, keeper.name, false);
        } else {
            // With 2 keepers, i = 3 is invitations[1].
            const auto& invitation = entries.invitations[i - entries.keepers.size()];
            std::optional<std::string> name;
            if (invitation.person) {
                name = invitation.person->name;
            }
            keeper_row(*rows_[i], d, i, invitation.email, name, true);
        }
        // keeper_row has just fixed this height. Rows of 48, 40 and 40 px make a list of 128 px,
        // cut to list_cap if that is less; the rest scrolls.
        height += rows_[i]->height();
    }
    list_->setFixedHeight(std::min(height, list_cap));
    list_->setVisible(count > 0);
    list_separator_->setVisible(count > 0);
    // The installed effect itself tells whether the list is dimmed, so it is created only when
    // busy begins. Setting nullptr makes Qt delete the old one.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(list_->graphicsEffect());
    if (sheet.busy && dim == nullptr) {
        dim = new QGraphicsOpacityEffect(list_);
        dim->setOpacity(0.6);
        list_->setGraphicsEffect(dim);
    } else if (!sheet.busy && dim != nullptr) {
        list_->setGraphicsEffect(nullptr);
    }
    show();
    setGeometry(layer->rect());
    card_->adjustSize();
    // Without a visible anchor the corner is 12 px in from the layer's right edge and 72 px down.
    // With one, the card's top right corner sits 6 px below the anchor's bottom right.
    QPoint top_right(layer->width() - 12, 72);
    if (anchor != nullptr && anchor->isVisible()) {
        top_right = layer->mapFromGlobal(
            anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 6)));
    }
    // On a narrow layer the left edge stops at 0 instead of leaving the layer.
    card_->move(std::max(0, top_right.x() - card_->width()), top_right.y());
    render_menu(count);
    // The view fills the layer from its origin, so the card's geometry can serve as layer
    // coordinates. Outside the mask the layer neither draws nor takes presses.
    QRegion region(card_->geometry());
    if (sheet.row_menu_open) {
        region = QRegion(rect());  // the menu's closing layer covers the view
    }
    layer->setMask(region);
    layer->show();
    layer->raise();
}

}  // namespace vorlamen::command::details
