/*
 * Provides the building blocks of the settings pages: bordered cards, rows with a title, hint and
 * control, switches, menu buttons with their popup, and small text lines. A card lays its rows out
 * and paints the box around them, while a row paints its own texts and places its control by hand,
 * so its size functions and its painting must share the same arithmetic. Setters compare with the
 * current value first, so a page can pass everything again on each refresh. Which menu is open is
 * kept in the window's state, not in the button, and clicks are handed to the window.
 */
#include "settings/window/controls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/switch.h"
#include "design/tracked_text.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {

namespace {

// The base length in pixels, used for a row's side margins, the gap before its control and the
// size of the chevron.
constexpr int rem = 16;
// Between a row's title and its hint.
constexpr int hint_gap = 2;

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

design::TextStyle hint_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = 400,
            .line_height = 20,
            .color = design::kit::kit_color(globals, "muted.foreground")};
}

// Differs from the hint style in colour alone. OptionRow::set_hint relies on that: it switches
// between the two by setting only the colour.
design::TextStyle failure_style(const framework::AppGlobals& globals) {
    design::TextStyle style = hint_style(globals);
    style.color = design::palette::palette(globals).error;
    return style;
}

SettingsCard::SettingsCard(const framework::AppGlobals& globals, const QString& title,
                           QWidget* beside, const std::vector<QWidget*>& rows)
    : globals_(globals) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ = new design::TextLabel(title,
                                   {.family = QStringLiteral("Rubik"),
                                    .size_px = 12,
                                    .weight = 500,
                                    .line_height = 16,
                                    .color = design::kit::kit_color(globals, "muted.foreground")});
    title_->setObjectName(QStringLiteral("card-title"));
    if (beside != nullptr) {
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(0, 0, 0, 0);
        // The stretch gives the title all spare width, which pushes `beside` to the right edge.
        heading->addWidget(title_, 1);
        heading->addWidget(beside);
        column->addLayout(heading);
    } else {
        column->addWidget(title_);
    }
    // A layout rather than a box widget: the card draws the box around it.
    box_rows_ = new QVBoxLayout;
    // The margin leaves 1 px for the border and the spacing leaves 1 px for the line between rows.
    // paintEvent() draws into these gaps, as the rows are children and paint over the card.
    box_rows_->setContentsMargins(1, 1, 1, 1);
    box_rows_->setSpacing(1);
    for (QWidget* row : rows) {
        box_rows_->addWidget(row);
    }
    column->addLayout(box_rows_);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    const QRect box = box_rows_->geometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // A 1 px pen is centred on its path, so the path is moved in by half a pixel. For a box from 0
    // to 100 it runs from 0.5 to 99.5, and the border fills the pixels 0 to 1 and 99 to 100.
    outline.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QColor border = design::kit::kit_color(globals_, "border");
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
    // Each line belongs to the row below it, so the first row gets none and a card with a single
    // row has no lines.
    for (int i = 1; i < box_rows_->count(); ++i) {
        if (const QWidget* row = box_rows_->itemAt(i)->widget(); row != nullptr) {
            // Starting 1 px in and being 2 px shorter keeps the line between the left and right
            // border.
            painter.fillRect(QRectF(box.x() + 1, row->y() - 0.5, box.width() - 2, 1), border);
        }
    }
}

// The old rows are deleted at once, not later. `rows` must therefore hold none of the current
// ones, and a handler still running inside an old row must not lead here.
void SettingsCard::set_rows(const std::vector<QWidget*>& rows) {
    // takeAt() hands the item over to the caller, and an item does not own its widget, so both are
    // deleted here.
    while (QLayoutItem* item = box_rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QWidget* row : rows) {
        box_rows_->addWidget(row);
        // Shown now: a layout shows a child added to a visible parent only from a queued call.
        row->show();
    }
}

void SettingsCard::set_title(const QString& title) {
    if (title_->text() != title) {
        title_->set_text(title);
    }
}

SettingsCard* settings_card(const framework::AppGlobals& globals, const QString& title,
                            QWidget* beside, const std::vector<QWidget*>& rows) {
    return new SettingsCard(globals, title, beside, rows);
}

namespace {

// A row's side and top margins.
constexpr int row_side = rem;
// 16 * 3 / 4 = 12 px.
constexpr int row_top = rem * 3 / 4;

design::TextStyle row_title_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = 500,
            .line_height = 20,
            .color = design::kit::kit_color(globals, "foreground")};
}

}  // namespace

OptionRow::OptionRow(const framework::AppGlobals& globals, const QString& title,
                     const RowHint& hint, QWidget* control)
    : globals_(globals),
      control_(control),
      title_(title, row_title_style(globals)),
      hint_(QString(), hint_style(globals)) {
    // Both texts wrap, so the height depends on the width; the policy tells the surrounding layout
    // to ask for it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!title.isEmpty()) {
        setAccessibleName(title);
    }
    // The texts are drawn and the control placed by the row, with no label widgets and no
    // layout: a page opens with many rows. (A layout would also answer for the row's height
    // for a width, in place of the texts.)
    if (control != nullptr) {
        control->setParent(this);
        control->installEventFilter(this);
    }
    hint_value_.kind = RowHint::Kind::Hint;  // differs from any hint, so the first one is set
    set_hint(hint);
}

// Takes off both side margins and, for a control that is not hidden, its width and a gap. A row of
// 400 px with a control of 36 px leaves 400 - 32 - 36 - 16 = 316 px. The result is at least 1, so
// a very narrow row still gives a valid wrap width.
int OptionRow::text_width(int width) const {
    int used = 2 * row_side;
    if (control_ != nullptr && !control_->isHidden()) {
        used += control_->sizeHint().expandedTo(control_->minimumSizeHint()).width() + rem;
    }
    return std::max(1, width - used);
}

int OptionRow::texts_height(int width) const {
    const int at = text_width(width);
    int height = title_.height(at);
    // Without a hint the gap goes too. A title and a hint of one 20 px line each take 20 + 2 + 20
    // = 42 px.
    if (hint_value_.kind != RowHint::Kind::None) {
        height += hint_gap + hint_.height(at);
    }
    return height;
}

int OptionRow::heightForWidth(int width) const {
    int inner = texts_height(width);
    if (control_ != nullptr && !control_->isHidden()) {
        inner = std::max(inner, control_->sizeHint().height());
    }
    // The 42 px of a one-line title and hint give 42 + 24 = 66 px, while a title alone gives 44
    // and is raised to 56.
    return std::max(56, inner + 2 * row_top);
}

// The preferred width has both texts on one line each, with the wider one deciding. A title of 100
// px, a hint of 250 px and a control of 36 px give 32 + 250 + 36 + 16 = 334 px.
QSize OptionRow::sizeHint() const {
    int width = 2 * row_side + title_.natural_width();
    if (hint_value_.kind != RowHint::Kind::None) {
        width = std::max(width, 2 * row_side + hint_.natural_width());
    }
    if (control_ != nullptr && !control_->isHidden()) {
        width += control_->sizeHint().width() + rem;
    }
    // Laid out, the hint follows the width given, as a label's does.
    const int at =
        testAttribute(Qt::WA_Resized) && this->width() > 0 ? std::min(this->width(), width) : width;
    // The width stays the unwrapped one, but the height is that of the width the row really has,
    // if it is smaller. Before the first resize width() is only Qt's default, hence the WA_Resized
    // test above.
    return {width, heightForWidth(at)};
}

// The texts can wrap, so only the margins and the control limit the width. The height counts one
// title line and leaves the hint out; the full height for a given width comes from
// heightForWidth().
QSize OptionRow::minimumSizeHint() const {
    int width = 2 * row_side;
    int height = title_.line_height();
    if (control_ != nullptr && !control_->isHidden()) {
        const QSize control = control_->minimumSizeHint().expandedTo(control_->minimumSize());
        width += control.width() + rem;
        height = std::max(height, control.height());
    }
    return {width, std::max(56, height + 2 * row_top)};
}

void OptionRow::place_control() {
    if (control_ == nullptr || control_->isHidden()) {
        return;
    }
    // The bounds apply in this order, so the space inside the row wins even over the control's
    // minimum size. In a row of 400 by 56 px, a control of 36 by 20 px lands at x = 400 - 16 - 36
    // = 348 and y = 18.
    const QSize size = control_->sizeHint()
                           .expandedTo(control_->minimumSize())
                           .boundedTo(control_->maximumSize())
                           .boundedTo(QSize(std::max(0, width() - 2 * row_side), height()));
    control_->setGeometry(width() - row_side - size.width(), (height() - size.height()) / 2,
                          size.width(), size.height());
}

void OptionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_control();
    // A new width can wrap the texts differently. The layout is asked again only when the present
    // height is not the one this width needs.
    if (heightForWidth(width()) != height()) {
        updateGeometry();
    }
}

bool OptionRow::event(QEvent* event) {
    // A control whose size hint changed asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        // The row has no layout of its own to answer this request, so it moves the control,
        // reports its new size and repaints the texts, whose wrap width may have changed.
        place_control();
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

bool OptionRow::eventFilter(QObject* watched, QEvent* event) {
    // These two events come when the control is shown or hidden relative to the row, even while
    // the row itself is not visible. A hidden control gives its width back to the texts, so the
    // row must be measured and painted again.
    if (watched == control_ &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        place_control();
        updateGeometry();
        update();
    }
    // The filter only watches; the control still gets the event.
    return false;
}

void OptionRow::set_title(const QString& title) {
    if (title_.text() != title) {
        title_.set_text(title);
        // The title is painted, not held in a label, so assistive tools learn it from the row's
        // accessible name.
        setAccessibleName(title);
        updateGeometry();
        update();
    }
}

void OptionRow::set_hint(const RowHint& hint) {
    if (hint == hint_value_) {
        return;
    }
    // Stored before updateGeometry(), because the size functions look at its kind to decide
    // whether the hint counts.
    hint_value_ = hint;
    hint_.set_text(qt_text(hint.text));
    hint_.set_color(hint.kind == RowHint::Kind::Failure ? failure_style(globals_).color
                                                        : hint_style(globals_).color);
    // A hint that changes only its kind, from hint to failure with the same text, changes colour
    // but sends no accessibility update.
    if (accessibleDescription() != hint_.text()) {
        setAccessibleDescription(hint_.text());
    }
    updateGeometry();
    update();
}

// The title and hint as one block, centred in the row beside the control.
void OptionRow::paintEvent(QPaintEvent*) {
    const int at = text_width(width());
    const int block = texts_height(width());
    // In a row of 80 px a block of 42 px starts at 12 + (80 - 24 - 42) / 2 = 19. In a row too low
    // for the block it starts at the top margin of 12 instead of moving above it.
    const int top = row_top + std::max(0, (height() - 2 * row_top - block) / 2);
    QPainter painter(this);
    title_.paint(painter, QPointF(row_side, top), at);
    if (hint_value_.kind != RowHint::Kind::None) {
        hint_.paint(painter, QPointF(row_side, top + title_.height(at) + hint_gap), at);
    }
}

OptionRow* option_row(const framework::AppGlobals& globals, const QString& title,
                      const RowHint& hint, QWidget* control) {
    return new OptionRow(globals, title, hint, control);
}

// Starts with no label, off and enabled; the owner calls set() to give it its real values.
SettingsSwitch::SettingsSwitch(const framework::AppGlobals& globals, QString id,
                               std::function<void(bool)> toggle)
    : design::SwitchView(globals, {std::move(toggle), QString(), std::move(id), false, false}) {}

void SettingsSwitch::set(const QString& label, bool checked, bool enabled) {
    const design::Switch& now = value();
    // The stored value says `disabled` where this method takes `enabled`, so the flag is turned
    // round in the comparison and again when it is stored.
    if (label == now.label && checked == now.checked && enabled == !now.disabled) {
        return;
    }
    // set_value() takes a whole value, so the click handler and the id are carried over from the
    // current one.
    set_value({now.on_click, label, now.id, checked, !enabled});
}

// The click handler holds the window by reference, so the window must outlive the switch.
SettingsSwitch* settings_switch(SettingsWindow& window, const QString& id, SwitchSetting setting) {
    return new SettingsSwitch(window.context().globals(), id,
                              [&window, setting](bool on) { window.toggle_setting(setting, on); });
}

namespace {

// A menu button's side margins, its gap between label and chevron, and the chevron's size.
constexpr int button_left = 12;
constexpr int button_right = 8;
constexpr int button_gap = 6;
constexpr int chevron = rem;

}  // namespace

SettingsMenuButton::SettingsMenuButton(SettingsWindow& window, QString button_id, QString menu_id,
                                       OpenMenu key)
    : window_(window), menu_id_(std::move(menu_id)), key_(std::move(key)) {
    setObjectName(button_id);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

design::TextStyle SettingsMenuButton::label_style() const {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = 500,
            .line_height = 20,
            .color = design::palette::palette(window_.context().globals()).subtle_foreground};
}

// The fixed parts add up to 12 + 6 + 16 + 8 = 42 px, so a label of 80 px makes a button 122 px
// wide.
QSize SettingsMenuButton::sizeHint() const {
    return {button_left + label_width_ + button_gap + chevron + button_right, 36};
}

// Must be called again after the window's open menu changes: the popup is handed to the window
// from here, and the repaint shows or clears the fill. While the menu is closed, `choices` is
// ignored and the stored ones stay as they were.
void SettingsMenuButton::set(const QString& label, std::vector<MenuChoice> choices) {
    if (label_ != label) {
        label_ = label;
        setAccessibleName(label_);
        QTextLayout layout;
        design::shape_line(layout, label_, design::design_font(label_style()));
        // Measured only when the label changes, so sizeHint() needs no text layout. Rounding up
        // keeps the last glyph whole: a width of 79.2 becomes 80.
        label_width_ = layout.lineCount() > 0
                           ? static_cast<int>(std::ceil(layout.lineAt(0).naturalTextWidth()))
                           : 0;
        // In a visible OptionRow, which has no layout, this arrives as the LayoutRequest that
        // makes the row place the button again.
        updateGeometry();
    }
    const bool open = window_.state().open_menu == key_;
    if (!open) {
        update();
        return;
    }
    choices_ = std::move(choices);
    window_.show_popup(
        *this, menu_id_,
        settings_popup_menu(window_, window_.state().menu_highlight, menu_id_, choices_));
    update();
}

// Label and chevron are drawn here rather than by widgets of their own: a page opens with
// several menu buttons.
void SettingsMenuButton::paintEvent(QPaintEvent*) {
    const auto& globals = window_.context().globals();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (window_.state().open_menu == key_) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(plate, design::kit::kit_color(globals, "muted.background"));
    }
    const design::TextStyle style = label_style();
    const int chevron_x = width() - button_right - chevron;
    if (!label_.isEmpty()) {
        QTextLayout layout;
        design::shape_line(layout, label_, design::design_font(style));
        QTextLine line = layout.lineAt(0);
        const double line_height = std::round(style.line_height);
        // Centres the glyphs in the line height: with a line of 20 px and ascent plus descent of
        // 17 px they move down by 1.5 px.
        line.setPosition(QPointF(0, (line_height - (line.ascent() + line.descent())) / 2));
        painter.save();
        // Cuts a long label off before the chevron. A button of 100 px has its chevron at 76,
        // which leaves 76 - 6 - 12 = 58 px for the text. The save and restore around it keep the
        // clip away from the chevron.
        painter.setClipRect(
            QRect(button_left, 0, std::max(0, chevron_x - button_gap - button_left), height()));
        painter.setPen(style.color);
        layout.draw(&painter, QPointF(button_left, (height() - line_height) / 2));
        painter.restore();
    }
    painter.drawPixmap(chevron_x, (height() - chevron) / 2,
                       design::icon_pixmap("icons/chevron-down.svg", QSize(chevron, chevron),
                                           style.color, devicePixelRatioF()));
}

void SettingsMenuButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, so dragging off the button before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        window_.menu_key_action(key_);
    }
}

SettingsMenuButton* settings_menu_button(SettingsWindow& window, const QString& button_id,
                                         const QString& menu_id, OpenMenu key) {
    return new SettingsMenuButton(window, button_id, menu_id, std::move(key));
}

// Entries are made one for one and in the order of `choices`, with nothing between them. The index
// in `highlighted` and the one reported on hover therefore both count choices.
design::menu::Menu settings_popup_menu(SettingsWindow& window,
                                       std::optional<std::size_t> highlighted,
                                       const QString& menu_id,
                                       const std::vector<MenuChoice>& choices) {
    design::menu::Menu menu;
    menu.id = menu_id;
    menu.selected = highlighted;
    for (const MenuChoice& choice : choices) {
        design::menu::MenuItem item;
        item.label = qt_text(choice.label);
        if (choice.icon) {
            item.icon = qt_text(*choice.icon);
        }
        item.action = choice.action;
        item.tone = choice.danger ? design::menu::MenuTone::Danger : design::menu::MenuTone::Normal;
        menu.entries.emplace_back(std::move(item));
    }
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [window = QPointer<SettingsWindow>(&window)](std::size_t index, bool entered) {
            // Leaving an entry keeps it highlighted until another one is entered.
            if (entered && !window.isNull()) {
                window->highlight_menu_item(index);
            }
        });
    return menu;
}

QWidget* platform_icon_tile(const framework::AppGlobals& globals, std::string_view icon) {
    return design::icon_tile(icon, design::kit::kit_color(globals, "muted.background"),
                             design::kit::kit_color(globals, "foreground"), 10);
}

QWidget* detail_line(const framework::AppGlobals& globals, const QString& text) {
    class Line final : public QWidget {
      public:
        Line(const framework::AppGlobals& globals, QString text)
            : style_(hint_style(globals)), text_(std::move(text)) {
            // Equal to the line height of hint_style(); the two must change together.
            setFixedHeight(20);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The accessible name keeps the whole text, even when the painted one is cut.
            setAccessibleName(text_);
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            const QFont font = design::design_font(style_);
            painter.setFont(font);
            painter.setPen(style_.color);
            // Cut anew on each paint, so the visible part follows the current width.
            const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }

      private:
        design::TextStyle style_;
        QString text_;
    };
    return new Line(globals, text);
}

}  // namespace vorlamen::settings
