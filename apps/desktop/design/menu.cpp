#include "design/menu.h"

#include "design/layout_roles.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/slim_scroll_bar.h"
#include "design/tracked_text.h"

namespace vorlamen::design::menu {

namespace {

// Between the frame and the rows, on every side.
constexpr int frame_padding = 8;

TextStyle rubik(int size, int weight, double line_height, QColor color) {
    return TextStyle{QStringLiteral("Rubik"), size, weight, line_height, std::move(color)};
}

// One item's row: paints its selection background and reports hover and clicks.
class MenuRow final : public QWidget {
  public:
    MenuRow(const framework::AppGlobals& globals, const MenuItem& item, std::size_t index,
            bool selected, std::shared_ptr<std::function<void(std::size_t, bool)>> on_hover)
        : globals_(globals),
          index_(index),
          selected_(selected),
          reports_(item.action || item.description),
          action_(item.action),
          on_hover_(std::move(on_hover)) {
        setProperty("selected", selected_);
        if (action_) {
            setCursor(Qt::PointingHandCursor);
        }
        // A row built under a resting pointer (the menu is rebuilt on every hover) may get no
        // enter event: the first move over it reports the hover instead.
        setMouseTracking(reports_);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, kit::kit_color(globals_, "muted.background"));
    }
    void enterEvent(QEnterEvent*) override { report(true); }
    void leaveEvent(QEvent*) override {
        // A row replaced under the pointer (a hover rebuilds the row it highlights) is hidden
        // first, and Qt then sends it a leave the pointer never made. Reported, that leave takes
        // the highlight away again, whose rebuild sends the next: the two recurse until the
        // stack runs out.
        if (!isHidden()) {
            report(false);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!hovered_) {
            report(true);
        }
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && action_ &&
            rect().contains(event->position().toPoint())) {
            // Copied first: the action may rebuild the menu, deleting this row.
            auto action = action_;
            (*action)();
        }
    }

  private:
    void report(bool hovered) {
        hovered_ = hovered;
        if (reports_ && on_hover_) {
            auto on_hover = on_hover_;
            (*on_hover)(index_, hovered);
        }
    }

    const framework::AppGlobals& globals_;
    std::size_t index_;
    bool selected_;
    bool reports_;
    bool hovered_ = false;
    std::shared_ptr<std::function<void()>> action_;
    std::shared_ptr<std::function<void(std::size_t, bool)>> on_hover_;
};

class Swatch final : public QWidget {
  public:
    explicit Swatch(QColor color) : color_(std::move(color)) { setFixedSize(12, 12); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(path, color_);
    }

  private:
    QColor color_;
};

class Dot final : public QWidget {
  public:
    explicit Dot(QColor color) : color_(std::move(color)) {
        setFixedSize(8, 8);
        setObjectName("menu-dot");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

  private:
    QColor color_;
};

class Line final : public QWidget {
  public:
    explicit Line(QColor color) : color_(std::move(color)) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

  private:
    QColor color_;
};

QWidget* item_row(const framework::AppGlobals& globals, const Menu& menu, const MenuItem& item,
                  std::size_t index) {
    const palette::Palette& colors = palette::palette(globals);
    const QColor muted = kit::kit_color(globals, "muted.foreground");
    const bool selectable = item.action || item.description;
    const bool selected = selectable && menu.selected == index;
    QColor label = muted;
    QColor icon = muted;
    if (item.action) {
        switch (item.tone) {
            case MenuTone::Normal:
                label = selected ? kit::kit_color(globals, "foreground") : colors.subtle_foreground;
                icon = muted;
                break;
            case MenuTone::Primary:
                label = kit::kit_color(globals, "foreground");
                icon = kit::kit_color(globals, "primary.background");
                break;
            case MenuTone::Danger:
                label = colors.error;
                icon = colors.error;
                break;
        }
    }
    const int weight = item.tone == MenuTone::Primary ? 500 : 400;

    auto* row = new MenuRow(globals, item, index, selected, menu.on_hover);
    row->setObjectName(element_id(menu.id.toStdString(), index));
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(10);
    const bool tight_right = item.accessory.kind == MenuAccessory::Kind::Shortcut ||
                             item.accessory.kind == MenuAccessory::Kind::Submenu;
    if (item.description) {
        layout->setContentsMargins(12, 8, tight_right ? 8 : 12, 8);
    } else {
        layout->setContentsMargins(12, 0, tight_right ? 8 : 12, 0);
        row->setFixedHeight(40);
    }
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (item.icon) {
        layout->addWidget(new IconView(item.icon->toStdString(), 16, icon));
    }
    if (item.swatch) {
        layout->addWidget(new Swatch(*item.swatch));
    }
    auto* text = new QWidget;
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A row holds one line of label: a longer one, such as a space's long name, is cut.
    auto* label_text = new TextLabel(item.label, rubik(14, weight, 20, label));
    label_text->set_one_line();
    column->addWidget(label_text);
    if (item.description) {
        column->addWidget(new TextLabel(*item.description, rubik(12, 400, 16, muted)));
    }
    // Centred in a row of fixed height, in line with the icon and the accessory; a row of two
    // lines is as tall as the column, which then takes its whole height.
    if (item.description) {
        layout->addWidget(text, 1);
    } else {
        layout->addWidget(text, 1, Qt::AlignVCenter);
    }
    switch (item.accessory.kind) {
        case MenuAccessory::Kind::None:
            break;
        case MenuAccessory::Kind::Shortcut: {
            // One cap per key, 4 px apart, as the list's key hints are drawn.
            auto* caps = new QWidget;
            auto* caps_row = new QHBoxLayout(caps);
            caps_row->setContentsMargins(0, 0, 0, 0);
            caps_row->setSpacing(4);
            for (const QString& key : item.accessory.keys) {
                caps_row->addWidget(new KeycapView(globals, Keycap{key, selected}));
            }
            layout->addWidget(caps);
            break;
        }
        case MenuAccessory::Kind::Dot:
            layout->addWidget(new Dot(kit::kit_color(globals, "primary.background")));
            break;
        case MenuAccessory::Kind::Text:
            // In line with the label: a text label laid out taller paints from its top.
            layout->addWidget(
                new TextLabel(item.accessory.text,
                              TextStyle{QStringLiteral("JetBrains Mono"), 12, 400, 16, muted}),
                0, Qt::AlignVCenter);
            break;
        case MenuAccessory::Kind::External:
            layout->addWidget(new IconView("icons/arrow-up-right.svg", 14, muted));
            break;
        case MenuAccessory::Kind::Submenu:
            layout->addWidget(new IconView("icons/chevron-right.svg", 16, muted));
            break;
    }
    if (item.description) {
        // As tall as its lines at the width it gets: a long description wraps.
        // A fixed policy would hold it to its hint; the column's stretch takes the spare height.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        row->setSizePolicy(policy);
        row->setMinimumHeight(layout->sizeHint().height());
        row->resize(row->width(), row->minimumHeight());
    }
    // The row alone takes the pointer, so that its enter, moves and leave are its own.
    for (QWidget* child : row->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return row;
}

QWidget* heading_row(const framework::AppGlobals& globals, const Heading& heading) {
    auto* box = new QWidget;
    box->setFixedHeight(32);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 0, 12, 6);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Full case mapping ("ß" becomes "SS"); the stored text stays as given.
    layout->addWidget(
        new TrackedText(heading.text.toUpper(),
                        rubik(12, 500, 16, kit::kit_color(globals, "muted.foreground")), 0.06),
        0, Qt::AlignBottom);
    return box;
}

QWidget* separator_row(const framework::AppGlobals& globals) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new Line(kit::kit_color(globals, "border")));
    box->setFixedHeight(9);
    return box;
}

QWidget* hints_row(const framework::AppGlobals& globals, const Hints& hints) {
    auto* box = new QWidget;
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 4, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new Line(kit::kit_color(globals, "border")));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(16);
    const QColor muted = kit::kit_color(globals, "muted.foreground");
    for (const auto& [keys, label] : hints.hints) {
        auto* hint = new QWidget;
        auto* pair = new QHBoxLayout(hint);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(6);
        pair->addWidget(new KeycapView(globals, Keycap{keys, false}));
        pair->addWidget(new TextLabel(label, rubik(12, 400, 16, muted)), 0, Qt::AlignVCenter);
        layout->addWidget(hint);
    }
    layout->addStretch(1);
    outer->addWidget(row);
    return box;
}

}  // namespace

QString keystroke_text(const QStringList& keys) {
    return keys.join(u'+');
}

MenuView::MenuView(const framework::AppGlobals& globals, Menu menu, QWidget* parent)
    : QWidget(parent), globals_(globals), menu_(std::move(menu)) {
    // A menu opens over what lies beneath it.
    mark_overlay(*this);
    // As tall as its rows at the width it gets; `resizeEvent` places the scroll area in the
    // frame, so a layout around the menu asks the menu itself, not a layout of its own.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Given less height than its rows need, the menu scrolls them inside its frame.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBar(new SlimScrollBar(globals, scroll_));
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget(scroll_);
    // The scroll area keeps a change of the rows' size to itself; the menu passes it on.
    rows->installEventFilter(this);
    column_ = new QVBoxLayout(rows);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    scroll_->setWidget(rows);
    // Set after `setWidget`, which turns the fill on: the rows lie on the menu's card.
    rows->setAutoFillBackground(false);
    scroll_->setGeometry(
        rect().adjusted(frame_padding, frame_padding, -frame_padding, -frame_padding));
    rebuild();
}

void MenuView::set_menu(Menu menu) {
    menu_ = std::move(menu);
    rebuild();
}

void MenuView::rebuild() {
    QVBoxLayout* column = column_;
    while (QLayoutItem* old = column->takeAt(0)) {
        if (QWidget* widget = old->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete old;
    }
    item_rows_.clear();
    std::size_t index = 0;
    for (const MenuEntry& entry : menu_.entries) {
        if (const auto* item = std::get_if<MenuItem>(&entry)) {
            item_rows_.push_back(item_row(globals_, menu_, *item, index++));
            column->addWidget(item_rows_.back());
        } else if (std::holds_alternative<Separator>(entry)) {
            column->addWidget(separator_row(globals_));
        } else if (const auto* heading = std::get_if<Heading>(&entry)) {
            column->addWidget(heading_row(globals_, *heading));
        } else if (const auto* hints = std::get_if<Hints>(&entry)) {
            column->addWidget(hints_row(globals_, *hints));
        }
    }
    column->addStretch(1);
    updateGeometry();
    if (isVisible()) {
        // A layout would place and show the new rows only from a queued call: a press that comes
        // right after the hover that rebuilt the menu would find no row under it.
        column->activate();
        for (int i = 0; i < column->count(); ++i) {
            if (QWidget* row = column->itemAt(i)->widget()) {
                row->show();
            }
        }
        show_selected();
    }
}

void MenuView::set_selected(std::optional<std::size_t> selected) {
    if (selected == menu_.selected) {
        return;
    }
    const std::optional<std::size_t> old = std::exchange(menu_.selected, selected);
    if (old) {
        rebuild_item(*old);
    }
    if (selected) {
        rebuild_item(*selected);
    }
}

void MenuView::rebuild_item(std::size_t index) {
    if (index >= item_rows_.size()) {
        return;
    }
    std::size_t seen = 0;
    for (const MenuEntry& entry : menu_.entries) {
        const auto* item = std::get_if<MenuItem>(&entry);
        if (item == nullptr) {
            continue;
        }
        if (seen++ != index) {
            continue;
        }
        QVBoxLayout* column = column_;
        QWidget* old = item_rows_[index];
        QWidget* fresh = item_row(globals_, menu_, *item, index);
        column->insertWidget(column->indexOf(old), fresh);
        column->removeWidget(old);
        old->hide();
        old->deleteLater();
        item_rows_[index] = fresh;
        if (isVisible()) {
            // As in `rebuild`: a press right after the hover that moved the selection must find
            // the new row under the pointer.
            column->activate();
            fresh->show();
            show_selected();
        }
        return;
    }
}

int MenuView::fitting_height(int width) const {
    const int rows = width - 2 * frame_padding;
    return 2 * frame_padding + (column_->hasHeightForWidth() ? column_->totalHeightForWidth(rows)
                                                             : column_->totalSizeHint().height());
}

QSize MenuView::sizeHint() const {
    // Within the width the menu is held to: a menu of fixed width is as tall as its rows at that
    // width, where a long description takes more lines.
    const int width = std::clamp(column_->totalSizeHint().width() + 2 * frame_padding,
                                 minimumWidth(), maximumWidth());
    return {width, fitting_height(width)};
}

QSize MenuView::minimumSizeHint() const {
    return {column_->totalMinimumSize().width() + 2 * frame_padding, sizeHint().height()};
}

void MenuView::show_selected() {
    if (menu_.selected && *menu_.selected < item_rows_.size()) {
        scroll_->ensureWidgetVisible(item_rows_[*menu_.selected], 0, 0);
    }
}

bool MenuView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && watched == scroll_->widget()) {
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void MenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rows follow the new height at once, so the selected one can be brought into view.
    scroll_->setGeometry(
        rect().adjusted(frame_padding, frame_padding, -frame_padding, -frame_padding));
    if (QWidget* rows = scroll_->widget(); rows != nullptr && rows->layout() != nullptr) {
        rows->layout()->activate();
    }
    show_selected();
}

void MenuView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(frame, palette::palette(globals_).card);
    painter.setPen(QPen(kit::kit_color(globals_, "border"), 1));
    painter.drawPath(frame);
}

}  // namespace vorlamen::design::menu
