// The Devices, AutoFill and Spaces pages and the shortcut row, offscreen, over stores and
// invitations set by hand.
#include "settings/pages/pages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/menu.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "locked/session/session.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scoped_environment.h"
#include "settings/elements/person_rows.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "shell/actions/bindings.h"
#include "shell/globals/globals.h"
#include "shell/i18n/ui_language.h"
#include "sync/spaces/space_invites.h"

namespace vorlamen::settings {
namespace {

framework::Application& app() {
    return *static_cast<framework::Application*>(QCoreApplication::instance());
}

// 2026-03-09 12:00:00 UTC.
constexpr std::int64_t march_9_noon_ms = 1773057600000;

vault::IdBytes id_of(std::uint8_t last) {
    vault::IdBytes id{};
    id[15] = last;
    return id;
}

class PagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/settings-pages-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        environment_.set("VORLAMEN_APP_DATA_DIR", dir_.string())
            .set("XDG_CONFIG_HOME", (dir_ / "config").string())
            .set("TZ", "UTC");
        i18n::apply_ui_language("en");
        context_ = std::make_unique<framework::AppContext>(app());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_session(*context_);
        install_settings_pages(*context_);
        SettingsPagesHooks hooks;
        hooks.clock = &clock_;
        hooks.remove_device = [this](SettingsWindow&, const vault::IdBytes& id,
                                     const std::string& name) {
            removed_devices_.emplace_back(id, name);
        };
        hooks.show_space_page = [this](SettingsWindow&, const vault::IdBytes& id) {
            shown_spaces_.push_back(id);
        };
        context_->globals().set(std::move(hooks));
    }

    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<SettingsWindow*>(widget)) {
                delete window;
            }
        }
        context_.reset();
        i18n::apply_ui_language("en");
        std::filesystem::remove_all(dir_);
    }

    SettingsWindow& open(std::string_view page) {
        open_settings_page(*context_, nullptr, page);
        return *context_->globals().find<OpenSettingsView>()->view;
    }

    template <class T = QWidget>
    T* element(SettingsWindow& window, const QString& id) {
        for (T* found : window.findChildren<T*>(id)) {
            if (found->isVisibleTo(&window)) {
                return found;
            }
        }
        return nullptr;
    }

    // The texts of the one-line labels named `id` inside `within`, in order.
    std::vector<std::string> lines(QWidget* within, const char* id) {
        std::vector<std::string> found;
        if (within == nullptr) {
            return found;
        }
        for (auto* line : within->findChildren<person_rows::OneLine*>(QString::fromUtf8(id))) {
            found.push_back(line->text().toStdString());
        }
        return found;
    }

    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    void set_devices(std::vector<Device> devices) {
        DevicesStore store = *context_->globals().find<DevicesStore>();
        store.value = std::move(devices);
        context_->globals().set(std::move(store));
    }

    std::filesystem::path dir_;
    platform::testing::ScopedEnvironment environment_;
    platform::testing::FixedClock clock_{march_9_noon_ms};
    std::unique_ptr<framework::AppContext> context_;
    std::vector<std::pair<vault::IdBytes, std::string>> removed_devices_;
    std::vector<vault::IdBytes> shown_spaces_;
};

Device device(std::uint8_t id, std::string name, std::string platform,
              std::optional<std::int64_t> seen_ms, bool current = false) {
    Device made;
    made.id = id_of(id);
    made.name = std::move(name);
    made.platform = std::move(platform);
    made.last_seen = seen_ms;
    made.current = current;
    return made;
}

TEST_F(PagesTest, DevicesShowLoadingThenRowsInPlace) {
    SettingsWindow& window = open("devices");
    QWidget* loading = element(window, QStringLiteral("devices-loading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3U);

    constexpr std::int64_t march_5_ms = march_9_noon_ms - 4 * 86400000LL;
    set_devices({device(1, "Work laptop", "linux", march_9_noon_ms, true),
                 device(2, "iPad Air", "ios", march_9_noon_ms - 299000),
                 device(3, "Mac mini", "macos", march_5_ms),
                 device(4, "Desktop", "Windows", march_9_noon_ms - 300000)});
    EXPECT_EQ(element(window, QStringLiteral("devices-loading")), nullptr);
    QWidget* page = window.page_view();
    EXPECT_EQ(
        lines(page, "device-activity"),
        (std::vector<std::string>{"Active now", "Active now", "Seen March 5", "Seen March 9"}));
    EXPECT_EQ(lines(page, "device-system"),
              (std::vector<std::string>{"Linux", "iOS", "macOS", "Windows"}));
    EXPECT_NE(element(window, QStringLiteral("this-device")), nullptr);
    EXPECT_EQ(element(window, QStringLiteral("device-more:1")), nullptr);
    EXPECT_NE(element(window, QStringLiteral("device-more:2")), nullptr);
    const auto icons = [&](const char* row) {
        std::vector<std::string> paths;
        for (auto* icon :
             element(window, QString::fromUtf8(row))->findChildren<design::IconView*>()) {
            paths.push_back(icon->path().toStdString());
        }
        return paths;
    };
    EXPECT_EQ(icons("device:2").front(), "icons/tablet.svg");
    EXPECT_EQ(icons("device:3").front(), "icons/monitor.svg");

    const std::size_t builds = devices_row_builds(*window.page_view());
    clock_.set_millis(march_9_noon_ms + 3600000);
    set_devices({device(1, "Work laptop", "linux", march_9_noon_ms, true),
                 device(2, "iPad Air", "ios", march_9_noon_ms - 299000),
                 device(3, "Mac mini", "macos", march_5_ms),
                 device(4, "Desktop renamed", "Windows", march_9_noon_ms - 300000)});
    EXPECT_EQ(devices_row_builds(*window.page_view()), builds);  // refreshed in place
    EXPECT_EQ(lines(page, "device-activity")[1], "Seen March 9");
    EXPECT_EQ(lines(page, "device-name")[3], "Desktop renamed");

    i18n::apply_ui_language("pt-BR");
    window.refresh();
    EXPECT_EQ(lines(page, "device-activity")[2], "Visto em 5 de março");
}

TEST_F(PagesTest, DeviceMenuOpensTheRemoveSlot) {
    SettingsWindow& window = open("devices");
    set_devices({device(1, "This one", "linux", std::nullopt, true),
                 device(2, "Phone", "android", std::nullopt),
                 device(3, "Tablet", "android", std::nullopt)});
    EXPECT_EQ(lines(window.page_view(), "device-activity")[1], "");
    click(element(window, QStringLiteral("device-more:2")));
    ASSERT_NE(element(window, QStringLiteral("device-menu")), nullptr);
    click(element(window, QStringLiteral("device-more:3")));  // moves the menu
    EXPECT_EQ(window.state().open_menu, (OpenMenu{MenuKind::DeviceRow, MenuId(id_of(3))}));
    auto* menu = element<design::menu::MenuView>(window, QStringLiteral("device-menu"));
    ASSERT_NE(menu, nullptr);
    click(element(window, QStringLiteral("device-menu:0")));
    ASSERT_EQ(removed_devices_.size(), 1U);
    EXPECT_EQ(removed_devices_[0].first, id_of(3));
    EXPECT_EQ(removed_devices_[0].second, "Tablet");
    EXPECT_FALSE(window.state().open_menu);
}

TEST_F(PagesTest, DevicesFailedShowsTryAgainWhichReloads) {
    SettingsWindow& window = open("devices");
    DevicesStore store = *context_->globals().find<DevicesStore>();
    store.value = StoreFailed{};
    context_->globals().set(std::move(store));
    QWidget* failed = element(window, QStringLiteral("devices-failed"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(lines(failed, "load-failed"),
              std::vector<std::string>{"Couldn't load. Check your connection and try again."});
    click(element(window, QStringLiteral("try-again")));
    EXPECT_TRUE(
        std::holds_alternative<StoreLoading>(context_->globals().find<DevicesStore>()->value));
    EXPECT_NE(element(window, QStringLiteral("devices-loading")), nullptr);
}

}  // namespace
}  // namespace vorlamen::settings
