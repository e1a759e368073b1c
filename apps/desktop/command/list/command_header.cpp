/*
 * Builds the command window's top strip once and from then on redraws it from the shared record.
 * Control goes round in a loop: a click or key changes the record or a global through the host,
 * the key dispatcher or a filter function, and `refresh` then reads the result back into the
 * widgets. Chips, scope style and pin each remember what they were last drawn for and are left
 * alone when nothing changed, while the picker is built anew on every refresh that shows it. The
 * picker lives in a separate layer outside the header's layout, so it is positioned by hand after
 * the chips have settled.
 */
#include "command/list/command_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

#include "base/actions/actions.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "window/press_listeners.h"
#include "window/translucent_window.h"

namespace vorlamen::command {

namespace {

constexpr double rem = 16.0;

// The size is in pixels, not points, so text keeps its proportion to the `rem` measures, which are
// pixels too.
QFont rubik(int px, int weight) {
    QFont f(QStringLiteral("Rubik"));
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QString translated(std::string_view key) {
    return QString::fromStdString(i18n::translate_text_key(key));
}

QString translated(std::string_view key, std::string_view name, std::string_view value) {
    const i18n::NamedValue values[] = {{name, value}};
    return QString::fromStdString(i18n::fill_placeholders(i18n::translate_text_key(key), values));
}

// Writes `#AARRGGBB`, alpha first, which Qt style sheets read. Plain `#RRGGBB` would lose the
// alpha and turn `Qt::transparent` (`#00000000`) into solid black.
QString color_css(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// A kind above 6 is read as 6, so 9 gets the name of kind 6. `chip_kind_color` limits the number
// in the same way, which keeps name and colour in step.
QString kind_name(std::uint8_t kind) {
    return QString::fromStdString(
        i18n::kind_label(static_cast<vault::ContentKind>(std::min<std::uint8_t>(kind, 6))));
}

// A pill with its background painted; its children are the sigil, the name and the button.
class Chip final : public QWidget {
  public:
    Chip(QColor background, QWidget* parent) : QWidget(parent), background_(background) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        // Half the height as radius makes the ends full semicircles: a chip 32 px high gets a
        // radius of 16.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }

  private:
    QColor background_;
};

}  // namespace

QColor chip_kind_color(const framework::AppGlobals& globals, std::uint8_t kind) {
    return design::kind_icon::kind_color(
        globals, static_cast<vault::ContentKind>(std::min<std::uint8_t>(kind, 6)));
}

CommandHeader::CommandHeader(framework::AppContext& context, CommandWindow& record, ListHost& host,
                             QLineEdit& search, QWidget& picker_layer, QWidget* parent)
    : QWidget(parent),
      context_(context),
      record_(record),
      host_(host),
      search_(search),
      picker_layer_(picker_layer) {
    setObjectName(QStringLiteral("header"));
    // 4.25 rem is 68 px. `place_picker` works from this height, so a change here moves the picker
    // too.
    setFixedHeight(static_cast<int>(4.25 * rem));
    const framework::AppGlobals& globals = context.globals();
    const QColor muted_foreground = design::kit::kit_color(globals, "muted.foreground");
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(static_cast<int>(1.25 * rem), 0, static_cast<int>(0.75 * rem), 0);
    row_->setSpacing(static_cast<int>(0.5 * rem));
    auto* logo = new design::IconView("brand/key.svg", static_cast<int>(1.25 * rem),
                                      muted_foreground, design::IconView::Look::Tinted, this);
    logo->setFixedSize(static_cast<int>(1.5 * rem), static_cast<int>(1.25 * rem));
    logo->setObjectName(QStringLiteral("logo"));
    row_->addWidget(logo);
    chips_ = new QWidget(this);
    chips_row_ = new QHBoxLayout(chips_);
    chips_row_->setContentsMargins(0, 0, 0, 0);
    chips_row_->setSpacing(static_cast<int>(0.375 * rem));
    row_->addWidget(chips_);
    // The caller's field becomes a Qt child of the header, and so is destroyed with it unless it
    // is given another parent or destroyed first.
    search_.setParent(this);
    search_.setFrame(false);
    search_.setFont(rubik(20, 400));
    search_.setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(color_css(design::kit::kit_color(globals, "foreground"))));
    // The field has the row's only stretch factor, so it takes the spare width and gives it up
    // when chips appear or the scope label grows.
    row_->addWidget(&search_, 1);
    // The placeholder follows the field's size, which the scope button's label changes too.
    search_.installEventFilter(this);
    // The overlay is a child of the field and lies on top of it. Without the mouse attribute below
    // it would swallow clicks meant to put the cursor in the text.
    overlay_ = new QWidget(&search_);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* overlay_row = new QHBoxLayout(overlay_);
    overlay_row->setContentsMargins(static_cast<int>(0.25 * rem), 0, 0, 0);
    overlay_row->setSpacing(static_cast<int>(0.5 * rem));
    placeholder_ = new QLabel(overlay_);
    placeholder_->setObjectName(QStringLiteral("placeholder"));
    placeholder_->setTextFormat(Qt::PlainText);
    // Beside chips the field narrows and the placeholder's end is cut off.
    design::mark_elided(*placeholder_);
    placeholder_->setMinimumWidth(0);
    // The text's own width is kept out of the layout, so a long placeholder cannot force the
    // overlay's row wider than the field.
    placeholder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    placeholder_->setFont(rubik(20, 400));
    placeholder_->setStyleSheet(QStringLiteral("color: %1;").arg(color_css(muted_foreground)));
    hint_ = new QLabel(translated("command.filters"), overlay_);
    hint_->setObjectName(QStringLiteral("filter-hint"));
    hint_->setTextFormat(Qt::PlainText);
    QFont mono(QStringLiteral("JetBrains Mono"));
    mono.setPixelSize(14);
    hint_->setFont(mono);
    hint_->setStyleSheet(QStringLiteral("color: %1;").arg(color_css(muted_foreground)));
    overlay_row->addWidget(placeholder_);
    overlay_row->addWidget(hint_);
    overlay_row->addStretch(1);
    scope_ = new QPushButton(this);
    scope_->setObjectName(QStringLiteral("scope"));
    scope_->setFlat(true);
    scope_->setFont(rubik(14, 500));
    scope_->setFixedHeight(static_cast<int>(2.25 * rem));
    scope_->setCursor(Qt::PointingHandCursor);
    scope_->setIcon(QIcon(design::icon_pixmap("icons/chevron-down.svg", QSize(16, 16),
                                              design::kit::kit_color(globals, "foreground"),
                                              devicePixelRatioF())));
    // Right-to-left layout is used here only to put the chevron after the label instead of before
    // it.
    scope_->setLayoutDirection(Qt::RightToLeft);
    // The click only asks for the menu. The button's open look comes later, when `refresh` finds
    // `open_menu` set to the scope menu in the record.
    connect(scope_, &QPushButton::clicked, this,
            [this] { host_.callouts().show_menu(record_, CommandMenuKind::Scope, false); });
    row_->addWidget(scope_);
    pin_ = new QToolButton(this);
    pin_->setObjectName(QStringLiteral("search-pin"));
    pin_->setAutoRaise(true);
    pin_->setFixedSize(static_cast<int>(2.25 * rem), static_cast<int>(2.25 * rem));
    // The button does not redraw itself: it dispatches the same action as other ways of pinning,
    // and the `Pinned` observer below updates its look.
    connect(pin_, &QToolButton::clicked, this,
            [this] { context_.keys().dispatch(item_details::TogglePin{}, this); });
    row_->addWidget(pin_);
    // Pinning comes from a key or a page as well as this button; the window need not refresh.
    pinned_ = context.globals().observe<Pinned>(this, [this](const Pinned&) { refresh_pin(); });
    // Typing, clearing and setting the text from code all arrive here, so the overlay disappears
    // with the first character and returns when the field is empty again.
    connect(&search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    window::start_window_drag(*this, context);
    // Must come after every widget has been created, since `refresh` writes to the placeholder,
    // hint, scope button and pin without checking them for null.
    refresh();
}

// Builds one pill holding sigil, name and clear button. `id` and `clear_id` become object names by
// which the pill and its button can be looked up. The pill starts as a child of `chips_`, but the
// caller must still add it to the row.
QWidget* CommandHeader::chip(const QString& id, const QString& clear_id, const QString& sigil,
                             const QString& name, const QColor& background,
                             std::function<void()> clear) {
    const framework::AppGlobals& globals = context_.globals();
    auto* pill = new Chip(background, chips_);
    pill->setObjectName(id);
    pill->setFixedHeight(static_cast<int>(2 * rem));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(static_cast<int>(0.75 * rem), 0, static_cast<int>(0.25 * rem), 0);
    row->setSpacing(static_cast<int>(0.375 * rem));
    auto* mark = new QLabel(sigil, pill);
    mark->setFont(rubik(14, 500));
    mark->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(color_css(design::kit::kit_color(globals, "muted.foreground"))));
    auto* label = new QLabel(pill);
    // A name that contains markup, such as `<b>`, must show as typed. The label's default format
    // would guess and might render it.
    label->setTextFormat(Qt::PlainText);
    label->setText(name);
    label->setFont(rubik(14, 600));
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(color_css(design::kit::kit_color(globals, "foreground"))));
    auto* button = new QToolButton(pill);
    button->setObjectName(clear_id);
    button->setAutoRaise(true);
    button->setIcon(QIcon(design::icon_pixmap("icons/x.svg", QSize(16, 16),
                                              design::kit::kit_color(globals, "muted.foreground"),
                                              devicePixelRatioF())));
    // Qt may read a tooltip as rich text, so a `<` in the name is escaped first. The kind chip
    // uses the same message, with the kind's name in the `tag` place.
    button->setToolTip(translated("command.clearTag", "tag", name.toHtmlEscaped().toStdString()));
    // With the header as context, the connection ends when either the header or the button is
    // destroyed, so `clear` may capture `this`.
    connect(button, &QToolButton::clicked, this, std::move(clear));
    row->addWidget(mark);
    row->addWidget(label);
    row->addWidget(button);
    return pill;
}

// Replaces all chips when the kind or the tags differ from those last shown. The order of the tags
// counts as a difference, since the vectors are compared element by element. `chips_built_` covers
// the first call: an unfiltered record equals the empty initial values, and without the flag the
// empty container would never be hidden.
void CommandHeader::rebuild_chips() {
    if (chips_built_ && shown_kind_ == record_.kind_filter && shown_tags_ == record_.tag_filters) {
        return;
    }
    chips_built_ = true;
    shown_kind_ = record_.kind_filter;
    shown_tags_ = record_.tag_filters;
    // `takeAt` returns null once the row is empty, which ends the loop. It also hands over the
    // layout item, which has to be deleted here; deleting the item does not delete its widget.
    while (QLayoutItem* item = chips_row_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Its button may be what is being clicked: nameless and hidden now, deleted later
            // (and with the header, should the loop end first).
            widget->hide();
            // A new chip may carry the same names while the old one still waits for deletion.
            // Blanking the pill's name and its children's makes a lookup by object name find the
            // new one.
            widget->setObjectName(QString());
            for (QObject* child : widget->findChildren<QObject*>()) {
                child->setObjectName(QString());
            }
            widget->deleteLater();
        }
        delete item;
    }
    if (record_.kind_filter) {
        chips_row_->addWidget(chip(QStringLiteral("kind-filter"), QStringLiteral("clear-kind"),
                                   QStringLiteral("$"), kind_name(*record_.kind_filter),
                                   chip_kind_color(context_.globals(), *record_.kind_filter),
                                   [this] { clear_kind_filter(record_, host_); }));
    }
    // `tag` is captured by value because the chip outlives this loop, and the reference points
    // into the record's vector, which can change before the click.
    for (const QString& tag : record_.tag_filters) {
        chips_row_->addWidget(chip(QStringLiteral("tag-filter:") + tag,
                                   QStringLiteral("clear-tag:") + tag, QStringLiteral("#"), tag,
                                   design::kit::kit_color(context_.globals(), "muted.background"),
                                   [this, tag] { remove_tag_filter(record_, host_, tag); }));
    }
    // A hidden widget takes no room in the row, so without filters the field moves up beside the
    // logo with no extra gap.
    chips_->setVisible(record_.kind_filter.has_value() || !record_.tag_filters.empty());
}

QString CommandHeader::placeholder_text() const {
    return placeholder_->text();
}

// Asks `isHidden` and not `isVisible`, so the answer reflects what `refresh` chose even while the
// window itself is not on screen.
bool CommandHeader::hint_shown() const {
    return !hint_->isHidden() && !overlay_->isHidden();
}

// The chips come first because they decide where the search field starts, and the picker comes
// last because it is placed at that edge. Calling this again with an unchanged record is cheap
// except while the picker shows.
void CommandHeader::refresh() {
    rebuild_chips();
    // The placeholder names the waiting code link's login, else asks for a search.
    QString placeholder = translated("command.search");
    bool link = false;
    // Both the host and the `Waiting` global must agree that a link waits. If the global is absent
    // or its list is empty, the ordinary search text stays.
    if (host_.code_link_waiting()) {
        if (const auto* waiting = context_.globals().find<code_links::Waiting>();
            waiting != nullptr && !waiting->links.empty()) {
            // Only the first waiting link is named, by its issuer or, when that is empty, by its
            // account. The name is a view into the global and is used up in the next statement.
            const auto& first = waiting->links.front();
            const std::string_view name =
                first.issuer.empty() ? first.account.view() : first.issuer.view();
            placeholder = translated("codeLink.search", "name", name);
            link = true;
        }
    }
    placeholder_->setText(placeholder);
    // The hint on filters gives way to a link's message and is dropped once any filter is set. The
    // overlay's own visibility is separate and depends on the text alone.
    hint_->setVisible(!link && !record_.kind_filter && record_.tag_filters.empty());
    overlay_->setVisible(search_.text().isEmpty());
    place_overlay();
    scope_->setText(QString::fromStdString(scope_menu_label(record_)));
    // The muted background marks the button whose menu is open.
    if (const bool open = record_.open_menu == CommandMenuKind::Scope; scope_open_ != open) {
        scope_open_ = open;
        const QColor background =
            open ? design::kit::kit_color(context_.globals(), "muted.background") : Qt::transparent;
        scope_->setStyleSheet(
            QStringLiteral("QPushButton#scope { background: %1; border: none; border-radius: %2px;"
                           " padding: 0 %3px; color: %4; }")
                .arg(color_css(background))
                .arg(static_cast<int>(0.75 * rem))
                .arg(static_cast<int>(0.75 * rem))
                .arg(color_css(design::kit::kit_color(context_.globals(), "foreground"))));
    }
    refresh_pin();
    rebuild_picker();
}

// Collects everything the pin's look depends on and compares it with the last one drawn. Colours
// are stored resolved and the pixel ratio is included, so a theme change or a screen of another
// density also leads to a redraw at the next call. The first call always draws, because
// `pin_look_` is still empty. An input added to the drawing must be added to `PinLook` as well, or
// its changes go unnoticed.
void CommandHeader::refresh_pin() {
    const bool pinned = is_pinned(context_.globals());
    PinLook look{pinned,
                 pinned ? design::palette::palette(context_.globals()).key_mark
                        : design::kit::kit_color(context_.globals(), "muted.foreground"),
                 pinned ? design::kit::kit_color(context_.globals(), "muted.background")
                        : QColor(Qt::transparent),
                 devicePixelRatioF(),
                 pin_->width(),
                 translated(pinned ? "details.unpin" : "details.pin")};
    // Setting the style sheet again would parse it and polish the button on every refresh.
    if (look == pin_look_) {
        return;
    }
    pin_->setIcon(QIcon(design::icon_pixmap(pinned ? "icons/pin-filled.svg" : "icons/pin.svg",
                                            QSize(18, 18), look.ink, look.pixel_ratio)));
    pin_->setToolTip(look.tip);
    // Fully rounded; the muted background marks the pinned window.
    pin_->setStyleSheet(
        QStringLiteral(
            "QToolButton#search-pin { background: %1; border: none; border-radius: %2px; }")
            .arg(color_css(look.background))
            .arg(look.width / 2));
    // Moved only now, since the lines above still read `look`.
    pin_look_ = std::move(look);
}

// Hides the menu when the record has no picker to show, else builds a complete new one from the
// record's choices. The loop dereferences `record_.picker` and relies on the `picker_shown` check
// for it to hold a list.
void CommandHeader::rebuild_picker() {
    if (!picker_shown(record_)) {
        if (picker_) {
            picker_->hide();
        }
        return;
    }
    design::menu::Menu menu;
    const bool tags = record_.picker_kind == PickerChoice::Kind::Tag;
    menu.id = tags ? QStringLiteral("tag-picker") : QStringLiteral("kind-picker");
    menu.selected = record_.picker_highlight;
    menu.entries.push_back(
        design::menu::Heading{translated(tags ? "command.tags" : "command.kinds")});
    for (std::size_t i = 0; i < record_.picker->size(); ++i) {
        const PickerChoice& choice = (*record_.picker)[i];
        design::menu::MenuItem item;
        if (choice.kind == PickerChoice::Kind::Tag) {
            item.label =
                QStringLiteral("# ") +
                QString::fromUtf8(choice.tag.data(), static_cast<qsizetype>(choice.tag.size()));
        } else {
            item.label = kind_name(choice.item_kind);
            item.swatch = chip_kind_color(context_.globals(), choice.item_kind);
        }
        item.accessory.kind = design::menu::MenuAccessory::Kind::Text;
        item.accessory.text = QString::number(choice.count);
        // The row keeps its position in the list, not the choice, and `pick_choice` gets that
        // index when the row is clicked. Menu and list must therefore stay in the same order.
        item.action =
            std::make_shared<std::function<void()>>([this, i] { pick_choice(record_, host_, i); });
        menu.entries.push_back(std::move(item));
    }
    menu.entries.push_back(
        design::menu::Hints{{{QStringLiteral("↵"), translated("command.pick")},
                             {QStringLiteral("esc"), translated("command.closePicker")}}});
    // Leaving a choice keeps it highlighted until another is entered. Each highlight builds a new
    // menu, and the one it replaces sends the row under a resting pointer a leave: taken as a
    // hover, that leave moved the highlight back, and the two rebuilt the menu without end.
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [this](std::size_t i, bool entered) {
            if (entered) {
                highlight_choice(record_, host_, i);
            }
        });
    // A new menu each time: one reused across choices of another count keeps its old height.
    if (picker_) {
        // The rebuild may have been started by this menu's own hover callback, so it is hidden at
        // once but deleted only when control is back in the event loop.
        picker_->hide();
        picker_->deleteLater();
    }
    // The layer owns the menu, not the header. `picker_` is a `QPointer` and turns null by itself
    // if the layer deletes the menu first.
    picker_ = new design::menu::MenuView(context_.globals(), std::move(menu), &picker_layer_);
    picker_->setObjectName(tags ? QStringLiteral("tag-picker") : QStringLiteral("kind-picker"));
    picker_->setFixedWidth(static_cast<int>(14 * rem));
    // The size is settled and the position set before `show`, so the menu does not appear in one
    // place and jump to another. `raise` then puts it above the layer's other children.
    picker_->adjustSize();
    place_picker();
    picker_->show();
    picker_->raise();
}

// New or removed chips move the search field only once the layout has run. `activate` runs it now;
// otherwise the menu would be placed at the field's old left edge.
void CommandHeader::place_picker() {
    if (!picker_) {
        return;
    }
    // At the search field's left edge, 2.25 rem below the search row's top.
    layout()->activate();
    const QPoint at = search_.mapTo(&picker_layer_, QPoint(0, 0));
    // With the header 68 px high and a row of 36 px, the row starts (68 - 36) / 2 = 16 px down,
    // and the menu is placed 52 px below the header's top.
    const int row_top =
        mapTo(&picker_layer_, QPoint(0, 0)).y() + (height() - static_cast<int>(2.25 * rem)) / 2;
    picker_->move(at.x(), row_top + static_cast<int>(2.25 * rem));
}

// A picker that was closed is kept hidden until the next one replaces it, so a pointer that is set
// does not mean that a menu shows.
design::menu::MenuView* CommandHeader::picker() const {
    return picker_ && !picker_->isHidden() ? picker_.data() : nullptr;
}

// The overlay is at most 28 px high: in a field of 40 px it starts at 6, while a field of 24 px is
// filled from 0.
void CommandHeader::place_overlay() {
    // Within the field, centred across it.
    const int height = std::min(search_.height(), static_cast<int>(1.75 * rem));
    overlay_->setGeometry(0, (search_.height() - height) / 2, search_.width(), height);
}

// Only watches the field's resizing. The event is passed on to the base class and not consumed, so
// the field still handles it.
bool CommandHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &search_ && event->type() == QEvent::Resize) {
        place_overlay();
    }
    return QWidget::eventFilter(watched, event);
}

// The base class handles the event first. The header's layout does not manage the overlay or the
// picker, so both must be moved by hand whenever the size changes.
void CommandHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_overlay();
    place_picker();
}

void CommandHeader::set_backdrop(bool backdrop) {
    if (backdrop_ != backdrop) {
        backdrop_ = backdrop;
        update();
    }
}

// Gives 0 when the window's state flag is set. Otherwise one side under 96 px is enough for the
// smaller radius: a window of 800 by 90 gets 31, one of 800 by 600 gets 47.
double CommandHeader::top_corner_radius() const {
    const QWidget* frame = window();
    if (window::window_state_flag(*frame)) {
        return 0.0;
    }
    return frame->width() < 96 || frame->height() < 96 ? 31.0 : 47.0;
}

void CommandHeader::paintEvent(QPaintEvent*) {
    if (backdrop_) {
        return;
    }
    QColor background = design::kit::kit_color(context_.globals(), "background");
    // Scales the theme colour's own alpha instead of replacing it: 1.0 becomes 0.94 and 0.5
    // becomes 0.47.
    background.setAlphaF(background.alphaF() * 0.94f);
    const QRectF box = rect();
    // Limited so that the two arcs fit side by side and stay within the height: a header 50 px
    // wide takes 25 and not 31.
    const double radius = std::min({top_corner_radius(), box.width() / 2, box.height()});
    // Rounded at the top only: the list continues beneath the lower edge.
    QPainterPath path;
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + radius);
    // Qt measures angles anticlockwise from three o'clock, so 180 is the left side and a sweep of
    // -90 runs clockwise to the top. The second arc goes from the top (90) to the right side (0).
    // At radius 0 both arcs vanish and the corners are square.
    path.arcTo(QRectF(box.left(), box.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(box.right() - radius, box.top());
    path.arcTo(QRectF(box.right() - 2 * radius, box.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, background);
}

}  // namespace vorlamen::command
