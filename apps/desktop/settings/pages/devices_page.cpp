/*
 * Shows the account's devices in one card, or loading rows or a failure block in their place.
 * refresh() reads the store's value, reduces it to a RowSet and builds the rows again only when
 * that differs from the last one; after this, DeviceRow::set() writes names, addresses and
 * activity into the rows at hand. No row is removed here directly: the menu choice passes the
 * device to the `remove_device` hook, and the list changes when the store's value does.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/i18n/translate.h"
#include "design/elements/small_elements.h"
#include "design/kit/theme_set.h"
#include "settings/elements/dates.h"
#include "settings/elements/person_rows.h"
#include "settings/elements/row_number.h"
#include "settings/pages/pages.h"
#include "settings/pages/row_controls.h"
#include "settings/pages/row_texts.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Gives activity_line() a plain function of two instants whose address can be passed as its date
// formatter.
std::string date_text(Instant instant, Instant now) {
    return format_date(instant, now);
}

// Keyed by the device's id and not by its position, so the key still means the same device after
// the list is reordered.
OpenMenu device_menu(const vault::IdBytes& id) {
    return OpenMenu{MenuKind::DeviceRow, MenuId(id)};
}

// The "This device" badge.
class Badge final : public QWidget {
  public:
    explicit Badge(const framework::AppGlobals& globals) : globals_(globals) {
        setObjectName(QStringLiteral("this-device"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        label_ = new person_rows::OneLine({.family = QStringLiteral("Rubik"),
                                           .size_px = 12,
                                           .weight = 500,
                                           .line_height = 16,
                                           .color = design::kit::kit_color(globals, "foreground")},
                                          {});
        layout->addWidget(label_);
        // Keeps the plate as narrow as its text, although the label inside would take any width
        // offered. The height comes to 16 + 2 + 2 = 20 px, the line height of the name beside it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void set_text(const QString& value) { label_->set_text(value); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        // A radius of half the height makes the ends full half circles: 10 px on a 20 px plate.
        plate.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(plate, design::kit::kit_color(globals_, "muted.background"));
    }

  private:
    const framework::AppGlobals& globals_;
    person_rows::OneLine* label_;
};

// Whether the row has a badge or a menu button is settled in the constructor from
// `device.current`, so a change of that flag needs a new row; RowSet carries it for this reason.
// The texts are left empty until set() runs.
class DeviceRow final : public QWidget {
  public:
    DeviceRow(SettingsWindow& window, const Device& device) : window_(window), id_(device.id) {
        const auto& globals = window.context().globals();
        // An id whose last 8 bytes are six zeros, 1 and 2 gives "device:258", as (1 << 8) | 2 is
        // 258. The menu button below carries the same number.
        setObjectName(QStringLiteral("device:%1").arg(row_number(device.id)));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        row->addWidget(platform_icon_tile(globals, device_icon(device.platform, device.name)));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* title = new QHBoxLayout;
        title->setSpacing(8);
        name_ = person_rows::caption_text(globals, {});
        name_->setObjectName(QStringLiteral("device-name"));
        // A OneLine expands by default, which would push the badge to the far end. With this
        // policy the badge follows the name, and the stretch after it takes the spare width; a
        // long name can still shrink and be cut.
        name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        title->addWidget(name_);
        if (device.current) {
            badge_ = new Badge(globals);
            title->addWidget(badge_);
        }
        title->addStretch(1);
        column->addLayout(title);
        auto* details = new QHBoxLayout;
        details->setSpacing(16);
        auto* left = new QVBoxLayout;
        left->setContentsMargins(0, 0, 0, 0);
        left->setSpacing(0);
        auto* right = new QVBoxLayout;
        right->setContentsMargins(0, 0, 0, 0);
        right->setSpacing(0);
        // Goes through the addresses of the members, which hold no value until these two loops
        // have run; the naming of `system_` and `activity_` has to stay after them.
        for (person_rows::OneLine** line : {&ip_, &location_}) {
            *line = new person_rows::OneLine(hint_style(globals), {});
            left->addWidget(*line);
        }
        for (person_rows::OneLine** line : {&system_, &activity_}) {
            *line = new person_rows::OneLine(hint_style(globals), {});
            right->addWidget(*line);
        }
        system_->setObjectName(QStringLiteral("device-system"));
        activity_->setObjectName(QStringLiteral("device-activity"));
        auto* left_box = new QWidget;
        // A fixed width lines up the second column across the rows however long the address or
        // location is: it starts 160 + 16 = 176 px from the left of the details.
        left_box->setFixedWidth(160);
        left_box->setLayout(left);
        details->addWidget(left_box);
        details->addLayout(right, 1);
        column->addLayout(details);
        row->addLayout(column, 1);
        // This device gets no menu, so `more_` stays null and set() skips the removal for it.
        if (!device.current) {
            more_ = new RowMoreButton(window,
                                      QStringLiteral("device-more:%1").arg(row_number(device.id)),
                                      device_menu(device.id));
            row->addWidget(more_, 0, Qt::AlignVCenter);
        }
    }

    void set(const Device& device, Instant now) {
        name_->set_text(text(device.name));
        if (badge_ != nullptr) {
            badge_->set_text(text(i18n::translate("settingsWindow.thisDevice")));
        }
        // A missing address or location leaves an empty line, which keeps its height, so the row
        // does not jump when the value arrives.
        ip_->set_text(text(device.last_ip.value_or("")));
        location_->set_text(text(device.last_location.value_or("")));
        system_->set_text(text(system_label(device.platform, device.os_version)));
        const std::optional<Instant> seen =
            device.last_seen ? std::optional(instant_from_ms(*device.last_seen)) : std::nullopt;
        activity_->set_text(text(activity_line(device.current, seen, now, &date_text)));
        if (more_ != nullptr) {
            SettingsWindow* window = &window_;
            // Holds copies of the id and name, because `device` refers into the store's list,
            // which may have changed by the time the menu is used. Made again at each set(), so a
            // renamed device is passed on under its new name.
            auto remove = std::make_shared<std::function<void()>>(
                [window, id = device.id, name = device.name] {
                    window->close_open_menu();
                    // Looked up at the click and not when the row is made, so a hook filled in
                    // later still works. Without one the choice only closes the menu.
                    const auto* hooks = window->context().globals().find<SettingsPagesHooks>();
                    if (hooks != nullptr && hooks->remove_device) {
                        hooks->remove_device(*window, id, name);
                    }
                });
            more_->set(QStringLiteral("device-menu"),
                       {MenuChoice{i18n::translate("settingsWindow.removeDevice"),
                                   std::string("icons/trash.svg"), std::move(remove), true}},
                       36);
        }
    }

  private:
    SettingsWindow& window_;
    vault::IdBytes id_;
    person_rows::OneLine* name_;
    Badge* badge_ = nullptr;
    person_rows::OneLine* ip_;
    person_rows::OneLine* location_;
    person_rows::OneLine* system_;
    person_rows::OneLine* activity_;
    RowMoreButton* more_ = nullptr;
};

// What decides whether the rows are built again: the state, and each row's id, icon and
// whether it is this device.
struct RowSet {
    // No alternative of the store's value has the index -1, so the first refresh differs from this
    // and builds, even for an empty device list.
    int state = -1;
    // The order counts in the comparison too, so reordered devices are built again. The icon is
    // kept as a view from one refresh to the next, so device_icon() has to return text that lasts
    // that long.
    std::vector<std::tuple<vault::IdBytes, std::string_view, bool>> rows;
    bool operator==(const RowSet&) const = default;
};

class DevicesPage final : public PageView {
  public:
    explicit DevicesPage(SettingsWindow& window)
        : PageView(SettingsPage::Devices), window_(window) {
        card_ = settings_card(window.context().globals(), {}, nullptr, {});
        set_cards({card_});
        refresh();
    }

    void refresh() override {
        const auto& globals = window_.context().globals();
        card_->set_title(text(i18n::translate("settingsWindow.withAccount")));
        const StoreValue<std::vector<Device>>& value = store_value<std::vector<Device>>(globals);
        RowSet set;
        set.state = static_cast<int>(value.index());
        const auto* devices = std::get_if<std::vector<Device>>(&value);
        if (devices != nullptr) {
            for (const Device& device : *devices) {
                set.rows.emplace_back(device.id, device_icon(device.platform, device.name),
                                      device.current);
            }
        }
        // A rename that keeps the icon leaves the sets equal, and set() below just writes the new
        // name. One that leads device_icon() to another icon differs here and builds the row
        // again.
        if (set != shown_) {
            build(value);
            shown_ = std::move(set);
        }
        if (devices != nullptr) {
            const Instant now = pages_now(globals);
            // Equal sets mean the same devices in the same order, so rows_[i] belongs to
            // (*devices)[i].
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                rows_[i]->set((*devices)[i], now);
            }
        } else if (failed_ != nullptr) {
            failed_text_->set_text(text(i18n::translate("settingsWindow.loadFailed")));
        }
    }

    // How many times the rows were built, for the benchmarks and tests.
    std::size_t row_builds = 0;

  private:
    // A loaded list gives one row for each device, possibly none; a failure gives the block with
    // its retry button; any other state gives the loading rows.
    void build(const StoreValue<std::vector<Device>>& value) {
        ++row_builds;
        rows_.clear();
        // refresh() takes a non-null `failed_` to mean the failure block is on show, so both
        // pointers are cleared before the old block is replaced.
        failed_ = nullptr;
        failed_text_ = nullptr;
        std::vector<QWidget*> widgets;
        if (const auto* devices = std::get_if<std::vector<Device>>(&value)) {
            for (const Device& device : *devices) {
                rows_.push_back(new DeviceRow(window_, device));
                widgets.push_back(rows_.back());
            }
        } else if (std::holds_alternative<StoreFailed>(value)) {
            failed_ = load_failed_block(window_, QStringLiteral("devices-failed"));
            // refresh() writes through this pointer untested, so the block must hold a OneLine
            // with this object name.
            failed_text_ = failed_->findChild<person_rows::OneLine*>(QStringLiteral("load-failed"));
            widgets.push_back(failed_);
        } else {
            // The loading rows are wrapped in one named widget, so the card receives a single row
            // for them.
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("devices-loading"));
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            for (QWidget* row : loading_rows(window_.context().globals(), 1, 3)) {
                column->addWidget(row);
            }
            widgets.push_back(block);
        }
        card_->set_rows(widgets);
    }

    SettingsWindow& window_;
    SettingsCard* card_;
    RowSet shown_;
    std::vector<DeviceRow*> rows_;
    QWidget* failed_ = nullptr;
    person_rows::OneLine* failed_text_ = nullptr;
};

}  // namespace

PageView* render_devices_page(SettingsWindow& window) {
    return new DevicesPage(window);
}

// Callers hold a PageView and cannot name the page's class, which is local here, so the count is
// read through a cast.
std::size_t devices_row_builds(const PageView& page) {
    const auto* devices = dynamic_cast<const DevicesPage*>(&page);
    return devices != nullptr ? devices->row_builds : 0;
}

}  // namespace vorlamen::settings
