/*
 * Draws the spare keys card over the foot of the window's list, with the invite menu on a backdrop
 * above it, and connects both to the panel and the window. State flows one way: `render` compares
 * the panel's card and invite state with what was last drawn and rebuilds the parts that differ.
 * Presses, typing and keys go back to the panel, which asks for a new drawing through the view
 * hooks. Card, backdrop and the holder for retired widgets are children of the list area, so
 * `place` positions them by hand whenever that area is resized. `install_spare_keys_panel` ties it
 * together, and the view's shared pointer then keeps the panel alive.
 */
#include "command/spare_keys/spare_keys_panel_view.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <mutex>
#include <utility>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/details/keep/spare_key_row.h"
#include "command/details/share_view.h"
#include "command/menus/command_menus.h"
#include "command/notices/notice_banner.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "design/app_assets.h"
#include "design/fonts.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "design/tracked_text.h"
#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "session/backup/keeper_tasks.h"
#include "window/frameless_window.h"
#include "window/toast.h"
#include "window/translucent_window.h"

namespace vorlamen::command::spare_keys {
namespace {

// The layout unit in pixels. Fractions of it are cast to int, so choose ones that come out whole:
// 0.75 gives 12, 2.25 gives 36, 3.125 gives 50 and 8.375 gives 134.
constexpr int rem = 16;

// The length is passed along, so the view needs no terminating null; the bytes must be UTF-8.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor kc(const framework::AppGlobals& globals, std::string_view key) {
    return design::kit::kit_color(globals, key);
}

// The colour that marks the card, and the one it stands on.
QColor tint(const framework::AppGlobals& globals) {
    return design::palette::palette(globals).key;
}
QColor panel_colour(const framework::AppGlobals& globals) {
    return kc(globals, "background");
}

// Scales the alpha the colour already has instead of replacing it: a theme colour at 0.5 with a
// share of 0.08 ends at 0.04, while an opaque one ends at 0.08.
QColor with_alpha(QColor colour, double share) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * share));
    return colour;
}

design::TextStyle rubik(int px, int weight, double line, QColor colour) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = px,
            .weight = weight,
            .line_height = line,
            .color = std::move(colour)};
}

// The card: rounded, its tint laid over the panel colour, a thin tinted border. A press on it
// stops here.
class CardFrame final : public QWidget {
  public:
    // Keeps a reference to `globals` and looks the colours up in each paint, so a repaint picks up
    // a changed palette. The globals must outlive the widget.
    CardFrame(const framework::AppGlobals& globals, QWidget* parent)
        : QWidget(parent), globals_(globals) {
        setObjectName(QStringLiteral("spare-keys"));
        setAttribute(Qt::WA_TranslucentBackground);
        setMinimumHeight(52);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside
        // the widget; on the bare rectangle half of the stroke would be cut off at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 14, 14);
        // The panel colour has to go down first: the tint above it covers just 8 %, so by itself
        // it would let whatever lies behind the card show through.
        painter.fillPath(path, panel_colour(globals_));
        painter.fillPath(path, with_alpha(tint(globals_), 0.08));
        painter.setPen(QPen(with_alpha(tint(globals_), 0.35), 1));
        painter.drawPath(path);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    const framework::AppGlobals& globals_;
};

// The invite part's backdrop: a left press closes the part.
class Backdrop final : public QWidget {
  public:
    Backdrop(QWidget* parent, std::function<void()> press)
        : QWidget(parent), press_(std::move(press)) {
        setObjectName(QStringLiteral("spare-keys-away"));
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted for every button, so a right or middle press does not travel on to the area
        // beneath, although the left one alone closes the part.
        event->accept();
        if (event->button() == Qt::LeftButton && press_) {
            press_();
        }
    }

  private:
    std::function<void()> press_;
};

// The invite menu's card; presses inside stay here.
class MenuCard final : public QWidget {
  public:
    MenuCard(const framework::AppGlobals& globals, QWidget* parent)
        : QWidget(parent), globals_(globals) {
        setObjectName(QStringLiteral("spare-keys-menu"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rem, rem);
        painter.fillPath(path, design::palette::palette(globals_).card);
        painter.setPen(QPen(kc(globals_, "border"), 1));
        painter.drawPath(path);
    }
    // The menu is a child of the backdrop, and an unaccepted press would propagate to it and close
    // the part while the user is clicking inside.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    const framework::AppGlobals& globals_;
};

// Gives a label of fixed size even when the drawing can't be loaded or parsed; the label is then
// blank, and the card's text stays where it would be with the picture.
QLabel* illustration(bool both, QWidget* parent) {
    const QSize size = both ? QSize(38, 31) : QSize(28, 28);
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("spare-keys-art"));
    label->setFixedSize(size);
    const char* path = both ? "illustrations/spare-keys.svg" : "illustrations/spare-key.svg";
    const double ratio = parent != nullptr ? parent->devicePixelRatioF() : 1.0;
    // Both the result and the value inside it are tested before `**bytes` reads the data.
    if (auto bytes = design::app_assets().load(path); bytes && *bytes) {
        QSvgRenderer renderer(**bytes);
        if (renderer.isValid()) {
            // The pixmap is sized in device pixels: at a ratio of 2 the 38 by 31 drawing gets 76
            // by 62. The ratio is set on it after painting, so the renderer fills the whole pixmap
            // and the label still shows it at its logical size.
            QPixmap pixmap(size * ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            pixmap.setDevicePixelRatio(ratio);
            label->setPixmap(pixmap);
        }
    }
    return label;
}

// The line is one pixel high and its layout adds 8 above and 8 below, so a divider takes 17 pixels
// of the menu's height.
QWidget* divider(const framework::AppGlobals& globals, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(rem / 4, rem / 2, rem / 4, rem / 2);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    // A plain child widget doesn't paint its palette's window colour unless this is set; without
    // it the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, kc(globals, "border"));
    line->setPalette(colours);
    layout->addWidget(line);
    return holder;
}

// Takes a widget out of the view into the hidden `holder` and deletes it once the current event
// is over: the button or box whose click rebuilt the view may still be in its own handler.
void retire(QWidget* widget, QWidget* holder) {
    // Null is allowed, because a layout item that holds a spacer or a nested layout has no widget.
    // Moving the widget to `holder` at once matters too: its replacement often carries the same
    // object name, and the two should not be siblings until the deletion runs.
    if (widget != nullptr) {
        widget->hide();
        widget->setParent(holder);
        widget->deleteLater();
    }
}

// Adds a label to the button's row rather than replacing one, so call it once per button.
void set_kit_label(design::kit::Button& button, const QString& label, const QColor& colour) {
    auto* text = new design::TextLabel(label, rubik(14, 500, 1.25 * rem, colour), &button);
    button.row()->setContentsMargins(14, 0, 14, 0);
    button.row()->addWidget(text, 0, Qt::AlignCenter);
}

}  // namespace

design::kit::Button* key_button(const framework::AppGlobals& globals, const QString& id,
                                const QString& label, QWidget* parent) {
    const design::palette::Palette& colours = design::palette::palette(globals);
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    const design::kit::ButtonColors key{colours.key, colours.key_hover, colours.key_active,
                                        colours.key_foreground, Qt::transparent};
    button->set_colors(key, key);
    button->set_radius(12);
    button->setFixedHeight(static_cast<int>(2.25 * rem));
    set_kit_label(*button, label, colours.key_foreground);
    // The visible text belongs to a child label and the button's own text is not set here, so
    // assistive tools need the name given explicitly.
    button->setAccessibleName(label);
    return button;
}

// Builds the fixed widgets once; the card's contents and the two key rows are left to `build_card`
// and `render_invite`. The backdrop is a child of `area`, not of this view, so it can cover the
// whole area while the view takes just a band at the foot.
SpareKeysPanelView::SpareKeysPanelView(const framework::AppGlobals& globals,
                                       std::shared_ptr<SpareKeysPanel> panel, QWidget* area,
                                       bool opaque)
    : QWidget(area), globals_(globals), panel_(std::move(panel)), area_(area), opaque_(opaque) {
    // Over the list's foot, which is not drawn beneath it.
    design::mark_covering(*this);
    setObjectName(QStringLiteral("spare-keys-panel"));
    // Over a translucent window the band is painted, cut to the window's rounded outline.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* wrapper = new QVBoxLayout(this);
    wrapper->setContentsMargins(static_cast<int>(0.75 * rem), 0, static_cast<int>(0.75 * rem),
                                rem / 2);
    card_ = new CardFrame(globals_, this);
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(static_cast<int>(0.75 * rem), 6, rem / 2, 6);
    row->setSpacing(static_cast<int>(0.75 * rem));
    wrapper->addWidget(card_);
    // The shadow falls upwards, over the list. An opaque window gets neither this nor the band
    // that `paintEvent` fills.
    if (!opaque_) {
        auto* shadow = new QGraphicsDropShadowEffect(card_);
        shadow->setColor(QColor(0, 0, 0, 128));
        shadow->setOffset(0, -8);
        shadow->setBlurRadius(24);
        card_->setGraphicsEffect(shadow);
    }
    // An explicit hide keeps the view out of sight when the area is shown, until `render` has a
    // card to draw. `render` also relies on `isHidden` to tell whether the visibility has to
    // change.
    hide();

    // Stays hidden for good, so the widgets parked in it are not drawn while they wait for
    // deletion. Being a child of the area, it takes any still waiting with it when the area goes.
    retired_ = new QWidget(area_);
    retired_->hide();
    layer_ = new Backdrop(area_, [this] { panel_->close_invite(); });
    design::mark_overlay(*layer_);
    menu_ = new MenuCard(globals_, layer_);
    menu_->setFixedWidth(24 * rem);
    auto* column = new QVBoxLayout(menu_);
    column->setContentsMargins(rem / 2, rem / 2, rem / 2, rem / 2);
    column->setSpacing(0);
    auto* heading = new QWidget(menu_);
    auto* heading_column = new QVBoxLayout(heading);
    heading_column->setContentsMargins(rem / 4, rem / 4, rem / 4, static_cast<int>(0.75 * rem));
    heading_column->setSpacing(2);
    heading_column->addWidget(new design::TextLabel(q(i18n::translate("backup.leaveWith")),
                                                    rubik(14, 500, 18, kc(globals_, "foreground")),
                                                    heading));
    const QColor subtle = design::palette::palette(globals_).subtle_foreground;
    heading_column->addWidget(new design::TextLabel(q(i18n::translate("backup.pickSomeone")),
                                                    rubik(12, 400, 16, subtle), heading));
    column->addWidget(heading);
    auto* input_row = new QWidget(menu_);
    auto* input_layout = new QHBoxLayout(input_row);
    input_layout->setContentsMargins(0, 0, 0, 0);
    input_layout->setSpacing(rem / 2);
    email_ = new QLineEdit;
    email_->setObjectName(QStringLiteral("spare-keys-email"));
    email_->setPlaceholderText(q(i18n::translate("backup.email")));
    field_ = details::recipient_field(globals_, email_, kc(globals_, "input.border"), input_row);
    input_layout->addWidget(field_, 1);
    send_ = details::send_button(globals_, QStringLiteral("spare-keys-invite"),
                                 q(i18n::translate("backup.invite")), false, false, input_row);
    send_->on_click = [this] { panel_->invite(); };
    input_layout->addWidget(send_);
    column->addWidget(input_row);
    auto* error = new design::TextLabel(
        QString(), rubik(12, 400, 16, design::palette::palette(globals_).error), menu_);
    error->setObjectName(QStringLiteral("spare-keys-error"));
    error->setContentsMargins(rem / 4, 6, rem / 4, 0);
    error->hide();
    error_ = error;
    column->addWidget(error_);
    column->addWidget(divider(globals_, menu_));
    rows_ = new QWidget(menu_);
    auto* rows_column = new QVBoxLayout(rows_);
    rows_column->setContentsMargins(rem / 4, 0, rem / 4, rem / 4);
    rows_column->setSpacing(0);
    rows_column->addWidget(new design::TextLabel(q(i18n::translate("backup.bothHeading")),
                                                 rubik(12, 400, 16, subtle), rows_));
    column->addWidget(rows_);
    column->addWidget(divider(globals_, menu_));
    auto* hint = new design::TextLabel(q(i18n::translate("backup.bothHint")),
                                       rubik(12, 400, 16, subtle), menu_);
    hint->setContentsMargins(rem / 4, 0, rem / 4, rem / 4);
    column->addWidget(hint);
    layer_->hide();

    // Weak, so these connections don't prolong the panel's life; the lock holds it for the length
    // of one call.
    std::weak_ptr<SpareKeysPanel> weak = panel_;
    connect(email_, &QLineEdit::textChanged, this, [weak] {
        if (auto p = weak.lock()) {
            p->on_email_event(EmailEvent::Changed);
        }
    });
    connect(email_, &QLineEdit::returnPressed, this, [weak] {
        if (auto p = weak.lock()) {
            p->on_email_event(EmailEvent::Enter);
        }
    });
    // The view and the backdrop are placed by hand, and a resize of the area sends them no event
    // of their own, so the area is watched instead.
    area_->installEventFilter(this);
}

bool SpareKeysPanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        // The area already has its new size when the event arrives. The event is then passed on,
        // so the area still handles its own resize.
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void SpareKeysPanelView::paintEvent(QPaintEvent* /*event*/) {
    if (opaque_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(window::window_outline_in(*this), panel_colour(globals_));
}

// The key rows are rebuilt when the pair of choices changes, and a new language leaves that pair
// as it was: (true, true) would equal (true, true) and the old texts would stay. Hence the reset.
// The card needs none, because its new texts make it differ from `shown_`.
void SpareKeysPanelView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The card's texts are made in the language of their build: draw them again.
        shown_choices_.reset();
        panel_->redraw();
    }
    QWidget::changeEvent(event);
}

// Call after anything that changes visibility, contents or the area's size. It asks `isHidden`
// rather than `isVisible`, so the parts are also placed while the window itself is not on screen
// yet.
void SpareKeysPanelView::place() {
    if (!isHidden()) {
        // `heightForWidth` accounts for text that wraps at this width; it is not positive when the
        // layout has no such dependency, and the size hint serves then.
        const int height = heightForWidth(area_->width()) > 0 ? heightForWidth(area_->width())
                                                              : sizeHint().height();
        // Leaves 50 pixels free beneath the view: in an area 600 high, a view of 64 starts at 600
        // - 50 - 64 = 486.
        setGeometry(0, area_->height() - static_cast<int>(3.125 * rem) - height, area_->width(),
                    height);
        raise();
    }
    if (!layer_->isHidden()) {
        layer_->setGeometry(area_->rect());
        // No layout sizes the menu within the backdrop, so its height is fitted here to its fixed
        // width of 384. It has to be fitted before the move below, which reckons from the bottom
        // edge.
        menu_->setFixedHeight(menu_->layout()->heightForWidth(menu_->width()) > 0
                                  ? menu_->layout()->heightForWidth(menu_->width())
                                  : menu_->sizeHint().height());
        // Sits 12 pixels from the right edge and 134 from the foot: in an area of 500 by 700, a
        // menu 300 high goes to x = 500 - 12 - 384 = 104 and y = 700 - 134 - 300 = 266.
        menu_->move(layer_->width() - static_cast<int>(0.75 * rem) - menu_->width(),
                    layer_->height() - static_cast<int>(8.375 * rem) - menu_->height());
        // Raised after the view, so the backdrop covers the card too and a press there closes the
        // part instead of reaching the card's button.
        layer_->raise();
    }
}

// Replaces the whole contents of the card and records what was drawn, which `render` compares
// against next time. The frame and its row layout stay.
void SpareKeysPanelView::build_card(const SpareKeysCard& card) {
    ++card_builds_;
    shown_ = card;
    shown_resending_ = panel_->resending();
    QLayout* row = card_->layout();
    // `takeAt` hands the item over, so it is deleted here; that does not delete its widget, which
    // is retired because this may run inside the click handler of the old button.
    while (QLayoutItem* item = row->takeAt(0)) {
        retire(item->widget(), retired_);
        delete item;
    }
    // The old button is on its way to deletion. With `Action::None` nothing sets the pointer
    // again, so it must not keep the old address.
    action_ = nullptr;
    row->addWidget(illustration(card.both, card_));
    auto* text = new QWidget(card_);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title_row = new QHBoxLayout;
    title_row->setSpacing(rem / 2);
    auto* title =
        new design::TextLabel(q(card.title), rubik(15, 500, 20, kc(globals_, "foreground")), text);
    title->setObjectName(QStringLiteral("spare-keys-title"));
    title_row->addWidget(title);
    if (card.badge) {
        auto* badge = new QLabel(q(*card.badge), text);
        badge->setObjectName(QStringLiteral("spare-keys-of"));
        badge->setTextFormat(Qt::PlainText);
        // The font is made with an invalid colour, as the style sheet below sets the one that is
        // seen.
        badge->setFont(design::design_font(rubik(12, 400, 16, QColor())));
        badge->setFixedHeight(16);
        // `HexArgb` keeps the alpha of translucent theme colours. The radius of 8 is half the
        // fixed height of 16, which makes the ends fully round.
        badge->setStyleSheet(
            QStringLiteral("#spare-keys-of { color: %1; background: %2; border-radius: 8px; "
                           "padding: 0 6px; }")
                .arg(design::palette::palette(globals_).subtle_foreground.name(QColor::HexArgb),
                     kc(globals_, "secondary.background").name(QColor::HexArgb)));
        title_row->addWidget(badge);
    }
    title_row->addStretch(1);
    column->addLayout(title_row);
    auto* line = new design::TextLabel(q(card.line), rubik(13, 400, 18, tint(globals_)), text);
    line->setObjectName(QStringLiteral("spare-keys-line"));
    column->addWidget(line);
    // The cast relies on the constructor giving the card a `QHBoxLayout`; `QLayout` has no
    // `addWidget` with a stretch. The stretch of 1 gives the text the spare width and keeps the
    // button at the right end.
    static_cast<QHBoxLayout*>(row)->addWidget(text, 1);
    std::weak_ptr<SpareKeysPanel> weak = panel_;
    const auto click = [weak] {
        if (auto p = weak.lock()) {
            p->primary_action();
        }
    };
    switch (card.action) {
        case SpareKeysCard::Action::None:
            break;
        case SpareKeysCard::Action::Leave:
        case SpareKeysCard::Action::Check:
            action_ = key_button(globals_,
                                 card.action == SpareKeysCard::Action::Leave
                                     ? QStringLiteral("spare-keys-leave")
                                     : QStringLiteral("spare-keys-check"),
                                 q(card.action_label), card_);
            break;
        case SpareKeysCard::Action::Resend: {
            action_ = new design::kit::Button(card_);
            action_->setObjectName(QStringLiteral("spare-keys-resend"));
            const QColor raised = kc(globals_, "secondary.background");
            // The order is that of `key_button`: rest, hover, pressed, text, border. `darker(110)`
            // divides the colour's brightness by 1.1, so 220 becomes 200, and `darker(105)` gives
            // about 209.
            const design::kit::ButtonColors plain{raised, raised.darker(105), raised.darker(110),
                                                  kc(globals_, "foreground"),
                                                  kc(globals_, "border")};
            action_->set_colors(plain, plain);
            action_->set_radius(12);
            action_->setFixedHeight(static_cast<int>(2.25 * rem));
            set_kit_label(*action_, q(card.action_label), kc(globals_, "foreground"));
            // The loading state is fixed when the button is built, which is why `render` compares
            // `resending` as well as the card: a resend that starts or ends can leave the card
            // itself equal.
            action_->set_loading(shown_resending_);
            break;
        }
    }
    if (action_ != nullptr) {
        // The button is also the connection's context, so the connection ends with it.
        QObject::connect(action_, &QAbstractButton::clicked, action_, click);
        row->addWidget(action_);
    }
}

// Brings the view in line with the panel and can be called at any time; when nothing changed, the
// card's widgets are left alone. `banner` means a notice banner is up, which takes the card's
// place.
void SpareKeysPanelView::render(bool banner) {
    const std::optional<SpareKeysCard>& card = panel_->card();
    const bool show = card.has_value() && !banner;
    if (show && (!shown_ || *shown_ != *card || shown_resending_ != panel_->resending())) {
        build_card(*card);
        setVisible(true);
        place();
    } else if (show == isHidden()) {
        // Reached when the visibility is wrong but no build is due. A banner that appears hides
        // the card; once it goes, an unchanged card is shown again without a rebuild. A hidden
        // card that should stay hidden gives false against true and is skipped.
        setVisible(show);
        place();
    }
    if (!show && panel_->invite_state()) {
        // The part belongs to the card: it goes when the card does.
        panel_->close_invite();
    }
    // Reads the invite state afresh, so whatever the close above did to it is drawn in the same
    // pass.
    render_invite();
}

void SpareKeysPanelView::render_invite() {
    const std::optional<SpareKeysInvite>& invite = panel_->invite_state();
    if (!invite) {
        // The clean-up runs once per closing, as the layer is hidden afterwards. Forgetting the
        // choices makes the next opening build its rows anew.
        if (!layer_->isHidden()) {
            layer_->hide();
            shown_choices_.reset();
            // Clearing a filled field emits `textChanged`, which reaches the panel's
            // `on_email_event` with no part open. Since the layer is hidden first, a redraw that
            // follows from it does not come through here again.
            email_->clear();
        }
        return;
    }
    const design::palette::Palette& colours = design::palette::palette(globals_);
    // An error outranks the focus: a focused field with an error keeps the error colour.
    field_->set_border(invite->error        ? colours.error
                       : email_->hasFocus() ? kc(globals_, "ring")
                                            : kc(globals_, "input.border"));
    send_->set_state(invite->sending, invite->sending);
    auto* error = static_cast<design::TextLabel*>(error_);
    error->set_text(invite->error ? q(*invite->error) : QString());
    error->setVisible(invite->error.has_value());
    const std::pair<bool, bool> choices{invite->recovery, invite->key};
    // An empty `shown_choices_` is unequal to any pair, so the first drawing and one after a reset
    // build the rows. Otherwise redraws, such as for an error or while sending, leave the boxes in
    // place; unchecking one key, (true, true) to (true, false), rebuilds both rows.
    if (shown_choices_ != choices) {
        shown_choices_ = choices;
        QLayout* column = rows_->layout();
        // Index 0 is the heading made in the constructor and stays; with two rows present, index 1
        // is taken twice.
        while (column->count() > 1) {
            QLayoutItem* item = column->takeAt(1);
            retire(item->widget(), retired_);
            delete item;
        }
        std::weak_ptr<SpareKeysPanel> weak = panel_;
        const auto click = [weak](backup::CodeKind kind, bool checked) {
            if (auto p = weak.lock()) {
                p->set_spare_key(kind, checked);
            }
        };
        column->addWidget(details::spare_key_row(
            globals_, QStringLiteral("spare-keys-recovery"), backup::CodeKind::RecoveryCode,
            invite->recovery, q(i18n::translate("backup.pinnedRecovery")),
            q(i18n::translate("backup.recoveryHint")), click, rows_));
        column->addWidget(details::spare_key_row(
            globals_, QStringLiteral("spare-keys-key"), backup::CodeKind::AccountKey, invite->key,
            q(i18n::translate("backup.pinnedKey")), q(i18n::translate("backup.keyHint")), click,
            rows_));
    }
    // Shown before `place`, which passes over a hidden layer. Placing is repeated on each drawing
    // because an error line that comes or goes changes the menu's height.
    if (layer_->isHidden()) {
        layer_->show();
    }
    place();
}

// Completes the backup services with the four that need the window. The guarded pointer turns null
// once the window is gone, whereas `context` is kept as a plain pointer and must outlive the
// services.
SpareKeysServices session_spare_keys_services(CommandWindowView& window,
                                              framework::AppContext& context) {
    framework::AppContext* ctx = &context;
    QPointer<CommandWindowView> host(&window);
    SpareKeysServices services = backup_spare_keys_services(context);
    // Does nothing once the window is gone, as its record is needed; the settings and toast
    // services still run then and pass a null window.
    services.open_item_share = [host](const vault::ItemId& item) {
        if (host) {
            host->callouts().open_item_share(host->record(), item);
        }
    };
    services.open_account_settings = [ctx, host] {
        const AppMenuTargets& targets = app_menu_targets(ctx->globals());
        if (targets.open_settings_page) {
            targets.open_settings_page(*ctx, host.data(), "account");
        }
    };
    services.close_menu = [host] {
        if (host && host->record().open_menu) {
            close_open_menu(host->record(), *host);
        }
    };
    services.toast = [ctx, host](const std::string& text,
                                 const std::optional<std::string>& detail) {
        (void)window::show_toast(
            q(text), detail ? std::optional<QString>(q(*detail)) : std::nullopt, host.data(), *ctx);
    };
    return services;
}

// Call once the window has its list area and record. The panel keeps a reference to the record's
// status, so the record must outlive it. The view belongs to the list area and holds the panel;
// the callbacks below hold weak or guarded pointers, so none of them keeps either alive.
void install_spare_keys_panel(CommandWindowView& window, framework::AppContext& context) {
    auto panel = std::make_shared<SpareKeysPanel>(
        window.record().spare_key_status, session_spare_keys_services(window, context), &window);
    auto* view = new SpareKeysPanelView(context.globals(), panel, window.list_area(),
                                        window::transparency_off(context));
    QPointer<CommandWindowView> host(&window);
    QPointer<SpareKeysPanelView> shown(view);
    SpareKeysViewHooks hooks;
    // The hooks live in the panel, which a locked pointer can keep a moment longer than the view,
    // so each checks its target. The banner is looked up at each drawing rather than remembered.
    hooks.render = [shown, host] {
        if (shown && host) {
            shown->render(banner_notice(host->record().notices) != nullptr);
        }
    };
    hooks.focus_email = [shown] {
        if (shown) {
            shown->email()->setFocus();
        }
    };
    hooks.focus_search = [host] {
        if (host) {
            host->focus_search();
        }
    };
    hooks.email_text = [shown] {
        return shown ? shown->email()->text().toStdString() : std::string();
    };
    panel->set_view_hooks(std::move(hooks));
    // Enter in the field invites and Escape closes the part, before the window's own keys.
    std::weak_ptr<SpareKeysPanel> weak = panel;
    context.keys().on_action<command_window::Confirm>(view->email(),
                                                      [weak](const command_window::Confirm&) {
                                                          if (auto p = weak.lock()) {
                                                              p->on_email_event(EmailEvent::Enter);
                                                          }
                                                          // Handled even when the panel is gone, so Enter in
                                                          // this field does not go on to the window's own
                                                          // confirm action.
                                                          return framework::Handling::Handled;
                                                      });
    context.keys().on_action<command_window::Dismiss>(view->invite_layer(),
                                                      [weak](const command_window::Dismiss&) {
                                                          auto p = weak.lock();
                                                          // Declined without an open part, which leaves Escape
                                                          // to the window's other uses.
                                                          if (!p || !p->invite_state()) {
                                                              return framework::Handling::Declined;
                                                          }
                                                          p->close_invite();
                                                          return framework::Handling::Handled;
                                                      });
    // Escape closes an open invite part wherever the focus is in the window.
    window.set_side_panel_closer([weak] {
        auto p = weak.lock();
        if (!p || !p->invite_state()) {
            return false;
        }
        p->close_invite();
        return true;
    });
    // The view holds the panel; the window's refresh draws it.
    window.add_refresh_step([shown, host] {
        if (shown && host) {
            shown->render(banner_notice(host->record().notices) != nullptr);
        }
    });
    // The first drawing, so that a status already on record shows its card without waiting for a
    // refresh.
    view->render(banner_notice(window.record().notices) != nullptr);
}

}  // namespace vorlamen::command::spare_keys
