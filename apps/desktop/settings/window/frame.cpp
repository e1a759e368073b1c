/*
 * Lays out the settings window around its page body and keeps that surround in step with the
 * window's state. The Frame constructor builds the navigation column, the header and the scroll
 * area once; Frame::refresh then pushes the current page, the labels and the header's contents
 * into them. A click on a navigation item goes to the window's select_page, not to the frame, so
 * the highlight moves only when refresh next reads the state. Breadcrumbs and header buttons are
 * built when first needed and afterwards mostly hidden and shown.
 */
#include "settings/window/frame.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/tracked_text.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/page_body.h"
#include "settings/window/settings_window.h"
#include "settings/window/space_crumbs.h"
#include "window/press_listeners.h"

namespace vorlamen::settings {

namespace {

constexpr int rem = 16;
// An item is 216 - 2 * 12 = 192 px wide, and its label starts at 10 + 16 + 10 = 36 px.
constexpr int navigation_width = 216;
constexpr int navigation_inset = 12;
constexpr int header_height = 72;
// A navigation item's side margins, and the gap between its icon and its label.
constexpr int item_inset = 10;
constexpr int item_gap = 10;

// Only the weight depends on `current`, so the label keeps its 20 px line and does not move up or
// down when its page is selected.
design::TextStyle nav_style(const framework::AppGlobals& globals, bool current) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = current ? 500 : 400,
            .line_height = 20,
            .color = design::kit::kit_color(globals, "foreground")};
}

QColor icon_color(const framework::AppGlobals& globals, bool current) {
    return design::kit::kit_color(globals, current ? "foreground" : "muted.foreground");
}

}  // namespace

// Translates anew at each call, which is how a refresh picks up a changed locale. The switch has
// no default, so a compiler can warn about a page left out; the empty return is for a value
// outside the enum.
QString page_label(SettingsPage page) {
    switch (page) {
        case SettingsPage::General:
            return QString::fromStdString(i18n::translate("settingsWindow.general"));
        case SettingsPage::AutoFill:
            return QString::fromStdString(i18n::translate("settingsWindow.autoFill"));
        case SettingsPage::Security:
            return QString::fromStdString(i18n::translate("settingsWindow.security"));
        case SettingsPage::Account:
            return QString::fromStdString(i18n::translate("settingsWindow.account"));
        case SettingsPage::Spaces:
            return QString::fromStdString(i18n::translate("settingsWindow.space"));
        case SettingsPage::Devices:
            return QString::fromStdString(i18n::translate("settingsWindow.devices"));
        case SettingsPage::About:
            return QString::fromStdString(i18n::translate("settingsWindow.about"));
    }
    return {};
}

// The views point at string literals, so they stay valid however long they are kept.
std::string_view page_icon(SettingsPage page) {
    switch (page) {
        case SettingsPage::General:
            return "icons/settings-2.svg";
        case SettingsPage::AutoFill:
            return "icons/rectangle-ellipsis.svg";
        case SettingsPage::Security:
            return "icons/shield.svg";
        case SettingsPage::Account:
            return "icons/user.svg";
        case SettingsPage::Spaces:
            return "icons/users.svg";
        case SettingsPage::Devices:
            return "icons/laptop.svg";
        case SettingsPage::About:
            return "icons/info.svg";
    }
    return {};
}

// The colour is looked up once, here, and kept by the dot. The widget comes back without a parent;
// the layout it is added to gives it one.
QWidget* title_bar_button(const framework::AppGlobals& globals, const QString& id,
                          std::string_view color_key) {
    class Dot final : public QWidget {
      public:
        explicit Dot(QColor color) : color_(std::move(color)) { setFixedSize(12, 12); }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color_);
            painter.drawEllipse(QRectF(rect()));
        }

      private:
        QColor color_;
    };
    auto* dot = new Dot(design::kit::kit_color(globals, color_key));
    dot->setObjectName(id);
    return dot;
}

// The label is translated here already, so the text and the accessible name are set before the
// first refresh. The object name of the Spaces page is "section-space", in the singular; the
// others use settings_page_name.
NavItem::NavItem(SettingsWindow& window, SettingsPage page)
    : window_(window), page_(page), text_(page_label(page)) {
    setObjectName(QStringLiteral("section-") + QString::fromUtf8(page == SettingsPage::Spaces
                                                                     ? std::string_view("space")
                                                                     : settings_page_name(page)));
    setFixedSize(navigation_width - 2 * navigation_inset, 36);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text_);
}

design::TextStyle NavItem::label_style() const {
    return nav_style(window_.context().globals(), current_);
}

// Frame::refresh calls this on every item each time, so the early return limits repainting to the
// items whose state changed.
void NavItem::set_current(bool current) {
    if (current == current_) {
        return;
    }
    current_ = current;
    update();
}

// The label is painted by hand, so the accessible name has to be kept equal to it here.
void NavItem::set_label(const QString& label) {
    if (text_ != label) {
        text_ = label;
        setAccessibleName(text_);
        update();
    }
}

// Drawn here rather than from an icon and a label widget: the window opens with seven items.
void NavItem::paintEvent(QPaintEvent*) {
    const auto& globals = window_.context().globals();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The current page wins over hover: full opacity when current, half when only hovered. The
    // save and restore keep that opacity off the icon and the label drawn next.
    if (current_ || hovered_) {
        painter.save();
        painter.setOpacity(current_ ? 1.0 : 0.5);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(plate, design::kit::kit_color(globals, "muted.background"));
        painter.restore();
    }
    const std::string icon(page_icon(page_));
    // In the 36 px high item the icon's top is at (36 - 16) / 2 = 10. The pixel ratio is passed so
    // that the pixmap suits the screen the item is on.
    painter.drawPixmap(item_inset, (height() - rem) / 2,
                       design::icon_pixmap(icon, QSize(rem, rem), icon_color(globals, current_),
                                           devicePixelRatioF()));
    const design::TextStyle style = label_style();
    QTextLayout layout(text_, design::design_font(style));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // The plate and the icon are already painted by now, so only the label is left out.
    if (!line.isValid()) {
        return;
    }
    // Centres the font's own height in the 20 px line, then that line in the item. With an ascent
    // plus descent of 17 the text is moved down 1.5 px inside a line that starts at (36 - 20) / 2
    // = 8, so its top is at 9.5.
    const double box = line.ascent() + line.descent();
    const double line_height = std::round(style.line_height);
    line.setPosition(QPointF(0, (line_height - box) / 2));
    const int left = item_inset + rem + item_gap;
    // The label does not wrap, so a long translation is cut here: 192 - 36 - 10 = 146 px remain.
    // The max keeps the width from going negative if the item were ever narrower than its margins.
    painter.setClipRect(QRect(left, 0, std::max(0, width() - left - item_inset), height()));
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(left, (height() - line_height) / 2));
}

void NavItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void NavItem::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void NavItem::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, so a pointer dragged off the item
    // before letting go selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        window_.select_page(page_);
    }
}

// The window is the parent of this object and, through the layouts, of the widgets made here, so
// the raw pointers kept in the members need no delete. The outer layout is installed on the window
// itself, which must not have another one yet.
Frame::Frame(SettingsWindow& window) : QObject(&window), window_(window) {
    auto& context = window.context();
    const auto& globals = context.globals();
    auto* columns = new QHBoxLayout(&window);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // A column of fixed-width items rather than a widget of its own; the page column takes
    // the rest of the width.
    auto* items = new QVBoxLayout;
    // Nothing sets the column's width directly: it comes from the 192 px items and the 12 px
    // margin on either side.
    items->setContentsMargins(navigation_inset, 0, navigation_inset, navigation_inset);
    items->setSpacing(2);
    // The settings window keeps the system's frame: its title-bar row stays empty.
    const bool own_frame = !is_standard_frame_window(&window);
    if (own_frame) {
        auto* title_row = new QWidget;
        title_row->setFixedHeight(52);
        auto* buttons = new QHBoxLayout(title_row);
        buttons->setContentsMargins(8, 0, 0, 0);
        buttons->setSpacing(8);
        buttons->addWidget(
            title_bar_button(globals, QStringLiteral("close-window"), "muted.foreground"));
        buttons->addWidget(
            title_bar_button(globals, QStringLiteral("minimize-window"), "muted.foreground"));
        buttons->addWidget(
            title_bar_button(globals, QStringLiteral("zoom-window"), "muted.foreground"));
        buttons->addStretch(1);
        items->addWidget(title_row);
    } else {
        // Stands in for the 52 px button row, so the items start higher under the system's frame.
        items->addSpacing(20);
    }
    for (const SettingsPage page : settings_pages) {
        auto* item = new NavItem(window, page);
        // The enum value is the index, here and in nav_item, so the values must run from 0 to 6. A
        // new page needs a larger array as well as an entry in settings_pages.
        items_[static_cast<std::size_t>(page)] = item;
        items->addWidget(item);
    }
    items->addStretch(1);
    columns->addLayout(items);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("settings-header"));
    header->setFixedHeight(header_height);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(32, 0, 32, 0);
    title_ = new design::TextLabel(page_label(window.state().page),
                                   {.family = QStringLiteral("Rubik"),
                                    .size_px = 24,
                                    .weight = 700,
                                    .line_height = 28,
                                    .color = design::kit::kit_color(globals, "foreground")});
    title_->setObjectName(QStringLiteral("page-title"));
    // The stretch lets the title take the free width, which pushes the action buttons added later
    // to the right edge.
    header_row->addWidget(title_, 1, Qt::AlignVCenter);
    // The breadcrumbs and the Devices page's action are built when first shown.
    header_row_ = header_row;
    window::start_window_drag(*header, context);
    rows->addWidget(header);

    body_ = new QScrollArea;
    body_->setObjectName(QStringLiteral("settings-body"));
    // The page is resized to the viewport's width, and with the horizontal bar off it scrolls only
    // up and down.
    body_->setWidgetResizable(true);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows->addWidget(body_, 1);
    columns->addLayout(rows, 1);
}

// `page` must be one of settings_pages, as the index is not checked.
NavItem* Frame::nav_item(SettingsPage page) const {
    return items_[static_cast<std::size_t>(page)];
}

// May run as often as wanted: widgets that exist are reused, and texts are set only where they
// differ.
void Frame::refresh() {
    for (const SettingsPage page : settings_pages) {
        NavItem* item = nav_item(page);
        item->set_current(page == window_.state().page);
        item->set_label(page_label(page));
    }
    // Null on every other page, even while the state still holds an open space, so the title comes
    // back as soon as Spaces is left.
    const OpenSpace* space =
        window_.state().page == SettingsPage::Spaces ? window_.state().open_space.get() : nullptr;
    // An open space page shows its breadcrumbs in place of the title.
    title_->setVisible(space == nullptr);
    if (space != nullptr && crumbs_ == nullptr) {
        crumbs_ = new SpaceCrumbs(window_);
        // Index 1 is right after the title, which is hidden but keeps its place, and ahead of any
        // action button already in the row.
        header_row_->insertWidget(1, crumbs_, 1, Qt::AlignVCenter);
    }
    if (crumbs_ != nullptr) {
        crumbs_->setVisible(space != nullptr);
    }
    if (space != nullptr) {
        crumbs_->refresh(*space);
    }
    const QString title = page_label(window_.state().page);
    // Done even while the breadcrumbs hide the title, so it is right when it is shown again.
    if (title_->text() != title) {
        title_->set_text(title);
    }
    const auto& globals = window_.context().globals();
    const auto* filled = globals.find<SettingsDialogSlots>();
    const bool devices = window_.state().page == SettingsPage::Devices;
    // The button is wanted only with a function behind it, so an unfilled slot leaves the Devices
    // header without one.
    show_header_action(add_phone_, "add-phone", i18n::TextKey("settingsWindow.addPhone"),
                       devices && filled != nullptr && filled->start_add_phone != nullptr,
                       filled != nullptr ? filled->start_add_phone : nullptr);
    const auto* pages = globals.find<SettingsPageSlots>();
    // The order matters: the slots and both functions are tested before lists_spaces is called,
    // and that call is made only on the Spaces page with no space open.
    const bool spaces_listed = window_.state().page == SettingsPage::Spaces && space == nullptr &&
                               pages != nullptr && pages->lists_spaces != nullptr &&
                               pages->create_space != nullptr && pages->lists_spaces(window_);
    show_header_action(create_space_, "create-space-title",
                       i18n::TextKey("settingsWindow.createSpace"), spaces_listed,
                       pages != nullptr ? pages->create_space : nullptr);
}

// `button` is a reference to the frame's own member, because this may delete the button, make it
// or make it anew. An unwanted button that was never made stays null.
void Frame::show_header_action(QAbstractButton*& button, const char* id, i18n::TextKey label_key,
                               bool wanted, void (*click)(SettingsWindow&)) {
    const QString label = QString::fromStdString(i18n::translate(label_key));
    // The button draws its label once, as it is made: a label of another language makes it anew.
    if (const auto* shown = button != nullptr ? button->findChild<design::TrackedText*>() : nullptr;
        button != nullptr && (shown == nullptr || shown->text() != label)) {
        // Deleting the widget also takes it out of the header row and ends its click connection,
        // so the new one can simply be added.
        delete button;
        button = nullptr;
    }
    if (wanted && button == nullptr) {
        button = design::compact_button(window_.context(), QString::fromLatin1(id), label);
        // The button keeps the `click` it was made with; a different one passed later counts only
        // once the button is made anew.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, click] {
            if (click != nullptr) {
                click(window_);
            }
        });
        header_row_->addWidget(button, 0, Qt::AlignVCenter);
    }
    // Reached with null only when the button is not wanted, so there is nothing to hide.
    if (button == nullptr) {
        return;
    }
    button->setVisible(wanted);
    // This is the button's own text property, apart from the TrackedText child compared above.
    if (button->text() != label) {
        button->setText(label);
    }
}

}  // namespace vorlamen::settings
