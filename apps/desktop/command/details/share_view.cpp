/*
 * Draws the small pieces the sharing sheets are made of (text lines, avatars, chips, menus, the
 * recipient field, the send button) and connects the page to its sharing controller. Helpers turn
 * theme keys, sizes and icon paths into Qt values, and factory functions build a widget and set
 * its first state at once. Later setter calls compare with what is shown, so a page that renders
 * often causes few repaints. `install_sharing` ties it together: typed text goes to the
 * controller, the controller answers through the view hooks, and the page's render step redraws
 * the header and then both sheets.
 */
#include "command/details/share_view.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/details/share_view_parts.h"
#include "design/elements/small_elements.h"
#include "design/fonts.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "vault/base/unicode.h"
#include "window/press_listeners.h"

namespace vorlamen::command::details::share_parts {

// The length is passed on, so a view into the middle of a string works without a terminating zero.
// The bytes are read as UTF-8.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The size is in pixels, not points, so text keeps its fit with the fixed pixel heights used by
// the rows. `weight` is on Qt's numeric scale, where 400 is normal and 600 is demi-bold.
QFont font_px(int px, int weight) {
    QFont font(q(design::interface_family));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The key is resolved at the moment of the call. A paint handler that calls this picks up the
// current colour on its next repaint, while a colour handed to a constructor stays as it was.
QColor kc(const framework::AppGlobals& globals, std::string_view key) {
    return design::kit::kit_color(globals, key);
}

// `px` is a logical size. The widget is needed for its device pixel ratio, so the icon can be
// rendered for the screen the widget is on.
QPixmap icon(const QWidget& widget, std::string_view path, int px, const QColor& colour) {
    return design::icon_pixmap(path, QSize(px, px), colour, widget.devicePixelRatioF());
}

// Starts without text, which the caller sets. Plain text format matters because a QLabel otherwise
// guesses the format and could render a message containing tags as markup.
QLabel* sheet_error_line(QWidget* parent, const char* id, const QColor& colour) {
    auto* line = new QLabel(parent);
    line->setObjectName(id);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(font_px(12, 400));
    line->setContentsMargins(4, 6, 4, 0);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
    return line;
}

// Hands back two things: the scroll area, and through `rows` the layout that takes the rows. The
// layout already ends with a stretch that pushes the rows to the top, so a row has to be inserted
// before that last item; one appended after it would sit at the bottom.
QScrollArea* sheet_row_list(QWidget* parent, const char* id, QVBoxLayout*& rows) {
    auto* list = new QScrollArea(parent);
    list->setObjectName(id);
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet("background: transparent;");
    auto* holder = new QWidget(list);
    rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    // The holder gets its layout before this call, as QScrollArea requires for the contents to
    // show. The scroll area owns the holder from here on.
    list->setWidget(holder);
    return list;
}

QWidget* separator(const framework::AppGlobals& globals, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 8, 4, 8);
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    // A plain widget doesn't paint its palette's Window colour unless this is on, and the line
    // would be invisible. With the margins of 8 above and below, the separator takes 17 pixels in
    // height.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, kc(globals, "border"));
    line->setPalette(p);
    layout->addWidget(line);
    return box;
}

// To be called from the widget's own paint handler, before that handler opens a painter: Qt allows
// one active painter per widget, and the one here ends on return. No colour leaves the widget
// unfilled.
void fill_background(QWidget& widget, const std::optional<QColor>& colour, int radius) {
    QPainter painter(&widget);
    if (!colour) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*colour);
    painter.drawRoundedRect(widget.rect(), radius, radius);
}

// Moves the widget the least distance that puts it inside its parent, without resizing it. With a
// parent 300 wide, a menu 184 wide at left 150 may start at 300 - 184 = 116 at most, so it moves
// to 116.
void keep_inside(QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr) {
        return;
    }
    QRect r = widget.geometry();
    // The inner `max` covers a widget larger than its parent. The upper limit would be negative
    // there, and `std::clamp` is undefined when the limits are reversed; with 0 the widget is
    // pinned to the left edge, and in the next line to the top.
    r.moveLeft(std::clamp(r.left(), 0, std::max(0, parent->width() - r.width())));
    r.moveTop(std::clamp(r.top(), 0, std::max(0, parent->height() - r.height())));
    widget.setGeometry(r);
}

}  // namespace vorlamen::command::details::share_parts

namespace vorlamen::command::details {

using namespace share_parts;

// --- shared elements ----------------------------------------------------------------------------

ElidedText::ElidedText(const QFont& font, const QColor& colour, int line_height, QWidget* parent)
    : QWidget(parent), font_(font), colour_(colour), line_height_(line_height) {
    setMinimumWidth(0);
    // Ignored lets a layout give the text less width than it needs, down to nothing, and the paint
    // handler then cuts it. Since the width hint plays no part and the height is fixed, a new text
    // needs a repaint but no new layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(line_height);
}

void ElidedText::set_text(const QString& text) {
    if (text != text_) {
        text_ = text;
        // The accessible name carries the full text, even when the painted line is cut.
        setAccessibleName(text);
        update();
    }
}

QSize ElidedText::sizeHint() const {
    return {QFontMetrics(font_).horizontalAdvance(text_), line_height_};
}

QSize ElidedText::minimumSizeHint() const {
    return {0, line_height_};
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(colour_);
    const QFontMetrics metrics(font_);
    // Outside text is shown as it is, never as markup; one line, cut with "…".
    QString line = text_;
    // Without this, `drawText` would break at the newline and the second line would fall outside
    // the fixed height. Only the painted copy changes; the stored text keeps its newlines.
    line.replace(QChar('\n'), QChar(' '));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(line, Qt::ElideRight, width()));
}

ElidedText* row_title(const framework::AppGlobals& globals, const QString& text, QWidget* parent) {
    auto* title = new ElidedText(font_px(14, 400), kc(globals, "foreground"), 20, parent);
    title->set_text(text);
    return title;
}

// Two stacked lines of 20 and 16 pixels, 36 together. Their widths are ignored by layouts, so a
// long title gives way to whatever stands beside it in the row.
RowLines::RowLines(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent),
      title_(row_title(globals, {}, this)),
      subtitle_(new ElidedText(font_px(12, 400), kc(globals, "muted.foreground"), 16, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void RowLines::set(const QString& title, const QString& subtitle) {
    title_->set_text(title);
    subtitle_->set_text(subtitle);
    // A hidden widget takes no room in the layout, so a row without a subtitle keeps just its
    // title line.
    subtitle_->setVisible(!subtitle.isEmpty());
}

RowLines* row_lines(const framework::AppGlobals& globals, const QString& title,
                    const QString& subtitle, QWidget* parent) {
    auto* lines = new RowLines(globals, parent);
    lines->set(title, subtitle);
    return lines;
}

// A blank name counts as no name. With the name "Ann" the title is "Ann", the address goes below
// it and the number returned with the lines is 48; without a usable name the address becomes the
// title, there is no subtitle and the number is 40.
PersonLines person_lines(const framework::AppGlobals& globals,
                         const std::optional<std::string>& name, const std::string& email,
                         QWidget* parent) {
    const bool named = name && !vault::is_blank(*name);
    PersonLines lines{
        row_lines(globals, q(named ? *name : email), named ? q(email) : QString(), parent),
        named ? 48 : 40};
    return lines;
}

ShareAvatar::ShareAvatar(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setFixedSize(24, 24);
}

// The comparison is on the derived letter, not on `text`, so two texts that give the same letter
// cause no repaint.
void ShareAvatar::set(const std::string& text, bool highlighted) {
    const QString letter = q(avatar_letter(text));
    if (letter != letter_ || highlighted != highlighted_) {
        letter_ = letter;
        highlighted_ = highlighted;
        update();
    }
}

void ShareAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kc(globals_, highlighted_ ? "border" : "muted.background"));
    painter.drawEllipse(rect());
    painter.setFont(font_px(12, 600));
    painter.setPen(kc(globals_, "foreground"));
    painter.drawText(rect(), Qt::AlignCenter, letter_);
}

ShareAvatar* share_avatar(const framework::AppGlobals& globals, const std::string& text,
                          bool highlighted, QWidget* parent) {
    auto* avatar = new ShareAvatar(globals, parent);
    avatar->set(text, highlighted);
    return avatar;
}

// The colours and the chevron are resolved once, here; afterwards only the text changes. The fixed
// size policy keeps the chip at its natural width.
LevelChip::LevelChip(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(font_px(14, 400));
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, design::palette::palette(globals).subtle_foreground);
    label_->setPalette(p);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(icon(*this, "icons/chevron-down.svg", 14, kc(globals, "muted.foreground")));
    layout->addWidget(label_);
    layout->addWidget(chevron);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LevelChip::set_text(const QString& text) {
    if (label_->text() != text) {
        label_->setText(text);
    }
}

QString LevelChip::text() const {
    return label_->text();
}

LevelChip* share_level_chip(const framework::AppGlobals& globals, const QString& text,
                            QWidget* parent) {
    auto* chip = new LevelChip(globals, parent);
    chip->set_text(text);
    return chip;
}

// The fixed width of 184 less the margins leaves 172 for each option row. The menu must be able to
// take the focus, because its key context and the handlers from `bind_menu_keys` are attached to
// this widget.
MenuSurface::MenuSurface(const framework::AppGlobals& globals, QWidget* parent)
    : QFrame(parent), globals_(globals), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(6, 6, 6, 6);
    column_->setSpacing(0);
    setFixedWidth(184);
    setFocusPolicy(Qt::StrongFocus);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 115));
    shadow->setOffset(0, 12);
    shadow->setBlurRadius(32);
    setGraphicsEffect(shadow);
    framework::set_key_context(this, "CommandMenu");
    // A child that was hidden explicitly stays hidden when its parent is shown, so the menu
    // appears only once someone shows it.
    hide();
}

void MenuSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kc(globals_, "border"), 1));
    painter.setBrush(kc(globals_, "muted.background"));
    // The pen is centred on the path, so the path is inset by half its width. At 184 wide it runs
    // from 0.5 to 183.5 and the border covers exactly 0 to 184, with nothing clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// QWidget's own handler would ignore the press and Qt would pass it to the parent. Accepting it
// keeps a press on the menu's padding from acting on what lies below.
void MenuSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

MenuSurface* menu_surface(const framework::AppGlobals& globals, QWidget* parent) {
    return new MenuSurface(globals, parent);
}

// The answers move into one shared object that the handlers hold together, so they live as long as
// any handler does. An empty answer is allowed: the key is still reported as handled and simply
// does nothing.
void bind_menu_keys(framework::KeyDispatcher& keys, MenuSurface* menu, MenuKeys answers) {
    auto shared = std::make_shared<MenuKeys>(std::move(answers));
    const auto run = [](const std::function<void()>& answer) {
        if (answer) {
            answer();
        }
        return framework::Handling::Handled;
    };
    keys.on_action<command_window::SelectPrevious>(menu,
                                                   [shared](const command_window::SelectPrevious&) {
                                                       if (shared->step) {
                                                           shared->step(-1);
                                                       }
                                                       return framework::Handling::Handled;
                                                   });
    keys.on_action<command_window::SelectNext>(menu, [shared](const command_window::SelectNext&) {
        if (shared->step) {
            shared->step(+1);
        }
        return framework::Handling::Handled;
    });
    keys.on_action<command_window::Confirm>(
        menu, [shared, run](const command_window::Confirm&) { return run(shared->confirm); });
    keys.on_action<command_window::Dismiss>(
        menu, [shared, run](const command_window::Dismiss&) { return run(shared->close); });
    // Takes the level key while the menu has the focus and deliberately has no effect, so it is
    // reported as handled here.
    keys.on_action<item_share::PickLevel>(
        menu, [](const item_share::PickLevel&) { return framework::Handling::Handled; });
}

MenuOptionRow::MenuOptionRow(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setFixedHeight(32);
    setAttribute(Qt::WA_Hover);
}

// An inert row keeps its label and colour but shows the arrow cursor and answers neither hover nor
// click.
void MenuOptionRow::set(const QString& label, const QColor& colour, bool marked, bool highlighted,
                        bool inert) {
    if (label == label_ && colour == colour_ && marked == marked_ && highlighted == highlighted_ &&
        inert == inert_) {
        return;
    }
    label_ = label;
    colour_ = colour;
    marked_ = marked;
    highlighted_ = highlighted;
    inert_ = inert;
    setAccessibleName(label);
    setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void MenuOptionRow::paintEvent(QPaintEvent*) {
    // Has to come before the painter below, since the helper opens and closes its own on the same
    // widget.
    fill_background(*this, highlighted_ ? std::optional(kc(globals_, "border")) : std::nullopt, 8);
    QPainter painter(this);
    painter.setFont(font_px(14, marked_ ? 500 : 400));
    painter.setPen(colour_);
    painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, label_);
    if (marked_) {
        // The 14 pixel check ends 10 pixels from the right edge: in a row 172 wide it covers 148
        // to 162. The top of 9 centres it in the height of 32, as 9 + 14 + 9.
        painter.drawPixmap(QPoint(width() - 10 - 14, 9),
                           icon(*this, "icons/check.svg", 14, kc(globals_, "foreground")));
    }
}

void MenuOptionRow::enterEvent(QEnterEvent*) {
    if (!inert_ && on_hover) {
        on_hover();
    }
}

void MenuOptionRow::mousePressEvent(QMouseEvent* event) {
    // Accepted before the checks, so a press on an inert row or with another button also stops
    // here instead of reaching the parent.
    event->accept();
    if (!inert_ && event->button() == Qt::LeftButton && on_click) {
        on_click();
    }
}

MenuOptionRow* menu_option_row(const framework::AppGlobals& globals, const QString& id,
                               const QString& label, const QColor& colour, bool marked,
                               bool highlighted, QWidget* parent) {
    auto* row = new MenuOptionRow(globals, parent);
    row->setObjectName(id);
    row->set(label, colour, marked, highlighted, false);
    return row;
}

// Takes over a line edit made by the caller: it becomes this widget's child and is destroyed with
// it. Its own frame and background are turned off so that only the rounded border painted here
// shows.
RecipientField::RecipientField(const framework::AppGlobals& globals, QLineEdit* input,
                               QWidget* parent)
    : QWidget(parent), input_(input), fill_(design::palette::palette(globals).card) {
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    input->setParent(this);
    input->setFrame(false);
    input->setFont(font_px(14, 400));
    input->setStyleSheet("background: transparent;");
    QPalette p = input->palette();
    p.setColor(QPalette::Text, kc(globals, "foreground"));
    input->setPalette(p);
    layout->addWidget(input);
}

void RecipientField::set_border(const QColor& colour) {
    if (colour != border_) {
        border_ = colour;
        update();
    }
}

void RecipientField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the 1.5 pixel pen, which keeps the whole stroke inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

RecipientField* recipient_field(const framework::AppGlobals& globals, QLineEdit* input,
                                const QColor& border, QWidget* parent) {
    auto* field = new RecipientField(globals, input, parent);
    field->set_border(border);
    return field;
}

// The animation is set up but not started: one turn takes 800 ms, it repeats without end, and each
// step asks for a repaint that reads the current angle.
SendButton::SendButton(const framework::AppGlobals& globals, const QString& id, const QString& text,
                       QWidget* parent)
    : QWidget(parent), globals_(globals), spin_(new QVariantAnimation(this)) {
    setObjectName(id);
    setFixedSize(40, 40);
    setToolTip(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(800);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The two flags give three looks. Sending: enabled, loader turning, presses refused by the mouse
// handler. Busy without sending: disabled, with the icon in the disabled colour. Neither: enabled
// and clickable.
void SendButton::set_state(bool sending, bool busy) {
    if (sending == sending_ && busy == busy_) {
        return;
    }
    sending_ = sending;
    busy_ = busy;
    setEnabled(sending || !busy);
    // The loader turns only while sending.
    if (sending) {
        spin_->start();
    } else {
        spin_->stop();
    }
    update();
}

bool SendButton::loader_running() const {
    return spin_->state() == QAbstractAnimation::Running;
}

void SendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kc(globals_, "muted.background"));
    painter.drawRoundedRect(rect(), 12, 12);
    if (sending_) {
        // Moves the origin to the centre of the 40 by 40 button before rotating. The 18 pixel icon
        // drawn from -9 then turns about its own middle instead of swinging around the corner.
        painter.translate(20, 20);
        painter.rotate(spin_->currentValue().toDouble());
        painter.drawPixmap(QPoint(-9, -9),
                           icon(*this, "icons/loader-circle.svg", 18, kc(globals_, "foreground")));
        return;
    }
    const QColor colour =
        busy_ ? design::palette::palette(globals_).disabled_foreground : kc(globals_, "foreground");
    painter.drawPixmap(QPoint(11, 11), icon(*this, "icons/send-horizontal.svg", 18, colour));
}

void SendButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // `sending_` is checked as well as `busy_` because the button stays enabled while sending, so
    // Qt still delivers presses then.
    if (event->button() == Qt::LeftButton && !busy_ && !sending_ && on_click) {
        on_click();
    }
}

SendButton* send_button(const framework::AppGlobals& globals, const QString& id,
                        const QString& text, bool sending, bool busy, QWidget* parent) {
    auto* button = new SendButton(globals, id, text, parent);
    button->set_state(sending, busy);
    return button;
}

// With no `click` nothing is connected, since calling an empty `std::function` would throw.
// Otherwise the callback is owned by the connection and goes away with the button.
design::kit::Button* account_share_button(const framework::AppGlobals& globals, const QString& id,
                                          std::function<void()> click, QWidget* parent) {
    design::kit::Button* button =
        settings::accent_button(globals, id, q(i18n::translate("details.share")));
    button->setParent(parent);
    if (click) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [click = std::move(click)] { click(); });
    }
    return button;
}

// --- wiring -------------------------------------------------------------------------------------

PageSharing install_sharing(DetailsView& view, const framework::AppGlobals& globals,
                            ShareServices services, framework::AppContext* context) {
    PageSharing sharing;
    // Copied before `services` is moved into the controller, because the keep sheet needs a set of
    // its own.
    ShareServices keep_services = services;
    sharing.controller =
        std::make_shared<ShareController>(view.controller(), std::move(services), &view);
    // The hooks are filled in before the keep sheet below is given the same hooks.
    sharing.controller->install_hooks(view.controller().hooks());
    QWidget* slot = view.slot(DetailsSlot::Header);
    sharing.header = new DetailsHeader(globals, view, sharing.controller, slot);
    // Without a context the header is still built, but the window can't be dragged by it.
    if (context != nullptr) {
        window::start_window_drag(*sharing.header, *context);
    }
    QWidget* layer = view.slot(DetailsSlot::Sheets);
    sharing.panel = new ItemShareView(globals, sharing.controller, layer);
    sharing.keep = new KeepSheetView(globals, sharing.controller, view.controller().hooks(),
                                     std::move(keep_services), layer);
    // Becomes null when the view is destroyed, so a render or view focus requested after that does
    // nothing.
    QPointer<DetailsView> page(&view);
    ItemShareView* panel = sharing.panel;
    KeepSheetView* keep = sharing.keep;
    DetailsHeader* header = sharing.header;
    ShareViewHooks hooks;
    hooks.render = [page] {
        if (page) {
            page->render();
        }
    };
    hooks.focus_share_input = [panel] { panel->focus_input(); };
    hooks.focus_keep_input = [keep] { keep->focus_input(); };
    hooks.focus_menu = [page, panel, keep] {
        // Both sheets have menus, and the controller has one hook for them. The open keep sheet
        // decides which menu gets the focus.
        if (page && page->controller().state().keep_sheet) {
            keep->focus_menu();
        } else {
            panel->focus_menu();
        }
    };
    hooks.focus_view = [page] {
        if (page) {
            page->setFocus();
        }
    };
    hooks.scroll_to_row = [panel](std::size_t row) { panel->scroll_to_row(row); };
    hooks.set_share_input = [panel](const std::string& text) {
        // Setting the text moves the cursor to the end, so equal text is left alone. A real change
        // emits `textChanged`, and the controller then hears its own text back through
        // `on_share_input_changed`.
        if (panel->input()->text().toStdString() != text) {
            panel->input()->setText(q(text));
        }
    };
    sharing.controller->set_view_hooks(std::move(hooks));
    // Weak, so this connection doesn't keep the controller alive. Text typed after it is gone is
    // dropped.
    std::weak_ptr<ShareController> weak = sharing.controller;
    QObject::connect(panel->input(), &QLineEdit::textChanged, panel, [weak](const QString& text) {
        if (auto c = weak.lock()) {
            c->on_share_input_changed(text.toStdString());
        }
    });
    // The page's render ends with the header and the sheets; the controller lives with them.
    view.add_key_step([panel, keep](framework::KeyDispatcher& keys) {
        panel->bind_keys(keys);
        keep->bind_keys(keys);
    });
    // `held` is not used in the body; it keeps the controller alive for as long as the view stores
    // this step. The controller's hooks hold no shared pointer back to it, so this makes no
    // ownership cycle.
    view.add_render_step([header, panel, keep, held = sharing.controller] {
        // The header renders first because both sheets are handed its control afterwards.
        header->render();
        panel->render(header->control());
        keep->render(header->control());
    });
    return sharing;
}

}  // namespace vorlamen::command::details
