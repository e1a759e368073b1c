#include "settings/window/frame.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

#include "design/buttons.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "settings/window/space_crumbs.h"
#include "shell/globals/standard_frame.h"
#include "shell/i18n/translate.h"
#include "window/press_listeners.h"

namespace vorlamen::settings {

namespace {

constexpr int rem = 16;
constexpr int navigation_width = 216;
constexpr int header_height = 72;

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

// The item's icon, drawn again in the other colour when the item becomes current.
class IconHolder final : public QWidget {
  public:
    IconHolder(std::string_view path, QColor color) : path_(path) {
        setFixedSize(rem, rem);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        set_color(std::move(color));
    }

    void set_color(QColor color) {
        if (icon_ != nullptr && icon_->color() == color) {
            return;
        }
        delete icon_;
        icon_ = new design::IconView(path_, rem, std::move(color));
        layout()->addWidget(icon_);
        icon_->show();
    }

  private:
    std::string path_;
    design::IconView* icon_ = nullptr;
};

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

NavItem::NavItem(SettingsWindow& window, SettingsPage page) : window_(window), page_(page) {
    const auto& globals = window.context().globals();
    setObjectName(QStringLiteral("section-") + QString::fromUtf8(page == SettingsPage::Spaces
                                                                     ? std::string_view("space")
                                                                     : settings_page_name(page)));
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    icon_ = new IconHolder(page_icon(page), icon_color(globals, false));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    label_ = new design::TextLabel(page_label(page), nav_style(globals, false));
    row->addWidget(label_, 1, Qt::AlignVCenter);
}

void NavItem::set_current(bool current) {
    if (current == current_) {
        return;
    }
    current_ = current;
    restyle();
}

void NavItem::restyle() {
    const auto& globals = window_.context().globals();
    const QString text = label_->text();
    auto* row = static_cast<QHBoxLayout*>(layout());
    auto* label = new design::TextLabel(text, nav_style(globals, current_));
    delete row->replaceWidget(label_, label);
    delete label_;
    label_ = label;
    label_->show();
    icon_->set_color(icon_color(globals, current_));
    update();
}

void NavItem::set_label(const QString& label) {
    if (label_->text() != label) {
        label_->set_text(label);
    }
}

void NavItem::paintEvent(QPaintEvent*) {
    if (!current_ && !hovered_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(current_ ? 1.0 : 0.5);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(plate,
                     design::kit::kit_color(window_.context().globals(), "muted.background"));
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        window_.select_page(page_);
    }
}

Frame::Frame(SettingsWindow& window) : window_(window) {
    auto& context = window.context();
    const auto& globals = context.globals();
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* navigation = new QWidget;
    navigation->setObjectName(QStringLiteral("settings-navigation"));
    navigation->setFixedWidth(navigation_width);
    auto* items = new QVBoxLayout(navigation);
    items->setContentsMargins(12, 0, 12, 12);
    items->setSpacing(2);
    // The settings window keeps the system's frame: its title-bar row stays empty.
    const bool own_frame = !is_standard_frame_window(&window);
    auto* title_row = new QWidget;
    title_row->setFixedHeight(own_frame ? 52 : 20);
    if (own_frame) {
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
    }
    items->addWidget(title_row);
    for (const SettingsPage page : settings_pages) {
        auto* item = new NavItem(window, page);
        items_[static_cast<std::size_t>(page)] = item;
        items->addWidget(item);
    }
    items->addStretch(1);
    columns->addWidget(navigation);

    auto* main = new QWidget;
    auto* rows = new QVBoxLayout(main);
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
    header_row->addWidget(title_, 1, Qt::AlignVCenter);
    crumbs_ = new SpaceCrumbs(window);
    crumbs_->setVisible(false);
    header_row->addWidget(crumbs_, 1, Qt::AlignVCenter);
    // The Devices page's action; shown while that page is.
    add_phone_ =
        design::compact_button(context, QStringLiteral("add-phone"),
                               QString::fromStdString(i18n::translate("settingsWindow.addPhone")));
    QObject::connect(add_phone_, &QAbstractButton::clicked, this, [this] {
        const auto* filled = window_.context().globals().find<SettingsDialogSlots>();
        if (filled != nullptr && filled->start_add_phone != nullptr) {
            filled->start_add_phone(window_);
        }
    });
    add_phone_->setVisible(false);
    header_row->addWidget(add_phone_, 0, Qt::AlignVCenter);
    window::start_window_drag(*header, context);
    rows->addWidget(header);

    body_ = new QScrollArea;
    body_->setObjectName(QStringLiteral("settings-body"));
    body_->setWidgetResizable(true);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows->addWidget(body_, 1);
    columns->addWidget(main, 1);
}

NavItem* Frame::nav_item(SettingsPage page) const {
    return items_[static_cast<std::size_t>(page)];
}

void Frame::refresh() {
    for (const SettingsPage page : settings_pages) {
        NavItem* item = nav_item(page);
        item->set_current(page == window_.state().page);
        item->set_label(page_label(page));
    }
    const OpenSpace* space =
        window_.state().page == SettingsPage::Spaces ? window_.state().open_space.get() : nullptr;
    // An open space page shows its breadcrumbs in place of the title.
    title_->setVisible(space == nullptr);
    crumbs_->setVisible(space != nullptr);
    if (space != nullptr) {
        crumbs_->refresh(*space);
    }
    const QString title = page_label(window_.state().page);
    if (title_->text() != title) {
        title_->set_text(title);
    }
    const auto* filled = window_.context().globals().find<SettingsDialogSlots>();
    add_phone_->setVisible(window_.state().page == SettingsPage::Devices && filled != nullptr &&
                           filled->start_add_phone != nullptr);
    const QString add_phone = QString::fromStdString(i18n::translate("settingsWindow.addPhone"));
    if (add_phone_->text() != add_phone) {
        add_phone_->setText(add_phone);
    }
}

}  // namespace vorlamen::settings
